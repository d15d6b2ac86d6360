#include "plugins/web/PluginWebViewController.h"

#include "plugins/PluginManager.h"
#include "plugins/web/PluginWebViewControllerDelegate.h"
#include "plugins/web/PluginWindow.h"
#include "ui/KitWindows.h"
#include "ui/web/LocalPageProfile.h"
#include "ui/web/LocalPageView.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

// A static library's resources are registered only when asked for (outside any namespace).
static void pluginWebViewInitResources()
{
    Q_INIT_RESOURCE(plugins_web);
}

namespace {

PluginWebViewController::OpenPanelRunner& pluginWebViewOpenPanelRunner()
{
    static PluginWebViewController::OpenPanelRunner runner;
    return runner;
}

QStringList pluginWebViewRunFileDialog(const PluginWebViewController::OpenPanelRequest& request, QWidget* window)
{
    QFileDialog dialog(window);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (request.allowsDirectories) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setWindowTitle(QStringLiteral("Select a plugin folder to package"));
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    } else {
        dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

// Read once: every window injects it.
const QString& pluginWebViewBridgeScript()
{
    static const QString script = [] {
        pluginWebViewInitResources();
        QFile file(QStringLiteral(":/plugins/web/WebViewBridge.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return script;
}

QString pluginWebViewHtmlEscaped(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

}  // namespace

class PluginWebViewPageRules {
public:
    static LocalPage::Rules make(PluginWebViewController* controller, const QString& host);
};

void PluginWebViewController::setOpenPanelRunner(OpenPanelRunner runner)
{
    pluginWebViewOpenPanelRunner() = std::move(runner);
}

PluginWebViewController::PluginWebViewController(QString pluginID, QString htmlPath, QSize initialSize,
                                                 PluginManager* manager, QObject* parent)
    : QObject(parent),
      m_pluginID(std::move(pluginID)),
      m_htmlPath(std::move(htmlPath)),
      m_initialSize(initialSize),
      m_manager(manager)
{}

PluginWebViewController::~PluginWebViewController()
{
    tearDownWebView();
    delete m_view;
}

QString PluginWebViewController::pageHost(const QString& pluginID)
{
    // One origin per plug-in: identifiers may hold characters a host name cannot, so a digest.
    const QByteArray digest = QCryptographicHash::hash(pluginID.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("plugin-") + QString::fromLatin1(digest.left(32));
}

LocalPageView* PluginWebViewController::webView() const
{
    return static_cast<LocalPageView*>(m_webView.data());
}

QWidget* PluginWebViewController::view()
{
    if (!m_view && !m_hasTornDownWebView) makeWebView();
    if (!m_view) {
        m_view = new QWidget;
        m_view->resize(m_initialSize);
    }
    return m_view;
}

std::optional<QString> PluginWebViewController::pluginFolder() const
{
    if (m_givenFolder) return m_givenFolder;
    const PluginPtr plugin = m_manager ? m_manager->plugin(m_pluginID) : nullptr;
    if (!plugin) return std::nullopt;
    return plugin->unpackedURL.toLocalFile();
}

void PluginWebViewController::makeWebView()
{
    // Without a plug-in there is no folder to serve; a path under a file serves nothing.
    const QString folder = pluginFolder().value_or(QStringLiteral("/dev/null/none"));
    const QString host = pageHost(m_pluginID);
    auto* view = new LocalPageView(folder, host, {QStringLiteral("bridge"), QStringLiteral("logHandler")}, {});
    static_cast<LocalPage*>(view->page())->setRules(PluginWebViewPageRules::make(this, host));
    view->page()->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    const QString bridge = pluginWebViewBridgeScript();
    if (!bridge.isEmpty()) view->setDocumentStartScript(bridge);
    view->resize(m_initialSize);
    connect(view, &LocalPageView::messageReceived, this, &PluginWebViewController::handleScriptMessage);
    connect(view, &QWebEngineView::loadStarted, this, [this] {
        m_loadedBeforeStart = m_hasFinishedLoading;
        m_hasFinishedLoading = false;
    });
    connect(view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (!m_webView) return;
        // A refused or failed navigation leaves the page as it was.
        if (!ok) {
            m_hasFinishedLoading = m_loadedBeforeStart;
            emit pageLoadFinished(false);
            return;
        }
        m_hasFinishedLoading = true;
        // The page gave itself the context its script held. One that came while it loaded may
        // have come after the document was made: it follows as an update.
        if (m_initialContext && m_contextCameWhileLoading) injectContext(*m_initialContext, true);
        m_contextCameWhileLoading = false;
        emit pageLoadFinished(true);
    });
    m_webView = view;
    m_view = view;
}

// The plug-in page: only loads we start and loads a script starts stay, within the plug-in's
// origin; forms, history moves and reloads do not. The engine reports a script's location change
// as a link, so user link activations are stopped in the page by the bridge script. No windows, no
// script dialogs; file inputs go to our panel.
LocalPage::Rules PluginWebViewPageRules::make(PluginWebViewController* controller, const QString& host)
{
    LocalPage::Rules rules;
    rules.quiet = true;
    QPointer<PluginWebViewController> weak(controller);
    rules.acceptsNavigation = [weak, host](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
        // The next navigation to an HTML string of ours (the error page, the empty page) is let through.
        if (url.scheme() == QLatin1String("data") && isMainFrame && weak && weak->m_allowsHtmlLoad) {
            weak->m_allowsHtmlLoad = false;
            return true;
        }
        if (!LocalPageView::isPageUrl(url, host)) return false;
        switch (type) {
        case QWebEnginePage::NavigationTypeTyped:
        case QWebEnginePage::NavigationTypeLinkClicked:
        case QWebEnginePage::NavigationTypeOther:
        case QWebEnginePage::NavigationTypeRedirect: return true;
        default: return false;
        }
    };
    rules.chooseFiles = [weak](QWebEnginePage::FileSelectionMode mode) -> QStringList {
        if (!weak || mode == QWebEnginePage::FileSelectSave) return {};
        PluginWebViewController::OpenPanelRequest request;
        request.allowsMultipleSelection = mode == QWebEnginePage::FileSelectOpenMultiple;
        request.allowsDirectories = mode == QWebEnginePage::FileSelectUploadFolder;
        return weak->presentOpenPanel(request);
    };
    return rules;
}

void PluginWebViewController::setInitialContext(const QVariantMap& context)
{
    m_initialContext = context;
    if (m_webView && !m_hasFinishedLoading) m_contextCameWhileLoading = true;
    installContextScript();
}

// In the page rather than sent once the engine reports the load: that report and a script run
// after it are two trips between the processes, a good part of a window's opening.
void PluginWebViewController::installContextScript()
{
    if (!m_webView) return;
    QWebEngineScriptCollection& scripts = webView()->page()->scripts();
    const QString name = QStringLiteral("quivyx-initial-context");
    for (const QWebEngineScript& old : scripts.find(name)) scripts.remove(old);
    if (!m_initialContext) return;
    const QJsonDocument document = QJsonDocument::fromVariant(*m_initialContext);
    if (document.isNull()) return;
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(initialContextScript(document.toJson(QJsonDocument::Compact), pageHost(m_pluginID)));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    scripts.insert(script);
}

void PluginWebViewController::loadContent()
{
    if (!m_webView) return;
    installContextScript();
    m_contextCameWhileLoading = false;
    m_hasFinishedLoading = false;
    m_loadedBeforeStart = false;
    if (pluginFolder()) {
        webView()->loadPage(m_htmlPath);
    } else {
        m_allowsHtmlLoad = true;
        webView()->setHtml(errorPageHtml(m_pluginID));
    }
}

QString PluginWebViewController::errorPageHtml(const QString& pluginID)
{
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"UTF-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\"><title>Error</title>"
               "<style>body{font-family:sans-serif;background:#f2f2f2;color:#333;margin:0;padding:20px;display:flex;"
               "align-items:center;justify-content:center;min-height:100vh;box-sizing:border-box}"
               ".card{background:#fff;border-radius:8px;padding:20px;box-shadow:0 4px 6px rgba(0,0,0,0.1);"
               "max-width:100%}h1{color:#d93025;font-size:18px}p{font-size:14px;overflow-wrap:break-word}</style>"
               "</head><body><div class=\"card\"><h1>Plugin UI Failed to Load</h1>"
               "<p>Error: Plugin instance for ID '%1' not found.</p></div></body></html>")
        .arg(pluginWebViewHtmlEscaped(pluginID));
}

QString PluginWebViewController::contextDeliveryScript(const QByteArray& contextJson, bool isUpdate)
{
    const QString first = isUpdate ? QStringLiteral("quivyx_updateContext") : QStringLiteral("quivyx_initialize");
    const QString second = isUpdate ? QStringLiteral("quivyx_initialize") : QStringLiteral("quivyx_updateContext");
    return QStringLiteral(R"JS((function () {
  var context = %1;
  window.__quivyx_latestContext = context;
  function deliver() {
    var names = ["%2", "%3"];
    for (var i = 0; i < names.length; i++) {
      if (typeof window[names[i]] === "function") { window[names[i]](context); return true; }
    }
    return false;
  }
  if (deliver()) return;
  var retries = 0;
  var timer = setInterval(function () {
    retries++;
    if (deliver()) { clearInterval(timer); return; }
    if (retries >= 20) {
      clearInterval(timer);
      console.warn("[Bridge] No context handler found after retries. Define window.%2(context) or window.%3(context).");
    }
  }, 50);
})(); void 0;)JS")
        .arg(QString::fromUtf8(contextJson), first, second);
}

QString PluginWebViewController::initialContextScript(const QByteArray& contextJson, const QString& pageHost)
{
    // The engine fires pageshow right after the load event, once every load listener of the page
    // has run.
    return QStringLiteral(R"JS((function () {
  if (window.top !== window || location.protocol !== "%2:" || location.host !== "%3") return;
  window.addEventListener("pageshow", function () { %1 }, { once: true });
})();)JS")
        .arg(contextDeliveryScript(contextJson, false), LocalPageView::scheme, pageHost);
}

