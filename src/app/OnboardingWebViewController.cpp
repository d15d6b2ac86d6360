#include "app/OnboardingWebViewController.h"

#include "access/AccessibilityManager.h"
#include "app/PermissionGuideWindowController.h"
#include "diagnostics/LogManager.h"
#include "foundation/Queues.h"
#include "foundation/Scheduler.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "ui/Appearance.h"
#include "ui/WebModule.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHideEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {
QString onboardingJsonText(const QByteArray& json)
{
    return QString::fromUtf8(json);
}
}  // namespace

const QStringList& OnboardingWebViewController::knownGuideTopicIDs()
{
    static const QStringList ids{
        QStringLiteral("toolbar-custom"), QStringLiteral("toolbar-appearance"), QStringLiteral("installed-extensions"),
        QStringLiteral("option-trigger"), QStringLiteral("clipboard"),          QStringLiteral("ocr"),
        QStringLiteral("unified-rules"),  QStringLiteral("seq-shortcuts"),      QStringLiteral("double-click"),
        QStringLiteral("drag-trigger")};
    return ids;
}

std::optional<QString> OnboardingWebViewController::onboardingResourcePath(const QString& bundleDirectory)
{
    const QString path = QDir::cleanPath(bundleDirectory + QStringLiteral("/OnboardingWeb/index.html"));
    if (!QFileInfo(path).isFile()) return std::nullopt;
    return path;
}

OnboardingWebViewController* OnboardingWebViewController::create(Mode mode, const OnboardingStateStore& store,
                                                                 const QString& bundleDirectory, QWidget* parent)
{
    const std::optional<QString> resource = onboardingResourcePath(bundleDirectory);
    if (!resource) return nullptr;
    return new OnboardingWebViewController(mode, store, *resource, parent);
}

OnboardingWebViewController::OnboardingWebViewController(Mode mode, const OnboardingStateStore& store,
                                                         QString resourcePath, QWidget* parent)
    : QWidget(parent),
      m_mode(mode),
      m_stateStore(store),
      m_resourcePath(std::move(resourcePath)),
      m_resourceDirectory(QFileInfo(m_resourcePath).path())
{
    buildView();
    loadPage();
    observeEnvironmentChanges();
}

OnboardingWebViewController::~OnboardingWebViewController()
{
    for (NotificationCenter::Token token : m_observerTokens) NotificationCenter::defaultCenter().removeObserver(token);
    disconnect(m_applicationStateConnection);
    // The view outlives this object's members by a moment: it must not call back into them.
    if (m_webView) m_webView->setHandlers({});
}

void OnboardingWebViewController::buildView()
{
    // None when the browser engine cannot be loaded: the window stays empty; its frame moves and closes it.
    m_webView = WebModule::createLocalPageWidget(m_resourceDirectory, {bridgeName}, this);
    if (!m_webView) return;
    m_webView->widget()->setAccessibleName(QStringLiteral("QuivyxOnboardingWebView"));
    // The context is there, and the root carries the appearance and language, before the page's
    // own scripts run (the root element appears after document creation).
    if (const auto context = makeOnboardingNativeContextJSON(m_mode, true, m_stateStore.loadGuideProgress())) {
        m_webView->setDocumentStartScript(
            QStringLiteral("window.__quivyxNativeContext = %1;\n"
                           "(function () {\n"
                           "  function apply() {\n"
                           "    document.documentElement.classList.remove('light', 'dark');\n"
                           "    document.documentElement.classList.add(window.__quivyxNativeContext.appearance);\n"
                           "    document.documentElement.lang = window.__quivyxNativeContext.locale;\n"
                           "  }\n"
                           "  if (document.documentElement) { apply(); return; }\n"
                           "  var observer = new MutationObserver(function () {\n"
                           "    if (!document.documentElement) return;\n"
                           "    observer.disconnect();\n"
                           "    apply();\n"
                           "  });\n"
                           "  observer.observe(document, { childList: true });\n"
                           "})();")
                .arg(onboardingJsonText(*context)));
    }
    setPageHandlers(true);
}

void OnboardingWebViewController::setPageHandlers(bool listening)
{
    LocalPageWidget::Handlers handlers;
    if (listening) {
        handlers.messageReceived = [this](const QString&, const QJsonValue& body) { handleBridgeMessage(body); };
        handlers.loadFinished = [this](bool ok) {
            if (ok) pushNativeContext(true);
        };
    }
    handlers.renderProcessTerminated = [this] { loadPage(); };
    handlers.effectiveAppearanceChanged = [this] { pushNativeContext(false); };
    m_webView->setHandlers(std::move(handlers));
}

void OnboardingWebViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_webView) m_webView->widget()->setGeometry(rect());
}

void OnboardingWebViewController::loadPage()
{
    if (!m_webView) return;
    m_webView->loadPage(QFileInfo(m_resourcePath).fileName(),
                        m_mode == Mode::onboarding ? QStringLiteral("onboarding") : QStringLiteral("guide"));
}

void OnboardingWebViewController::observeEnvironmentChanges()
{
    QPointer<OnboardingWebViewController> self(this);
    auto push = [self](const Notification&) {
        if (self) self->pushNativeContext(false);
    };
    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_observerTokens << center.addObserver(SettingsNotification::appAppearanceModeDidChange, push);
    m_observerTokens << center.addObserver(SettingsNotification::appLanguageDidChange, push);
    m_applicationStateConnection =
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) pushNativeContext(false);
        });
}

void OnboardingWebViewController::pushNativeContext(bool includeMode)
{
    if (!m_webView) return;
    const auto context = makeOnboardingNativeContextJSON(m_mode, includeMode, m_stateStore.loadGuideProgress());
    if (!context) return;
    m_webView->evaluate(QStringLiteral("window.quivyxInitialize?.(%1); void 0;").arg(onboardingJsonText(*context)));
}

void OnboardingWebViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimizing hides the window too (a spontaneous hide); only closing ends the page.
    if (event->spontaneous() || !m_webView) return;
    setPageHandlers(false);
    m_webView->stop();
}

void OnboardingWebViewController::handleBridgeMessage(const QJsonValue& body)
{
    if (!body.isObject()) return;
    const QJsonObject message = body.toObject();
    const QString action = message.value(QStringLiteral("action")).toString();
    const QJsonValue payloadValue = message.value(QStringLiteral("payload"));
    const QJsonObject payload = payloadValue.isObject() ? payloadValue.toObject() : QJsonObject();

    if (action == QLatin1String("close")) {
        if (onRequestClose) onRequestClose();
    } else if (action == QLatin1String("completeOnboarding")) {
        m_stateStore.markOnboardingCompleted();
    } else if (action == QLatin1String("openConfiguration")) {
        const QJsonValue topic = payload.value(QStringLiteral("topicId"));
        if (!topic.isString()) return;
        const auto target = guideTopicPreferencePage(topic.toString());
        if (!target) return;
        MainQueue::async([target = *target] { openGuideTopicTarget(target); });
    } else if (action == QLatin1String("requestAccessibility")) {
        if (AccessibilityManager::shared().isTrusted()) {
            pushNativeContext(false);
            return;
        }
        PermissionGuideWindowController::show();
        QPointer<OnboardingWebViewController> self(this);
        Scheduler::shared().after(fromSeconds(accessibilityRecheckDelay), [self] {
            if (self) self->pushNativeContext(false);
        });
    } else if (action == QLatin1String("saveGuideState")) {
        const QStringList& known = knownGuideTopicIDs();
        const QJsonValue active = payload.value(QStringLiteral("activeTopic"));
        std::optional<QString> activeTopic;
        if (active.isString() && known.contains(active.toString())) activeTopic = active.toString();
        QSet<QString> viewed;
        const QJsonValue viewedValue = payload.value(QStringLiteral("viewedTopics"));
        if (viewedValue.isArray()) {
            const QJsonArray array = viewedValue.toArray();
            const bool allStrings =
                std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isString(); });
            if (allStrings)
                for (const QJsonValue& id : array)
                    if (known.contains(id.toString())) viewed.insert(id.toString());
        }
        m_stateStore.saveGuideProgress(activeTopic, viewed);
    } else if (action == QLatin1String("window")) {
        QWidget* frame = window();
        if (!m_webView || frame == this) return;
        const QString command = payload.value(QStringLiteral("command")).toString();
        if (command == QLatin1String("minimize")) {
            frame->showMinimized();
        } else if (command == QLatin1String("zoom")) {
            if (frame->isMaximized())
                frame->showNormal();
            else
                frame->showMaximized();
        } else if (command == QLatin1String("fit")) {
            fitWindow(payload);
        }
    }
}

