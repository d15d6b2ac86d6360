#include "app/AppWebHostRoutes.h"

#include "feedback/NotificationManager.h"
#include "foundation/Queues.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginManager.h"
#include "plugins/PluginNetworkAuthorizationDialog.h"
#include "plugins/PluginUIContext.h"
#include "ui/KitWindows.h"
#include "ui/WebModule.h"
#include "ui/webhost/WebHostPageWidget.h"
#include "ui/webhost/WebHostProcess.h"

#include <QFileDialog>
#include <QJsonDocument>
#include <QUuid>

namespace {

// JSON text of a result: "null" for none or what has no JSON form.
QString appWebHostJson(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return QStringLiteral("null");
    const QJsonDocument document = QJsonDocument::fromVariant(QVariantList{value});
    if (document.isNull()) return QStringLiteral("null");
    QByteArray text = document.toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

}  // namespace

AppWebHostRoutes::AppWebHostRoutes(WebHost* host, PluginManager* manager) : m_host(host), m_manager(manager)
{
    showToast = [](const QString& message) { NotificationManager::shared().showToast(std::nullopt, message); };
    QObject::connect(host, &WebHost::callReceived, host,
                     [this](const QString& windowID, qint64 call, const QJsonObject& body) {
                         routeCall(windowID, call, body);
                     });
    runOpenPanel = [this](bool multiple, bool directories) {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (m_host && m_panelWindow)
            if (const std::optional<quint64> parent = m_host->nativeWindow(*m_panelWindow))
                KitWindows::setTransientForNative(&dialog, *parent);
        if (directories) {
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            dialog.setWindowTitle(QStringLiteral("Select a plugin folder to package"));
            dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
        } else {
            dialog.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        }
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    };
    QObject::connect(host, &WebHost::filesRequested, host,
                     [this](const QString& windowID, qint64 request, bool multiple, bool directories) {
                         // Not inside the host's message: the panel runs a loop of its own.
                         QMetaObject::invokeMethod(
                             m_host,
                             [this, windowID, request, multiple, directories] {
                                 if (!m_host || !m_windows.contains(windowID)) return;
                                 // The answer is a click outside the window: it stays.
                                 m_host->hold(windowID, true);
                                 m_panelWindow = windowID;
                                 const QStringList paths = runOpenPanel ? runOpenPanel(multiple, directories)
                                                                        : QStringList();
                                 m_panelWindow.reset();
                                 if (!m_host) return;
                                 m_host->hold(windowID, false);
                                 m_host->answerFiles(windowID, request, paths);
                             },
                             Qt::QueuedConnection);
                     });
    QObject::connect(host, &WebHost::windowClosed, host, [this](const QString& windowID) { forget(windowID); });
    QObject::connect(host, &WebHost::stoppedUnexpectedly, host, [this](const QStringList& windowIDs) {
        bool shown = false;
        for (const QString& windowID : windowIDs) {
            if (!m_windows.contains(windowID)) continue;
            // The page that waits for them is gone: its calls end now, not when their work does.
            if (const auto pluginHost = m_manager ? m_manager->existingHost(m_windows.value(windowID)) : nullptr)
                pluginHost->failUICalls(windowID, PluginHost::cancelledUICallDescription);
            forget(windowID);
            shown = true;
        }
        if (shown && showToast) showToast(stoppedMessage);
    });
}

AppWebHostRoutes::~AppWebHostRoutes()
{
    if (m_host) QObject::disconnect(m_host, nullptr, nullptr, nullptr);
}

AppWebHostRoutes& AppWebHostRoutes::shared()
{
    static auto* process = new WebHostProcess;
    static auto* routes = [] {
        auto* made = new AppWebHostRoutes(process, &PluginManager::shared());
        made->installDialogHooks();
        return made;
    }();
    return *routes;
}

void AppWebHostRoutes::installDialogHooks()
{
    // Answering the consent dialog is a click outside the plug-in's windows: they stay.
    PluginNetworkAuthorizationDialog::PluginWindowHooks hooks;
    hooks.beginOutsideClickSuppression = [this](const QString& pluginID) { holdOutsideClicks(pluginID, true); };
    hooks.endOutsideClickSuppression = [this](const QString& pluginID) { holdOutsideClicks(pluginID, false); };
    hooks.nativeParentWindow = [this](const QString& pluginID) { return nativeWindowOf(pluginID); };
    PluginNetworkAuthorizationDialog::setPluginWindowHooks(std::move(hooks));
}

void AppWebHostRoutes::installPages()
{
    WebModule::registry().localPageWidget = [](const QString& folder, const QStringList& bridgeNames,
                                               QWidget* parent) -> LocalPageWidget* {
        return new WebHostPageWidget(shared().webHost(), folder, bridgeNames, parent);
    };
}

void AppWebHostRoutes::display(const QString& pluginID, const QString& htmlPath, const QVariantMap& options,
                               const std::optional<QString>& windowID, const ActionContext& context)
{
    if (!m_host || !m_manager) return;
    QString id = windowID.value_or(QString());
    if (id.isEmpty()) id = existingWindowID(pluginID);
    const bool existing = !id.isEmpty() && m_windows.value(id) == pluginID;
    if (id.isEmpty()) id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const PluginPtr plugin = m_manager->plugin(pluginID);
    if (existing) {
        if (const auto host = m_manager->host(pluginID)) host->setUIActionContext(context, id);
    } else if (!plugin) {
        return;
    }
    // A window of another plug-in under this identifier is replaced.
    if (m_windows.contains(id) && !existing) closeWindow(id);
    WebHost::PluginPage page;
    page.windowID = id;
    page.pluginID = pluginID;
    if (plugin) {
        page.folder = plugin->unpackedURL.toLocalFile();
        page.name = plugin->manifest.name.localizedValue();
    }
    page.htmlPath = htmlPath;
    page.options = QJsonObject::fromVariantMap(options);
    page.context = QJsonObject::fromVariantMap(pluginUIContext(context));
    m_windows.insert(id, pluginID);
    m_host->display(page);
}

void AppWebHostRoutes::evaluate(const QString& pluginID, const QString& script)
{
    const QString id = existingWindowID(pluginID);
    if (!id.isEmpty()) evaluateInWindow(id, script);
}

void AppWebHostRoutes::close(const QString& pluginID)
{
    const QString id = existingWindowID(pluginID);
    if (!id.isEmpty()) closeWindow(id);
}

QString AppWebHostRoutes::existingWindowID(const QString& pluginID)
{
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it)
        if (it.value() == pluginID) return it.key();
    return QString();
}