void PluginWebViewController::injectContext(const QVariantMap& context, bool isUpdate)
{
    if (!m_webView) return;
    const QJsonDocument document = QJsonDocument::fromVariant(context);
    if (document.isNull()) return;
    webView()->page()->runJavaScript(contextDeliveryScript(document.toJson(QJsonDocument::Compact), isUpdate),
                                     QWebEngineScript::MainWorld);
}

void PluginWebViewController::evaluateScript(const QString& script, EvaluationCompletion completion)
{
    if (!m_webView) {
        if (completion) completion(QVariant(), releasedDescription);
        return;
    }
    if (!completion) {
        webView()->page()->runJavaScript(script, QWebEngineScript::MainWorld);
        return;
    }
    webView()->page()->runJavaScript(
        script, QWebEngineScript::MainWorld,
        [completion = std::move(completion)](const QVariant& value) { completion(value, std::nullopt); });
}

void PluginWebViewController::handleScriptMessage(const QString& channel, const QJsonValue& body)
{
    if (channel == QLatin1String("bridge")) {
        if (delegate) delegate->routeBridgeMessage(this, body);
    } else if (channel == QLatin1String("logHandler")) {
        // Accepted and kept out of the diagnostic log: plug-ins write what they like.
        if (body.isString()) emit logLine(body.toString());
    }
}

