#include "plugins/runtime/PluginRuntimeEnvironment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <atomic>

#include "access/ClipboardMonitorSuppression.h"
#include "access/PasteboardImageWriter.h"
#include "access/PasteboardWriter.h"
#include "foundation/Queues.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "plugins/PluginManager.h"
#include "plugins/PluginNetworkAuthorizationManager.h"
#include "settings/PreferencesManager.h"

namespace {
std::atomic<PluginRuntimeEnvironment*> g_installedRuntimeEnvironment{nullptr};
}

PluginRuntimeEnvironment& PluginRuntimeEnvironment::shared()
{
    static PluginRuntimeEnvironment fallback;
    PluginRuntimeEnvironment* installed = g_installedRuntimeEnvironment.load();
    return installed ? *installed : fallback;
}

void PluginRuntimeEnvironment::install(PluginRuntimeEnvironment* environment)
{
    g_installedRuntimeEnvironment.store(environment);
}

std::optional<QString> PluginRuntimeEnvironment::pluginConfigurationValue(const QString& key,
                                                                          const QString& pluginIdentifier,
                                                                          bool isSecure)
{
    return PreferencesManager::shared().pluginConfigurationValue(key, pluginIdentifier, isSecure);
}

void PluginRuntimeEnvironment::setPluginConfigurationValue(const QString& value, const QString& key,
                                                           const QString& pluginIdentifier, bool isSecure)
{
    PreferencesManager::shared().setPluginConfigurationValue(value, key, pluginIdentifier, isSecure);
}

void PluginRuntimeEnvironment::writeClipboardText(const QString& text)
{
    MainQueue::async([text] {
        Pasteboard* pasteboard = Platform::current().pasteboard;
        if (!pasteboard) return;
        // The copy-triggered toolbar must not take this write for the user's copy; the history
        // records it like any other.
        ClipboardMonitorSuppression::shared().setCopyMonitorSuppressed(true);
        pasteboard->clearContents();
        pasteboard->setString(text, PasteboardType::string);
    });
}

void PluginRuntimeEnvironment::pasteText(const QString& text, std::function<void()> done)
{
    MainQueue::async([text, done = std::move(done)] {
        PasteboardWriter::pasteTextIntoActiveApp(text);
        if (done) done();
    });
}

QString PluginRuntimeEnvironment::clipboardText()
{
    QString text;
    MainQueue::sync([&text] {
        Pasteboard* pasteboard = Platform::current().pasteboard;
        if (!pasteboard) return;
        text = pasteboard->stringForType(PasteboardType::string).value_or(QString());
    });
    return text;
}

bool PluginRuntimeEnvironment::writeImage(const QByteArray& bytes, const std::optional<QString>& mimeType,
                                          const std::optional<QString>& fileName, bool fileBacked)
{
    bool written = false;
    MainQueue::sync(
        [&] { written = PasteboardImageWriter::writeImageToPasteboard(bytes, mimeType, fileName, fileBacked); });
    return written;
}

void PluginRuntimeEnvironment::showToast(ToastKind kind, const std::optional<QString>& title, const QString& message,
                                         double duration, const NotificationPosition& position)
{
    MainQueue::async([=] { ToastPresenter::shared().showToast(kind, title, message, duration, position); });
}

QSizeF PluginRuntimeEnvironment::mainScreenSize()
{
    QSizeF size;
    MainQueue::sync([&size] {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
        if (QScreen* screen = QGuiApplication::primaryScreen()) size = screen->geometry().size();
    });
    return size;
}

bool PluginRuntimeEnvironment::authorizeHost(const QString& pluginIdentifier, const QUrl& url, const QString& callName,
                                             const std::optional<QVariantMap>& details)
{
    if (!authorizeHostHandler) return false;
    return authorizeHostHandler(pluginIdentifier, url, callName, details);
}

void PluginRuntimeEnvironment::scheduleIdleHostRelease(const QString& pluginIdentifier, double delaySeconds)
{
    if (idleHostReleaseHandler) idleHostReleaseHandler(pluginIdentifier, delaySeconds);
}

std::optional<QStringList> PluginRuntimeEnvironment::runOpenPanel(const PluginOpenPanelRequest& request)
{
    std::optional<QStringList> chosen;
    MainQueue::sync([&] {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        chosen = PluginFilePanels::runOpenPanel(request);
    });
    return chosen;
}

void PluginRuntimeEnvironment::beginSavePanel(const PluginSavePanelRequest& request,
                                              std::function<void(std::optional<QString>)> done)
{
    MainQueue::async([request, done = std::move(done)]() mutable {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return done(std::nullopt);
        PluginFilePanels::beginSavePanel(request, std::move(done));
    });
}

void PluginRuntimeEnvironment::openURL(const QUrl& url)
{
    MainQueue::async([url] {
        if (Workspace* workspace = Platform::current().workspace) workspace->openURL(url);
    });
}

void PluginRuntimeEnvironment::openURLWithApplication(const QUrl& url, const QString& applicationDesktopEntry)
{
    MainQueue::async([url, applicationDesktopEntry] {
        if (Workspace* workspace = Platform::current().workspace) workspace->openURLs({url}, applicationDesktopEntry);
    });
}

std::optional<QString> PluginRuntimeEnvironment::applicationForIdentifier(const QString& bundleIdentifier)
{
    std::optional<QString> entry;
    MainQueue::sync([&] {
        if (Workspace* workspace = Platform::current().workspace)
            entry = workspace->urlForApplication(bundleIdentifier);
    });
    return entry;
}

std::optional<QList<PluginPermission>> PluginRuntimeEnvironment::installedPluginPermissions(
    const QString& pluginIdentifier)
{
    const PluginPtr plugin = PluginManager::shared().plugin(pluginIdentifier);
    if (!plugin) return std::nullopt;
    return plugin->manifest.permissions.value_or(QList<PluginPermission>());
}

QString PluginRuntimeEnvironment::existingInterfaceWindowID(const QString& pluginIdentifier)
{
    QString windowID;
    const auto handler = interfaceHandlers.existingWindowID;
    if (handler) MainQueue::sync([&] { windowID = handler(pluginIdentifier); });
    return windowID;
}

void PluginRuntimeEnvironment::displayInterface(const QString& pluginIdentifier, const QString& htmlPath,
                                                const QVariantMap& options, const QString& windowID,
                                                const ActionContext& context)
{
    if (const auto handler = interfaceHandlers.display)
        MainQueue::async([=] { handler(pluginIdentifier, htmlPath, options, windowID, context); });
}

void PluginRuntimeEnvironment::evaluateInInterface(const QString& windowID, const QString& script)
{
    if (const auto handler = interfaceHandlers.evaluate) MainQueue::async([=] { handler(windowID, script); });
}

void PluginRuntimeEnvironment::closeInterface(const QString& windowID)
{
    if (const auto handler = interfaceHandlers.close) MainQueue::async([=] { handler(windowID); });
}

void PluginRuntimeEnvironment::showLoadingIndicator(const NotificationPosition& position)
{
    if (const auto handler = interfaceHandlers.showLoadingIndicator) MainQueue::async([=] { handler(position); });
}

void PluginRuntimeEnvironment::hideLoadingIndicator()
{
    if (const auto handler = interfaceHandlers.hideLoadingIndicator) MainQueue::async([=] { handler(); });
}

bool PluginRuntimeEnvironment::isSecureConfigurationKey(const QString& pluginIdentifier, const QString& key)
{
    return PluginNetworkAuthorizationManager::shared().isSecureConfigurationKey(pluginIdentifier, key);
}
