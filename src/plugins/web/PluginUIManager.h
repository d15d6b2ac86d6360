#pragma once

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "actions/ActionContext.h"
#include "plugins/PluginHost.h"
#include "plugins/web/PluginWebViewControllerDelegate.h"

class PluginManager;
class PluginWebViewController;
class PluginWindowController;

// Knows which plug-in windows are open: opens one per plug-in or brings it back, hands pages their
// context, forwards the script's messages, resizes and closes, routes the pages' API calls to the
// plug-in's script host and writes the answers back into the page. Main thread only, except
// resolvePromise. The main thread never waits here for a host's queue: a host may be waiting for
// the main thread (a consent dialog, the clipboard).
class PluginUIManager : public QObject, public PluginWebViewControllerDelegate {
    Q_OBJECT

public:
    static inline const QString hostNotFoundDomain = QStringLiteral("PluginManager");

    // Over the plug-in manager's shared instance.
    static PluginUIManager& shared();
    // At quit: deletes the shared instance, and with it every window still open and its page, so
    // that no page outlives the profile the pages share.
    static void releaseShared();
    explicit PluginUIManager(PluginManager* pluginManager, QObject* parent = nullptr);
    ~PluginUIManager() override;

    // In a web host process: no plug-in manager; the shell hands each window its plug-in and
    // answers the page's calls.
    struct Remote {
        // A page's API call the window does not answer itself; reply once, on the main thread.
        std::function<void(const QString& windowID, const QJsonValue& body, std::function<void(PluginUIAnswer)> reply)>
            call;
        // A window closed, whichever way.
        std::function<void(const QString& windowID)> windowGone;
    };
    void setRemote(Remote remote) { m_remote = std::move(remote); }
    // The shell's window: the plug-in's folder and name as handed (no folder: the error page).
    // A window of that identifier comes back with the new context.
    void displayPage(const QString& pluginID, const std::optional<QString>& folder, const QString& name,
                     const QString& htmlPath, const QVariantMap& options, const QString& windowID,
                     const QVariantMap& uiContext);

    // The plug-in manager went away: nothing that needs it happens any more.
    void setPluginManager(PluginManager* pluginManager) { m_pluginManager = pluginManager; }

    static QVariantMap makeUIContext(const ActionContext& context);

    // Shows the plug-in's page in a new window under windowID, or brings back the window it has.
    // Options: "width", "height" (numbers), "title" (string), "position" ({x, y}: the page's top
    // left from the main screen's top left).
    void displayUI(const QString& pluginID, const QString& htmlPath, const QVariantMap& options,
                   const QString& windowID, const ActionContext& context);
    std::optional<std::pair<QString, PluginWindowController*>> windowController(const QString& pluginID) const;
    QList<PluginWindowController*> windowControllers(const QString& pluginID) const;
    PluginWindowController* controllerForWindow(const QString& windowID) const;
    QStringList windowIDs() const { return m_activeWindows.keys(); }

    void postMessage(const QString& windowID, const QString& script);
    void closeWindow(const QString& windowID);
    // The page's height; the window's top edge and width stay.
    void resizeWindow(const QString& windowID, double width, double height);

    // Raises the window's suppression count; the returned action lowers it once, however often it
    // is called.
    std::function<void()> beginOutsideClickSuppression(const QString& windowID);
    static void endOutsideClickSuppression(const std::shared_ptr<bool>& flag,
                                           const QList<QPointer<PluginWindowController>>& controllers);

    // Sends the answer of a bridge message to its page; any thread.
    static void resolvePromise(const PluginUIAnswer& answer, const QJsonValue& body,
                               const QPointer<PluginWebViewController>& controller);
    // The promise identifier of a message: an integer "promiseId", else none.
    static std::optional<qint64> promiseID(const QJsonValue& body);
    // The page call that settles the promise.
    static QString answerScript(qint64 promiseID, const PluginUIAnswer& answer);
    // JSON text of a result: "null" for none or what has no JSON form.
    static QString jsonLiteral(const QVariant& value);
    // A JavaScript string literal in single quotes that reads back as the text.
    static QString singleQuotedLiteral(const QString& text);

    // PluginWebViewControllerDelegate
    void routeBridgeMessage(PluginWebViewController* controller, const QJsonValue& body) override;
    void webViewControllerWillDisappear(PluginWebViewController* controller) override;

signals:
    // A new window was registered (tests and benchmarks watch it).
    void windowOpened(const QString& windowID);

private:
    std::optional<QString> windowIDOf(PluginWebViewController* controller) const;
    void dropHostContext(const QString& pluginID, const QString& windowID);
    void showAgain(PluginWindowController* controller, const QVariantMap& uiContext);
    void openWindow(const QString& pluginID, const std::optional<QString>& folder, const QString& name,
                    const QString& htmlPath, const QVariantMap& options, const QString& windowID,
                    const QVariantMap& uiContext);

    QMap<QString, QPointer<PluginWindowController>> m_activeWindows;
    PluginManager* m_pluginManager;
    Remote m_remote;
};