void AppWebHostRoutes::evaluateInWindow(const QString& windowID, const QString& script)
{
    if (m_host && m_windows.contains(windowID)) m_host->evaluate(windowID, script);
}

void AppWebHostRoutes::closeWindow(const QString& windowID)
{
    if (!m_windows.contains(windowID)) return;
    if (m_host) m_host->close(windowID);
    forget(windowID);
}

void AppWebHostRoutes::holdOutsideClicks(const QString& pluginID, bool suppress)
{
    if (!m_host) return;
    int& holds = m_holds[pluginID];
    if (!suppress && holds == 0) return;
    holds += suppress ? 1 : -1;
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it)
        if (it.value() == pluginID) m_host->hold(it.key(), suppress);
    if (holds == 0) m_holds.remove(pluginID);
}

// At quit: the host closes every page it shows for us before its socket goes.
void AppWebHostRoutes::closeAll()
{
    const QStringList windows = m_windows.keys();
    for (const QString& windowID : windows) closeWindow(windowID);
}

std::optional<quint64> AppWebHostRoutes::nativeWindowOf(const QString& pluginID) const
{
    if (!m_host) return std::nullopt;
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it)
        if (it.value() == pluginID)
            if (const std::optional<quint64> native = m_host->nativeWindow(it.key())) return native;
    return std::nullopt;
}

void AppWebHostRoutes::warmUp()
{
    if (m_host) m_host->warmUp();
}

void AppWebHostRoutes::routeCall(const QString& windowID, qint64 call, const QJsonObject& body)
{
    // The plug-in is the window's, never one the message names.
    const QString pluginID = m_windows.value(windowID);
    if (pluginID.isEmpty() || !m_manager) return;
    const QPointer<WebHost> host(m_host);
    const auto reply = [host, windowID, call](PluginUIAnswer answer) {
        const std::optional<QString> result =
            answer.errorDescription ? std::nullopt : std::optional<QString>(appWebHostJson(answer.result));
        MainQueue::async([host, windowID, call, result, error = answer.errorDescription] {
            if (host) host->answer(windowID, call, result, error);
        });
    };
    if (body.value(QStringLiteral("type")) != QJsonValue(QStringLiteral("apiCall"))) return;
    const auto pluginHost = m_manager->host(pluginID);
    if (!pluginHost) {
        reply({QVariant(), QStringLiteral("Could not find plugin host for ID ") + pluginID +
                               QStringLiteral(" to route API call.")});
        return;
    }
    // A panel a command shows must not close the window as an outside click.
    if (m_host) m_host->hold(windowID, true);
    pluginHost->handleUIAPICall(body.toVariantMap(), windowID, reply);
    if (m_host) m_host->hold(windowID, false);
}

void AppWebHostRoutes::forget(const QString& windowID)
{
    const QString pluginID = m_windows.take(windowID);
    if (pluginID.isEmpty() || !m_manager) return;
    // Never made here: a window going away is no reason to start a host.
    if (const auto host = m_manager->existingHost(pluginID)) host->removeUIActionContext(windowID);
    m_manager->releasePluginHostIfIdle(pluginID);
}