std::optional<OnboardingWebViewController::GuideTopicTarget> OnboardingWebViewController::guideTopicPreferencePage(
    const QString& topicID)
{
    static const QHash<QString, QString> pages{
        {QStringLiteral("toolbar-custom"), QStringLiteral("toolbar")},
        {QStringLiteral("toolbar-appearance"), QStringLiteral("toolbar")},
        {QStringLiteral("installed-extensions"), QStringLiteral("plugins")},
        {QStringLiteral("clipboard"), QStringLiteral("clipboardHistory")},
        {QStringLiteral("ocr"), QStringLiteral("ocrRecognition")},
        {QStringLiteral("unified-rules"), QStringLiteral("appConfigs")},
        {QStringLiteral("seq-shortcuts"), QStringLiteral("builtInFileActions")},
        {QStringLiteral("double-click"), QStringLiteral("triggerRules")},
        {QStringLiteral("drag-trigger"), QStringLiteral("triggerRules")},
    };
    if (topicID == QLatin1String("option-trigger")) return AccessibilityTarget{};
    const auto it = pages.constFind(topicID);
    if (it == pages.constEnd()) return std::nullopt;
    return *it;
}

std::function<void(const QString&)>& OnboardingWebViewController::preferencesPageOpener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}

void OnboardingWebViewController::openGuideTopicTarget(const GuideTopicTarget& target)
{
    QString page;
    if (std::holds_alternative<AccessibilityTarget>(target)) {
        if (!AccessibilityManager::shared().isTrusted()) {
            PermissionGuideWindowController::show();
            return;
        }
        page = QStringLiteral("triggerRules");
    } else {
        page = std::get<QString>(target);
    }
    if (preferencesPageOpener())
        preferencesPageOpener()(page);
    else
        LogManager::logDiagnostic(
            QStringLiteral("Preferences page requested by the guide; no preferences window yet: ") + page,
            QAnyStringView("Onboarding"), std::nullopt, true);
}

std::optional<QByteArray> OnboardingWebViewController::makeOnboardingNativeContextJSON(Mode mode, bool includeMode,
                                                                                       const GuideProgress& progress)
{
    QJsonObject guideState;
    QStringList viewed(progress.viewedTopicIDs.begin(), progress.viewedTopicIDs.end());
    std::sort(viewed.begin(), viewed.end());
    guideState.insert(QStringLiteral("viewedTopics"), QJsonArray::fromStringList(viewed));
    if (progress.activeTopicID) guideState.insert(QStringLiteral("activeTopic"), *progress.activeTopicID);
    QJsonObject context;
    context.insert(QStringLiteral("appearance"), onboardingAppearanceName());
    context.insert(QStringLiteral("locale"), onboardingLocaleIdentifier());
    context.insert(QStringLiteral("accessibilityEnabled"), AccessibilityManager::shared().isTrusted());
    context.insert(QStringLiteral("distribution"), toString(OnboardingDistribution::direct));
    context.insert(QStringLiteral("guideState"), guideState);
    if (includeMode) context.insert(QStringLiteral("mode"), toString(mode));
    return QJsonDocument(context).toJson(QJsonDocument::Compact);
}

QString OnboardingWebViewController::onboardingAppearanceName()
{
    return isDarkAppearance(AppearanceManager::applicationAppearance()) ? QStringLiteral("dark")
                                                                        : QStringLiteral("light");
}

QString OnboardingWebViewController::onboardingLocaleIdentifier()
{
    if (const auto chosen = PreferencesManager::shared().appLanguageIdentifier()) return *chosen;
    const QStringList preferred = QLocale::system().uiLanguages();
    if (!preferred.isEmpty() && !preferred.first().isEmpty()) return preferred.first();
    return QStringLiteral("en");
}

QSize OnboardingWebViewController::fittedContentSize(const std::optional<QSize>& available, const QSizeF& requested)
{
    const QSizeF space = available ? QSizeF(*available) : requested;
    const double width = std::min(std::max(space.width() - 40, double(OnboardingGuideWindowController::minimumWidth)),
                                  std::max(requested.width(), double(OnboardingGuideWindowController::minimumWidth)));
    const double height =
        std::min(std::max(space.height() - 40, double(OnboardingGuideWindowController::minimumHeight)),
                 std::max(requested.height(), double(OnboardingGuideWindowController::minimumHeight)));
    return QSize(qRound(width), qRound(height));
}

void OnboardingWebViewController::fitWindow(const QJsonObject& payload)
{
    const QJsonValue width = payload.value(QStringLiteral("width"));
    const QJsonValue height = payload.value(QStringLiteral("height"));
    if (!width.isDouble() || !height.isDouble()) return;
    QWidget* frame = window();
    QScreen* screen = frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
    const std::optional<QSize> available =
        screen ? std::optional<QSize>(screen->availableGeometry().size()) : std::nullopt;
    const QSize size = fittedContentSize(available, QSizeF(width.toDouble(), height.toDouble()));
    frame->resize(size);
    if (!screen) return;
    const QRect visible = screen->availableGeometry();
    const QSize outer = frame->frameGeometry().size().expandedTo(size);
    frame->move(visible.center().x() - outer.width() / 2, visible.center().y() - outer.height() / 2);
}
