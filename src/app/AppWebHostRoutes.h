#pragma once

#include "plugins/web/PluginWindowRoutes.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>

class PluginManager;
#include "ui/WebHost.h"

// The shell's plug-in windows, shown by the web host process: which window belongs to which
// plug-in is known here and only here; the host's messages are taken for the window they name
// and nothing more. A page's calls go to that window's plug-in host, and the answers back. When
// the host fails, its windows are gone, their calls still running end with the runtime's
// cancellation, their hosts forget them and the user sees one toast.
// Main thread.
class AppWebHostRoutes final : public PluginWindowRoutes {
public:
    static inline const QString stoppedMessage = QStringLiteral("The page stopped unexpectedly");

    // host: the web host (not owned); manager: where plug-ins and their hosts are found.
    AppWebHostRoutes(WebHost* host, PluginManager* manager);
    ~AppWebHostRoutes() override;
    // Over a web host process of its own and the shared plug-in manager.
    static AppWebHostRoutes& shared();
    // Our own pages (the guide) are shown by the same host: the web part is never loaded here.
    static void installPages();
    // The consent dialog keeps this shell's page windows open and stays above them.
    void installDialogHooks();

    void display(const QString& pluginID, const QString& htmlPath, const QVariantMap& options,
                 const std::optional<QString>& windowID, const ActionContext& context) override;
    void evaluate(const QString& pluginID, const QString& script) override;
    void close(const QString& pluginID) override;
    QString existingWindowID(const QString& pluginID) override;
    void evaluateInWindow(const QString& windowID, const QString& script) override;
    void closeWindow(const QString& windowID) override;
    void holdOutsideClicks(const QString& pluginID, bool suppress) override;
    void warmUp() override;
    void closeAll() override;

    // The message shown when the host failed with windows open (tests replace it).
    std::function<void(const QString& message)> showToast;
    // The file panel of a page's file input, shown here: the chosen paths, none when cancelled
    // (tests replace it).
    std::function<QStringList(bool multiple, bool directories)> runOpenPanel;
    WebHost* webHost() const { return m_host; }
    // The native window of one of the plug-in's pages, for a dialog that belongs to it.
    std::optional<quint64> nativeWindowOf(const QString& pluginID) const;

private:
    void routeCall(const QString& windowID, qint64 call, const QJsonObject& body);
    void forget(const QString& windowID);

    QPointer<WebHost> m_host;
    PluginManager* m_manager;
    // Window identifier → plug-in identifier, for the windows the host was given.
    QHash<QString, QString> m_windows;
    // Holds begun per plug-in, ended in reverse order.
    QHash<QString, int> m_holds;
    // The window whose file panel is up.
    std::optional<QString> m_panelWindow;
};
