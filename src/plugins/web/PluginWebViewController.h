#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class LocalPageView;
class PluginManager;
class PluginWebViewControllerDelegate;
class QWidget;

// Shows one plug-in page: a web view whose pages get the bridge script, loading the plug-in's HTML
// file from its unpacked folder through our page scheme, on an origin of the plug-in's own. Pages
// may not navigate away, open windows or show script dialogs; every request to anything but the
// plug-in's own files is refused. Main thread only.
class PluginWebViewController : public QObject {
    Q_OBJECT

public:
    // What the file chooser of a page asks for.
    struct OpenPanelRequest {
        bool allowsMultipleSelection = false;
        bool allowsDirectories = false;
    };
    // Runs the panel; the chosen paths, empty when cancelled. Tests replace it.
    using OpenPanelRunner = std::function<QStringList(const OpenPanelRequest& request, QWidget* window)>;
    static void setOpenPanelRunner(OpenPanelRunner runner);  // empty: the file dialog

    static inline const QString errorDomain = QStringLiteral("PluginWebViewController");
    static inline const QString releasedDescription = QStringLiteral("WebView has been released.");

    // manager: where the plug-in is looked up; none means no plug-in is found.
    PluginWebViewController(QString pluginID, QString htmlPath, QSize initialSize, PluginManager* manager,
                            QObject* parent = nullptr);
    ~PluginWebViewController() override;

    PluginWebViewControllerDelegate* delegate = nullptr;

    // The plug-in's folder as handed by the shell, in place of the manager's; before the view.
    void setPluginFolder(const QString& folder) { m_givenFolder = folder; }

    const QString& pluginID() const { return m_pluginID; }
    const QString& htmlPath() const { return m_htmlPath; }
    QSize initialSize() const { return m_initialSize; }
    const std::optional<QVariantMap>& initialContext() const { return m_initialContext; }
    // The context the page's documents get once loaded; the next document's too.
    void setInitialContext(const QVariantMap& context);
    bool hasFinishedLoading() const { return m_hasFinishedLoading; }
    bool hasTornDownWebView() const { return m_hasTornDownWebView; }

    // The controller's view, made on first use: the web view, or an empty view after teardown.
    QWidget* view();
    // The web view; null before the view is made and after teardown.
    LocalPageView* webView() const;
    // The origin host of a plug-in's pages.
    static QString pageHost(const QString& pluginID);

    void loadContent();
    void injectContext(const QVariantMap& context, bool isUpdate);
    // The completion gets the script's value, or the error description.
    using EvaluationCompletion = std::function<void(const QVariant& value, const std::optional<QString>& error)>;
    void evaluateScript(const QString& script, EvaluationCompletion completion = {});
    void tearDownWebView();
    // The window is closing: the delegate is told, then the web view is taken apart.
    void viewWillDisappear();

    // The script that delivers a context: tries the handlers, retries every 50 ms up to 20 times.
    static QString contextDeliveryScript(const QByteArray& contextJson, bool isUpdate);
    // The script, run as a document of the plug-in's origin is created, that gives it the context
    // once its load event is over, as contextDeliveryScript does.
    static QString initialContextScript(const QByteArray& contextJson, const QString& pageHost);
    // The error page for a plug-in that is not loaded.
    static QString errorPageHtml(const QString& pluginID);
    // The page's file chooser (public for the page class).
    QStringList presentOpenPanel(const OpenPanelRequest& request);

signals:
    // Each finished load of a page (tests and benchmarks watch it).
    void pageLoadFinished(bool ok);
    // A line the page logged; it goes nowhere else.
    void logLine(const QString& line);

private:
    friend class PluginWebViewPageRules;
    void makeWebView();
    // The plug-in's unpacked folder; none when it is not found.
    std::optional<QString> pluginFolder() const;
    void installContextScript();
    void handleScriptMessage(const QString& channel, const QJsonValue& body);

    QString m_pluginID;
    QString m_htmlPath;
    QSize m_initialSize;
    PluginManager* m_manager;
    std::optional<QString> m_givenFolder;
    QPointer<QWidget> m_webView;  // the LocalPageView
    QPointer<QWidget> m_view;
    std::optional<QVariantMap> m_initialContext;
    bool m_contextCameWhileLoading = false;
    bool m_hasFinishedLoading = false;
    bool m_loadedBeforeStart = false;
    bool m_hasTornDownWebView = false;
    bool m_allowsHtmlLoad = false;
};