QStringList PluginWebViewController::presentOpenPanel(const OpenPanelRequest& request)
{
    QWidget* window = m_view ? m_view->window() : nullptr;
    auto* pluginWindow = qobject_cast<PluginWindow*>(window);
    std::optional<PluginWindow::Level> rememberedLevel;
    if (pluginWindow) {
        rememberedLevel = pluginWindow->level();
        pluginWindow->setLevel(PluginWindow::Level::normal);
        KitWindows::activate(pluginWindow);
    }
    const OpenPanelRunner& runner = pluginWebViewOpenPanelRunner();
    const QStringList chosen = runner ? runner(request, window) : pluginWebViewRunFileDialog(request, window);
    if (pluginWindow && rememberedLevel) pluginWindow->setLevel(*rememberedLevel);
    return chosen;
}

void PluginWebViewController::tearDownWebView()
{
    if (m_hasTornDownWebView) return;
    m_hasTornDownWebView = true;
    if (LocalPageView* view = webView()) {
        QWebEnginePage* page = view->page();
        page->runJavaScript(QStringLiteral("window.quivyx_cleanup && window.quivyx_cleanup(); void 0;"),
                            QWebEngineScript::MainWorld);
        view->stop();
        disconnect(view, nullptr, this, nullptr);
        page->scripts().clear();
        m_allowsHtmlLoad = true;
        view->setHtml(QString());
        QWidget* parent = view->parentWidget();
        if (m_view == view) {
            auto* placeholder = new QWidget(parent);
            placeholder->setGeometry(view->geometry());
            if (parent && parent->layout()) delete parent->layout()->replaceWidget(view, placeholder);
            if (parent && parent->isVisible()) placeholder->show();
            m_view = placeholder;
        }
        view->hide();
        view->setParent(nullptr);
        // The renderer runs the cleanup and unloads the page before the view goes.
        connect(view, &QWebEngineView::loadFinished, view, &QObject::deleteLater);
        connect(view, &LocalPageView::renderProcessTerminated, view, &QObject::deleteLater);
        // Nor may it outlive the shared profile when the application ends first.
        connect(qApp, &QCoreApplication::aboutToQuit, view, [view] { delete view; });
        // A window closed before its page's load ended leaves none made ahead for the next.
        LocalPageProfile::prepareStandby();
    }
    m_webView = nullptr;
    m_initialContext.reset();
    m_hasFinishedLoading = false;
}

void PluginWebViewController::viewWillDisappear()
{
    if (delegate) delegate->webViewControllerWillDisappear(this);
    tearDownWebView();
}
