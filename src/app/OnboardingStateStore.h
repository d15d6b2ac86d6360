#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class UserDefaults;

// Which edition's keys the onboarding state uses; every store here uses direct.
enum class OnboardingDistribution { appStore, direct };
QString toString(OnboardingDistribution distribution);

// How far the guide got: the topic shown last and the topics seen.
struct GuideProgress {
    std::optional<QString> activeTopicID;
    QSet<QString> viewedTopicIDs;
    bool operator==(const GuideProgress&) const = default;
};

// The onboarding version the user completed and the guide's progress, in the shared suite.
class OnboardingStateStore {
public:
    static constexpr int currentOnboardingVersion = 2;

    OnboardingStateStore(UserDefaults& defaults, OnboardingDistribution distribution = OnboardingDistribution::direct,
                         int currentVersion = currentOnboardingVersion);
    // The store every caller uses: the shared suite, direct, the current version.
    static OnboardingStateStore standard();

    QString completedVersionKey() const;
    QString guideProgressKey() const;

    // Absent reads as 0.
    qint64 completedVersion() const;
    void markOnboardingCompleted();
    // Anything unreadable reads as empty progress.
    GuideProgress loadGuideProgress() const;
    // Ids trimmed; blank ones dropped; viewed ids stored sorted.
    void saveGuideProgress(const std::optional<QString>& activeTopicID, const QSet<QString>& viewedTopicIDs);

    UserDefaults& defaults() const { return *m_defaults; }
    OnboardingDistribution distribution() const { return m_distribution; }
    int currentVersion() const { return m_currentVersion; }

private:
    UserDefaults* m_defaults;
    OnboardingDistribution m_distribution;
    int m_currentVersion;
};

// The strings trimmed of white space and line breaks, in the set's order.
QStringList trimmedStrings(const QSet<QString>& strings);
