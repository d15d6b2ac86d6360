#include "plugins/runtime/PluginAPI.h"

// GLib names a struct member "signals"; Qt's keyword must not be seen there.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QBuffer>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QSettings>

#include <unistd.h>

#include "files/SandboxFileAccessManager.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "foundation/QuivyxError.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"

namespace PluginFileIcons {

const char* const customIconAttribute = "metadata::custom-icon";
// Decoding an icon image never takes more than this (an image bomb is refused).
constexpr int imageAllocationLimitMegabytes = 256;

QVariantMap failure(const QString& text)
{
    return {{QStringLiteral("success"), false}, {QStringLiteral("error"), text}};
}

QString pathOf(const QUrl& url)
{
    return SandboxFileAccessManager::standardized(url).toLocalFile();
}

QImage readImage(const QString& path)
{
    QImageReader reader(path);
    reader.setAllocationLimit(imageAllocationLimitMegabytes);
    reader.setAutoTransform(true);
    return reader.read();
}

// The custom icon GIO keeps for the item (a URI or a path), when there is one.
std::optional<QString> customIconPath(const QString& path)
{
    GFile* file = g_file_new_for_path(QFile::encodeName(path).constData());
    GFileInfo* info = g_file_query_info(file, customIconAttribute, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    std::optional<QString> icon;
    if (info) {
        if (const char* value = g_file_info_get_attribute_string(info, customIconAttribute)) {
            const QString text = QString::fromUtf8(value);
            const QUrl url(text);
            icon = url.isLocalFile() ? url.toLocalFile() : text;
        }
        g_object_unref(info);
    }
    g_object_unref(file);
    return icon;
}

// Sets the custom icon through GIO; the system's refusal text when it will not keep it.
std::optional<QString> writeCustomIcon(const QString& target, const QString& iconPath)
{
    GFile* file = g_file_new_for_path(QFile::encodeName(target).constData());
    GError* error = nullptr;
    const QByteArray uri = QUrl::fromLocalFile(iconPath).toEncoded();
    const gboolean written = g_file_set_attribute_string(file, customIconAttribute, uri.constData(),
                                                         G_FILE_QUERY_INFO_NONE, nullptr, &error);
    std::optional<QString> refusal;
    if (!written) refusal = error ? QString::fromUtf8(error->message) : QString();
    if (error) g_error_free(error);
    g_object_unref(file);
    return refusal;
}

// The icon a file manager shows: the custom icon, an application's own icon, else the icon of
// the item's type from the theme.
QIcon workspaceIcon(const QString& path)
{
    if (const std::optional<QString> custom = customIconPath(path)) {
        const QImage image = readImage(*custom);
        if (!image.isNull()) return QIcon(QPixmap::fromImage(image));
    }
    const QFileInfo info(path);
    if (info.suffix() == QLatin1String("desktop") && info.isFile()) {
        QSettings entry(path, QSettings::IniFormat);
        const QString name = entry.value(QStringLiteral("Desktop Entry/Icon")).toString();
        if (!name.isEmpty()) {
            const QIcon icon = QDir::isAbsolutePath(name) ? QIcon(name) : QIcon::fromTheme(name);
            if (!icon.isNull()) return icon;
        }
    }
    if (info.isDir()) {
        const QIcon folder = QIcon::fromTheme(QStringLiteral("folder"));
        if (!folder.isNull()) return folder;
    } else {
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
        QIcon icon = QIcon::fromTheme(mime.iconName());
        if (icon.isNull()) icon = QIcon::fromTheme(mime.genericIconName());
        if (!icon.isNull()) return icon;
    }
    return QFileIconProvider().icon(info);
}

}  // namespace PluginFileIcons

QByteArray PluginAPI::renderIconPNG(const QIcon& icon, int size)
{
    QImage bitmap(size, size, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        throw QuivyxError(QStringLiteral("PluginAPI.extractFileIcon"), 1, QStringLiteral("无法创建图标位图。"));
    bitmap.fill(Qt::transparent);
    {
        QPainter painter(&bitmap);
        if (!painter.isActive())
            throw QuivyxError(QStringLiteral("PluginAPI.extractFileIcon"), 2,
                              QStringLiteral("无法创建图标绘制上下文。"));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        icon.paint(&painter, QRect(0, 0, size, size));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.save(&buffer, "PNG") || png.isEmpty())
        throw QuivyxError(QStringLiteral("PluginAPI.extractFileIcon"), 3, QStringLiteral("无法将图标转换为 PNG。"));
    return png;
}

QString PluginAPI::iconFileName(const QUrl& url)
{
    const QFileInfo info(PluginFileIcons::pathOf(url));
    // Applications are desktop entries here: named without their extension, as bundles are.
    const QString suffix = info.suffix().toLower();
    QString name = suffix == QLatin1String("app") || suffix == QLatin1String("desktop") ? info.completeBaseName()
                                                                                        : info.fileName();
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_'));
    name = name.trimmed();
    if (name.isEmpty()) name = QStringLiteral("App");
    return name + QStringLiteral("_Icon.png");
}

QVariantMap PluginAPI::extractFileIcon(const QString& path, const std::optional<QVariantMap>& options)
{
    namespace I = PluginFileIcons;
    if (!hasPermission(PluginPermission::localFileRead))
        return I::failure(localized("Permission localFileRead is required to extract file icon."));
    const std::optional<QUrl> url = resolveScopedFileURL(path);
    if (!url) return I::failure(localized("The file is not within the currently selected or authorized scope."));
    int size = 1024;
    if (options)
        if (const std::optional<qint64> asked = optionalInteger(options->value(QStringLiteral("size"))))
            size = int(std::clamp<qint64>(*asked, 16, 2048));
    try {
        return SandboxFileAccessManager::shared().withSecurityScopedAccess(*url, [&](const QUrl& item) {
            const QString itemPath = item.toLocalFile();
            if (!QFileInfo::exists(itemPath))
                return I::failure(localized("File does not exist") + QStringLiteral(": ") + itemPath);
            QByteArray png;
            MainQueue::sync([&] {
                if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                    throw QuivyxError(QStringLiteral("PluginAPI.extractFileIcon"), 1,
                                      QStringLiteral("无法创建图标位图。"));
                png = renderIconPNG(I::workspaceIcon(itemPath), size);
            });
            return QVariantMap{
                {QStringLiteral("success"), true},
                {QStringLiteral("base64"), QString::fromLatin1(png.toBase64())},
                {QStringLiteral("fileName"), iconFileName(item)},
                {QStringLiteral("path"), itemPath},
                {QStringLiteral("width"), size},
                {QStringLiteral("height"), size},
                {QStringLiteral("format"), QStringLiteral("png")},
            };
        });
    } catch (const QuivyxError& error) {
        return I::failure(error.description);
    } catch (...) {
        return I::failure(QStringLiteral("无法创建图标位图。"));
    }
}

QString PluginAPI::iconWriteDiagnostics(const QUrl& target)
{
    const QString path = PluginFileIcons::pathOf(target);
    auto writable = [](const QString& p) { return ::access(QFile::encodeName(p).constData(), W_OK) == 0; };
    QStringList problems;
    if (!writable(path)) problems << localized("Target file is not writable");
    if (!writable(QFileInfo(path).path())) problems << localized("Target directory is not writable");
    const QString oldIcon = path + QStringLiteral("/Icon\r");
    const bool oldIconExists = QFileInfo::exists(oldIcon);
    if (oldIconExists) {
        problems << localized("Old custom icon file 'Icon\\r' exists");
        if (!writable(oldIcon)) problems << localized("Old custom icon file cannot be overwritten");
    }
    if (path.startsWith(QLatin1String("/System/Applications/"))) {
        problems << localized("System applications are protected and icons cannot be modified");
    } else if (path.startsWith(QLatin1String("/Applications/"))) {
        problems << localized("This app is usually installed by system/admin. Try copying it to ~/Applications first");
        if (oldIconExists && !writable(oldIcon))
            problems << localized("Insufficient permissions to replace existing custom icon file");
    }
    QString text = localized("Path") + QStringLiteral(": ") + path;
    if (!problems.isEmpty()) text += QStringLiteral("; ") + problems.join(QStringLiteral("; "));
    return text;
}

void PluginAPI::applyCustomIcon(const QUrl& target, const QUrl& icon)
{
    const QString targetPath = PluginFileIcons::pathOf(target);
    const QString iconPath = PluginFileIcons::pathOf(icon);
    auto fail = [](const QString& text) { throw QuivyxError(QStringLiteral("PluginAPI"), 1, text); };
    if (!QFileInfo::exists(targetPath))
        fail(localized("Target file does not exist") + QStringLiteral(": ") + targetPath);
    if (!QFileInfo::exists(iconPath)) fail(localized("Icon file does not exist") + QStringLiteral(": ") + iconPath);
    if (PluginFileIcons::readImage(iconPath).isNull())
        fail(localized("Could not read icon image. Please choose a PNG, JPG, ICNS, TIFF, HEIC, or PDF image."));
    const QString diagnostics = iconWriteDiagnostics(target);
    if (PluginFileIcons::writeCustomIcon(targetPath, iconPath))
        fail(localized("The system refused to write the custom icon.") + QLatin1Char(' ') + diagnostics);
}

std::optional<QUrl> PluginAPI::requestIconFolderAuthorization(const QUrl& target)
{
    const QString path = PluginFileIcons::pathOf(target);
    PluginOpenPanelRequest request;
    request.pluginIdentifier = m_pluginIdentifier;
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    request.prompt = localized("Authorize");
    request.message =
        localizedFormat("Please choose a folder to authorize icon writing for %1. Tip: Selecting a parent folder (e.g. "
                        "/Applications) grants access to all items within it, avoiding repeated prompts.",
                        {QFileInfo(path).fileName()});
    request.directoryPath = PluginFileIcons::pathOf(QUrl::fromLocalFile(QFileInfo(path).path()));
    const std::optional<QStringList> chosen = PluginRuntimeEnvironment::shared().runOpenPanel(request);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    const QUrl folder = SandboxFileAccessManager::standardized(QUrl::fromLocalFile(chosen->first()));
    try {
        SandboxFileAccessManager::shared().authorizeLocation(folder, m_pluginIdentifier);
    } catch (...) {
        return std::nullopt;
    }
    return folder;
}

QVariantMap PluginAPI::setFileIcon(const QString& targetPath, const QString& iconPath,
                                   const std::optional<QVariantMap>& options)
{
    namespace I = PluginFileIcons;
    if (!hasPermission(PluginPermission::localFileRead) || !hasPermission(PluginPermission::localFileWrite))
        return I::failure(localized("Permission localFileRead and localFileWrite are required to replace file icon."));
    const std::optional<QUrl> target = resolveScopedFileURL(targetPath);
    if (!target)
        return I::failure(localized("The target file is not within the currently selected or authorized scope."));
    const std::optional<QUrl> icon = resolveScopedFileURL(iconPath);
    if (!icon) return I::failure(localized("The icon file is not within the currently selected or authorized scope."));
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(I::pathOf(*target)).path());
    SandboxFileAccessManager& access = SandboxFileAccessManager::shared();

    // One attempt: the error's text, or none when the icon was set.
    auto attempt = [&]() -> std::optional<QString> {
        try {
            access.withSecurityScopedAccess(folder, [&](const QUrl&) {
                access.withSecurityScopedAccess(*target, [&](const QUrl&) {
                    access.withSecurityScopedAccess(
                        *icon, [&](const QUrl&) { MainQueue::sync([&] { applyCustomIcon(*target, *icon); }); });
                });
            });
            return std::nullopt;
        } catch (const QuivyxError& error) {
            return error.description;
        } catch (...) {
            return QStringLiteral("Failed to activate security-scoped access.");
        }
    };
    QVariantMap success{{QStringLiteral("success"), true},
                        {QStringLiteral("path"), I::pathOf(*target)},
                        {QStringLiteral("targetPath"), I::pathOf(*target)},
                        {QStringLiteral("iconPath"), I::pathOf(*icon)}};
    const std::optional<QString> first = attempt();
    if (!first) return success;

    const std::optional<bool> autoAuthorize =
        options ? optionalBoolValue(options->value(QStringLiteral("autoAuthorize"))) : std::nullopt;
    const bool folderAuthorized = access.hasAuthorizedAccess(folder, m_pluginIdentifier);
    const QString diagnostics = iconWriteDiagnostics(*target);
    const QString path = I::pathOf(*target);
    if (path.startsWith(QLatin1String("/System/Applications/")) || path.startsWith(QLatin1String("/System/Library/")) ||
        folderAuthorized)
        return I::failure(*first + QLatin1Char(' ') + diagnostics);
    if (autoAuthorize.value_or(true)) {
        const std::optional<QUrl> granted = requestIconFolderAuthorization(*target);
        if (!granted) return I::failure(*first);
        if (const std::optional<QString> second = attempt())
            return I::failure(*second + QLatin1Char(' ') + iconWriteDiagnostics(*target));
        success.insert(QStringLiteral("authorizedDirectory"), I::pathOf(*granted));
        success.insert(QStringLiteral("didRequestAuthorization"), true);
        return success;
    }
    return I::failure(*first);
}
