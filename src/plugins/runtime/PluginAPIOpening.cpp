#include "plugins/runtime/PluginAPI.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

#include <mutex>

#include "access/PrivateTemporaryFolder.h"
#include "files/SandboxFileAccessManager.h"
#include "foundation/Queues.h"
#include "foundation/Uuid.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"
#include "plugins/runtime/PluginShare.h"

namespace PluginOpening {

// Opening one of these would run code: programs, scripts and desktop entries (whatever their
// execute bit says), and anything marked executable.
bool runsCode(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir()) return false;
    if (info.isExecutable()) return true;
    // By name and by content: a renamed program or entry is still one.
    const QMimeDatabase database;
    const QMimeType byName = database.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    const QMimeType byContent = database.mimeTypeForFile(info, QMimeDatabase::MatchContent);
    for (const char* name : {"application/x-executable", "application/x-sharedlib", "application/x-desktop",
                             "application/x-shellscript", "application/x-ms-dos-executable", "application/x-msi",
                             "application/vnd.appimage", "application/x-java-archive"})
        if (byName.inherits(QLatin1String(name)) || byContent.inherits(QLatin1String(name))) return true;
    return info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
}

void toast(const QString& text)
{
    PluginRuntimeEnvironment::shared().showToast(ToastKind::info, std::nullopt, text, 2.0,
                                                 NotificationPosition::topRight);
}

std::mutex g_shareHandlerMutex;
PluginShareHandler g_shareHandler;

}  // namespace PluginOpening

QVariantMap NativeShareResult::dictionaryRepresentation() const
{
    QVariantMap map{{QStringLiteral("success"), success}};
    if (message) map.insert(QStringLiteral("message"), *message);
    return map;
}

void setPluginShareHandler(PluginShareHandler handler)
{
    std::lock_guard lock(PluginOpening::g_shareHandlerMutex);
    PluginOpening::g_shareHandler = std::move(handler);
}

NativeShareResult performPluginShare(const QString& pluginIdentifier, const QList<PluginPermission>& permissions,
                                     const std::optional<ActionContext>& actionContext,
                                     const std::optional<QVariantMap>& options)
{
    auto failed = [](const QString& text) {
        PluginOpening::toast(text);
        return NativeShareResult{false, text};
    };
    if (!permissions.contains(PluginPermission::share))
        return failed(QStringLiteral("Sharing is not allowed for this extension."));
    PluginShareHandler handler;
    {
        std::lock_guard lock(PluginOpening::g_shareHandlerMutex);
        handler = PluginOpening::g_shareHandler;
    }
    if (!handler) return failed(QStringLiteral("'share' is not available on this system."));
    return handler(pluginIdentifier, actionContext, options);
}

void PluginAPI::openURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return;
    const QString scheme = url.scheme().toLower();
    // Web pages and mail only; a file goes through the checks of a preview; nothing else opens
    // (other schemes start whatever program claims them).
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        if (scheme != QLatin1String("mailto") && url.host().isEmpty()) return;
        PluginRuntimeEnvironment::shared().openURL(url);
    } else if (url.isLocalFile()) {
        openFileInPreview(url.toLocalFile());
    }
}

void PluginAPI::openFileInPreview(const QString& path)
{
    if (!hasPermission(PluginPermission::localFileRead)) return;
    const std::optional<QUrl> url = resolveScopedFileURL(path);
    if (!url) return;
    const QString itemPath = url->toLocalFile();
    if (!QFileInfo::exists(itemPath) || PluginOpening::runsCode(itemPath)) return;
    try {
        SandboxFileAccessManager::shared().withSecurityScopedAccess(
            *url, [](const QUrl& item) { PluginRuntimeEnvironment::shared().openURL(item); });
    } catch (...) {}
}

bool PluginAPI::openFileWithApp(const QString& path, const QString& bundleIdentifier)
{
    if (!hasPermission(PluginPermission::localFileRead)) return false;
    const QString identifier = bundleIdentifier.trimmed();
    if (identifier.isEmpty()) return false;
    const std::optional<QUrl> url = resolveScopedFileURL(path);
    if (!url) return false;
    const QString itemPath = url->toLocalFile();
    if (!QFileInfo::exists(itemPath) || PluginOpening::runsCode(itemPath)) return false;
    PluginRuntimeEnvironment& environment = PluginRuntimeEnvironment::shared();
    const std::optional<QString> application = environment.applicationForIdentifier(identifier);
    if (!application || application->isEmpty()) return false;
    try {
        SandboxFileAccessManager::shared().withSecurityScopedAccess(
            *url, [&](const QUrl& item) { environment.openURLWithApplication(item, *application); });
    } catch (...) {}
    return true;
}

void PluginAPI::openImageInPreview(const QString& base64)
{
    const std::optional<QByteArray> bytes = decodeStrictBase64(base64);
    bool readable = false;
    if (bytes && !bytes->isEmpty()) {
        QBuffer buffer;
        buffer.setData(*bytes);
        QImageReader reader(&buffer);
        reader.setAllocationLimit(256);
        readable = !reader.read().isNull();
    }
    if (!readable) return PluginOpening::toast(QStringLiteral("Could not decode the provided image data."));
    const QByteArray data = *bytes;
    MainQueue::async([data] {
        // The bytes as given, whatever their format, under a new name each time.
        const std::optional<QString> folder = PrivateTemporaryFolder::folder(QStringLiteral("plugin-previews"));
        const std::optional<QUrl> file =
            folder ? PrivateTemporaryFolder::writeFile(*folder, QStringLiteral("image-%1.png").arg(Uuid::make()), data)
                   : std::nullopt;
        if (!file) return PluginOpening::toast(QStringLiteral("Could not save the image file for preview."));
        PluginRuntimeEnvironment::shared().openURL(*file);
    });
}

QVariantMap PluginAPI::share(const std::optional<QVariantMap>& options)
{
    return performPluginShare(m_pluginIdentifier, m_permissions, m_actionContext, options).dictionaryRepresentation();
}
