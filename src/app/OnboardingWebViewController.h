#pragma once

#include "app/OnboardingGuideWindowController.h"
#include "app/OnboardingStateStore.h"
#include "foundation/NotificationCenter.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

class LocalPageWidget;

// The native side of the onboarding page: hosts it, hands it the context (appearance, locale,
// permission, guide state) and acts on the messages it posts to "onboardingBridge".
class OnboardingWebViewController : public QWidget {
    Q_OBJECT

public:
    using Mode = OnboardingGuideWindowController::PresentationMode;
    static inline const QString bridgeName = QStringLiteral("onboardingBridge");
    static const QStringList& knownGuideTopicIDs();

    // None when the bundle folder has no OnboardingWeb/index.html.
    static OnboardingWebViewController* create(Mode mode, const OnboardingStateStore& store,
                                               const QString& bundleDirectory, QWidget* parent = nullptr);
    static std::optional<QString> onboardingResourcePath(const QString& bundleDirectory);
    ~OnboardingWebViewController() override;

    std::function<void()> onRequestClose;

    Mode mode() const { return m_mode; }
    // None when the browser engine could not be loaded.
    LocalPageWidget* webView() const { return m_webView; }
    const QString& resourcePath() const { return m_resourcePath; }

    // The page again (also after its renderer ended).
    void loadPage();
    void pushNativeContext(bool includeMode);
    void handleBridgeMessage(const QJsonValue& body);

    // A preferences page, the Accessibility permission, or nothing.
    struct AccessibilityTarget {
        bool operator==(const AccessibilityTarget&) const = default;
    };
    using GuideTopicTarget = std::variant<QString, AccessibilityTarget>;
    static std::optional<GuideTopicTarget> guideTopicPreferencePage(const QString& topicID);
    static void openGuideTopicTarget(const GuideTopicTarget& target);
    // Opens the preferences window at a page; registered by the preferences window (none: logged).
    static std::function<void(const QString& page)>& preferencesPageOpener();

    static std::optional<QByteArray> makeOnboardingNativeContextJSON(Mode mode, bool includeMode,
                                                                     const GuideProgress& progress);
    static QString onboardingAppearanceName();
    static QString onboardingLocaleIdentifier();
    // The content size for a "fit" request: at least the minimum, at most the available size less
    // 40 points each way. No screen: the request itself (with the minimum).
    static QSize fittedContentSize(const std::optional<QSize>& available, const QSizeF& requested);
    void fitWindow(const QJsonObject& payload);

    // Seconds between asking for the permission and telling the page again.
    static constexpr double accessibilityRecheckDelay = 0.5;

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    OnboardingWebViewController(Mode mode, const OnboardingStateStore& store, QString resourcePath, QWidget* parent);
    void buildView();
    // Closing stops listening to the page; the renderer's end and the appearance still count.
    void setPageHandlers(bool listening);
    void observeEnvironmentChanges();

    Mode m_mode;
    OnboardingStateStore m_stateStore;
    QString m_resourcePath;
    QString m_resourceDirectory;
    LocalPageWidget* m_webView = nullptr;
    QList<NotificationCenter::Token> m_observerTokens;
    QMetaObject::Connection m_applicationStateConnection;
};
