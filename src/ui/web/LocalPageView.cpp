#include "ui/web/LocalPageView.h"

#include "ui/web/LocalPageBridge.h"
#include "ui/web/LocalPageProfile.h"
#include "ui/web/LocalPageSchemeHandler.h"

#include <QApplication>
#include <QFile>
#include <QQuickWindow>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlScheme>

namespace {
const char* const localPageBridgeObject = "__quivyxBridge";
int localPageAppearanceEventType = -1;

// Subresources too: a local page never reaches the network, the file system or another host's
// files by any scheme. The shared profile's own interceptor guards requests no page claims.
class LocalPageViewInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    LocalPageViewInterceptor(QString pageHost, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), m_pageHost(std::move(pageHost))
    {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme();
        const bool allowed = LocalPageView::isPageUrl(info.requestUrl(), m_pageHost) ||
                             scheme == QLatin1String("data") || scheme == QLatin1String("blob");
        if (!allowed) info.block(true);
    }

private:
    QString m_pageHost;
};
}  // namespace

LocalPage::LocalPage(QWebEngineProfile* profile, QString pageHost, QObject* parent)
    : QWebEnginePage(profile, parent), m_pageHost(std::move(pageHost))
{}

// Navigations stay among the folder's files; links to anything else go nowhere.
bool LocalPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (m_rules.acceptsNavigation) return m_rules.acceptsNavigation(url, type, isMainFrame);
    return LocalPageView::isPageUrl(url, m_pageHost);
}

void LocalPage::javaScriptAlert(const QUrl& origin, const QString& message)
{
    if (!m_rules.quiet) QWebEnginePage::javaScriptAlert(origin, message);
}

bool LocalPage::javaScriptConfirm(const QUrl& origin, const QString& message)
{
    return !m_rules.quiet && QWebEnginePage::javaScriptConfirm(origin, message);
}

bool LocalPage::javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                                 QString* result)
{
    return !m_rules.quiet && QWebEnginePage::javaScriptPrompt(origin, message, defaultValue, result);
}

void LocalPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                         const QString& source)
{
    if (!m_rules.quiet) QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

QStringList LocalPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                   const QStringList& acceptedMimeTypes)
{
    if (m_rules.chooseFiles) return m_rules.chooseFiles(mode);
    return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
}

QWebEnginePage* LocalPage::createWindow(WebWindowType)
{
    return nullptr;
}

void LocalPageView::registerScheme()
{
    static bool registered = false;
    if (registered) return;
    registered = true;
    QWebEngineUrlScheme pageScheme(scheme.toLatin1());
    pageScheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Not a local scheme: those cannot read one another (like file URLs), and the handler already
    // keeps a page to its folder.
    pageScheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(pageScheme);
}

void LocalPageView::prepareRendering()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void LocalPageView::installFactories(WebModule::Registry& registry)
{
    registry.localPageWidget = [](const QString& folder, const QStringList& bridgeNames,
                                  QWidget* parent) -> LocalPageWidget* {
        return new LocalPageView(folder, bridgeNames, parent);
    };
}

void LocalPageView::setAppearanceEventType(int type)
{
    localPageAppearanceEventType = type;
}

QString LocalPageBridge::bridgeScript(const QStringList& names, const QString& pageHost)
{
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelScript.open(QIODevice::ReadOnly);
    QStringList quoted;
    for (const QString& name : names) {
        QString escaped = name;
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        quoted << QLatin1Char('"') + escaped + QLatin1Char('"');
    }
    // Messages posted before the channel is up wait in a queue.
    const QString shim =
        QStringLiteral(R"JS(
(function () {
  if (window.top !== window) return;
  if (location.protocol !== "%3:" || location.host !== "%4") return;
  var queue = [], bridge = null, handlers = {};
  [%1].forEach(function (name) {
    handlers[name] = Object.freeze({ postMessage: function (body) {
      if (bridge) bridge.postMessage(name, body); else queue.push([name, body]);
    } });
  });
  Object.defineProperty(window, "webkit", { value: Object.freeze({ messageHandlers: Object.freeze(handlers) }) });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.%2;
    queue.forEach(function (m) { bridge.postMessage(m[0], m[1]); });
    queue = [];
  });
})();
)JS")
            .arg(quoted.join(QLatin1Char(',')), QLatin1String(localPageBridgeObject), LocalPageView::scheme, pageHost);
    return QString::fromUtf8(channelScript.readAll()) + shim;
}

LocalPageView::LocalPageView(const QString& folder, const QStringList& bridgeNames, QWidget* parent)
    : LocalPageView(folder, host, bridgeNames, {}, parent)
{}

