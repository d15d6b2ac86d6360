#include "app/OnboardingStateStore.h"

#include "foundation/AppGroupContainer.h"
#include "foundation/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

QString toString(OnboardingDistribution distribution)
{
    return distribution == OnboardingDistribution::appStore ? QStringLiteral("appstore") : QStringLiteral("direct");
}

OnboardingStateStore::OnboardingStateStore(UserDefaults& defaults, OnboardingDistribution distribution,
                                           int currentVersion)
    : m_defaults(&defaults), m_distribution(distribution), m_currentVersion(currentVersion)
{}

OnboardingStateStore OnboardingStateStore::standard()
{
    return OnboardingStateStore(sharedDefaults(), OnboardingDistribution::direct, currentOnboardingVersion);
}

QString OnboardingStateStore::completedVersionKey() const
{
    return QStringLiteral("onboarding.mac.%1.completedVersion").arg(toString(m_distribution));
}

QString OnboardingStateStore::guideProgressKey() const
{
    return QStringLiteral("onboarding.mac.%1.guideProgress.v1").arg(toString(m_distribution));
}

qint64 OnboardingStateStore::completedVersion() const
{
    return m_defaults->integerForKey(completedVersionKey());
}

void OnboardingStateStore::markOnboardingCompleted()
{
    m_defaults->set(completedVersionKey(), qint64(m_currentVersion));
}

GuideProgress OnboardingStateStore::loadGuideProgress() const
{
    const QByteArray data = m_defaults->dataForKey(guideProgressKey());
    if (data.isEmpty()) return {};
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject()) return {};
    const QJsonObject object = document.object();
    const QJsonValue viewed = object.value(QStringLiteral("viewedTopicIDs"));
    const QJsonValue active = object.value(QStringLiteral("activeTopicID"));
    if (!viewed.isArray()) return {};
    if (!active.isUndefined() && !active.isNull() && !active.isString()) return {};
    GuideProgress progress;
    for (const QJsonValue& id : viewed.toArray()) {
        if (!id.isString()) return {};
        progress.viewedTopicIDs.insert(id.toString());
    }
    if (active.isString()) progress.activeTopicID = active.toString();
    return progress;
}

void OnboardingStateStore::saveGuideProgress(const std::optional<QString>& activeTopicID,
                                             const QSet<QString>& viewedTopicIDs)
{
    QJsonObject payload;
    const QString active = activeTopicID ? activeTopicID->trimmed() : QString();
    if (!active.isEmpty()) payload.insert(QStringLiteral("activeTopicID"), active);
    QStringList viewed = trimmedStrings(viewedTopicIDs);
    viewed.removeAll(QString());
    std::sort(viewed.begin(), viewed.end());
    payload.insert(QStringLiteral("viewedTopicIDs"), QJsonArray::fromStringList(viewed));
    m_defaults->set(guideProgressKey(), QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

QStringList trimmedStrings(const QSet<QString>& strings)
{
    QStringList result;
    for (const QString& string : strings) result << string.trimmed();
    return result;
}