LocalPageView::LocalPageView(const QString& folder, const QString& pageHost, const QStringList& bridgeNames,
                             const PageFactory& makePage, QWidget* parent)
    : QWebEngineView(parent), m_folder(folder), m_pageHost(pageHost), m_bridgeNames(bridgeNames)
{
    const LocalPageProfile::Lease lease = LocalPageProfile::acquire(pageHost, folder);
    m_profile = lease.profile;
    m_schemeHandler = lease.folder;

    LocalPage* page = makePage ? makePage(m_profile, pageHost, this) : LocalPageProfile::takeStandby(this);
    if (page)
        page->setPageHost(pageHost);
    else
        page = new LocalPage(m_profile, pageHost, this);
    page->setUrlRequestInterceptor(new LocalPageViewInterceptor(pageHost, page));
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // The page draws its own surface; the window behind may be transparent.
    page->setBackgroundColor(Qt::transparent);

    m_bridge = new LocalPageBridge(bridgeNames, this);
    connect(m_bridge, &LocalPageBridge::messageReceived, this, [this](const QString& name, const QJsonValue& body) {
        // Only from our own pages: a document of another origin never speaks for this one.
        if (isOwnPageUrl(this->page()->url())) emit messageReceived(name, body);
    });
    auto* channel = new QWebChannel(page);
    channel->registerObject(QString::fromLatin1(localPageBridgeObject), m_bridge);
    page->setWebChannel(channel, QWebEngineScript::MainWorld);
    if (!bridgeNames.isEmpty()) {
        QWebEngineScript bridgeScript;
        bridgeScript.setName(QStringLiteral("quivyx-bridge"));
        bridgeScript.setSourceCode(LocalPageBridge::bridgeScript(bridgeNames, pageHost));
        bridgeScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
        bridgeScript.setWorldId(QWebEngineScript::MainWorld);
        bridgeScript.setRunsOnSubFrames(false);
        page->scripts().insert(bridgeScript);
    }
    // The interface's handlers follow the signals.
    connect(this, &LocalPageView::messageReceived, this, [this](const QString& name, const QJsonValue& body) {
        if (m_handlers.messageReceived) m_handlers.messageReceived(name, body);
    });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (m_handlers.loadFinished) m_handlers.loadFinished(ok);
    });
    connect(this, &LocalPageView::effectiveAppearanceChanged, this, [this] {
        if (m_handlers.effectiveAppearanceChanged) m_handlers.effectiveAppearanceChanged();
    });
    connect(this, &LocalPageView::renderProcessTerminated, this, [this] {
        if (m_handlers.renderProcessTerminated) m_handlers.renderProcessTerminated();
    });
    // The next view's page is made ahead, once this one no longer competes for the machine.
    connect(page, &QWebEnginePage::loadFinished, this, [](bool ok) {
        if (ok) LocalPageProfile::prepareStandby();
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus) emit renderProcessTerminated();
            });
    setPage(page);
}

LocalPageView::~LocalPageView()
{
    // The page goes before its lease of the profile, or the engine warns and may crash.
    QWebEnginePage* current = page();
    setPage(nullptr);
    delete current;
    LocalPageProfile::release(m_schemeHandler);
}

QUrl LocalPageView::pageUrl(const QString& relativePath, const QString& fragment)
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPath(QLatin1Char('/') + relativePath);
    if (!fragment.isEmpty()) url.setFragment(fragment);
    return url;
}

bool LocalPageView::isPageUrl(const QUrl& url)
{
    return isPageUrl(url, host);
}

bool LocalPageView::isPageUrl(const QUrl& url, const QString& pageHost)
{
    return url.isValid() && url.scheme() == scheme && url.host() == pageHost && url.userInfo().isEmpty() &&
           url.port() == -1;
}

QUrl LocalPageView::ownPageUrl(const QString& relativePath, const QString& fragment) const
{
    QUrl url = pageUrl(relativePath, fragment);
    url.setHost(m_pageHost);
    return url;
}

bool LocalPageView::isOwnPageUrl(const QUrl& url) const
{
    return isPageUrl(url, m_pageHost);
}

void LocalPageView::setDocumentStartScript(const QString& source)
{
    QWebEngineScriptCollection& scripts = page()->scripts();
    for (const QWebEngineScript& old : scripts.find(QStringLiteral("quivyx-document-start"))) scripts.remove(old);
    QWebEngineScript script;
    script.setName(QStringLiteral("quivyx-document-start"));
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    scripts.insert(script);
}

void LocalPageView::loadPage(const QString& relativePath, const QString& fragment)
{
    load(ownPageUrl(relativePath, fragment));
}

void LocalPageView::evaluate(const QString& source)
{
    page()->runJavaScript(source, QWebEngineScript::MainWorld);
}

bool LocalPageView::event(QEvent* event)
{
    const bool handled = QWebEngineView::event(event);
    if (localPageAppearanceEventType >= 0 && event->type() == QEvent::Type(localPageAppearanceEventType))
        emit effectiveAppearanceChanged();
    return handled;
}
