#include "plugins/runtime/PluginAPI.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "files/SandboxFileAccessManager.h"
#include "foundation/UniformTypes.h"

namespace {

// The path with every link resolved; for an item that does not exist, its folder's real path and
// its own name.
QString pluginFilesRealPath(const QString& standardizedPath)
{
    const QFileInfo info(standardizedPath);
    if (info.exists() || info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty()) return canonical;
    }
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    if (folder.isEmpty()) return standardizedPath;
    return folder == QLatin1String("/") ? QLatin1Char('/') + info.fileName()
                                        : folder + QLatin1Char('/') + info.fileName();
}

std::optional<QVariantMap> pluginFilesMetadata(const QUrl& url)
{
    const QString path = QDir::cleanPath(url.toLocalFile());
    const QFileInfo info(path);
    if (!info.exists()) return std::nullopt;
    auto seconds = [](const QDateTime& date) -> QVariant {
        if (!date.isValid()) return QVariant::fromValue(nullptr);
        return double(date.toMSecsSinceEpoch()) / 1000.0;
    };
    const std::optional<QString> contentType = UniformTypes::contentTypeForFile(path);
    const std::optional<QString> mimeType = UniformTypes::mimeTypeForFile(path);
    auto textOrNull = [](const std::optional<QString>& text) -> QVariant {
        return text ? QVariant(*text) : QVariant::fromValue(nullptr);
    };
    return QVariantMap{
        {QStringLiteral("path"), path},
        {QStringLiteral("fileURL"), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)},
        {QStringLiteral("fileName"), info.fileName()},
        {QStringLiteral("fileExtension"), info.suffix().toLower()},
        {QStringLiteral("isDirectory"), info.isDir()},
        {QStringLiteral("size"), info.isDir() ? qint64(0) : info.size()},
        {QStringLiteral("createdAt"), seconds(info.birthTime())},
        {QStringLiteral("modifiedAt"), seconds(info.lastModified())},
        {QStringLiteral("contentType"), textOrNull(contentType)},
        {QStringLiteral("mimeType"), textOrNull(mimeType)},
    };
}

}  // namespace

std::optional<QUrl> PluginAPI::resolveLocalFileURL(const QString& path)
{
    QString text = path.trimmed();
    if (text.isEmpty()) return std::nullopt;
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        text = QDir::homePath() + text.mid(1);
    else if (text.startsWith(QLatin1Char('~')))
        return std::nullopt;  // another user's home folder is never in scope
    return QUrl::fromLocalFile(QDir::cleanPath(QDir::current().absoluteFilePath(text)));
}

QSet<QString> PluginAPI::selectedFilePaths() const
{
    QSet<QString> paths;
    if (!m_actionContext) return paths;
    for (const SelectedFileContext& file : m_actionContext->selectedFileContexts())
        paths.insert(pluginFilesRealPath(file.path));
    return paths;
}

QSet<QString> PluginAPI::selectionScopeFolders() const
{
    QSet<QString> folders;
    if (!m_actionContext) return folders;
    for (const SelectedFileContext& file : m_actionContext->selectedFileContexts()) {
        const QString real = pluginFilesRealPath(file.path);
        folders.insert(QFileInfo(real).isDir() ? real : QFileInfo(real).path());
    }
    return folders;
}

std::optional<QUrl> PluginAPI::resolveAccessibleFileURL(const QString& path) const
{
    const std::optional<QUrl> url = resolveLocalFileURL(path);
    if (!url) return std::nullopt;
    const QString real = pluginFilesRealPath(url->toLocalFile());
    if (selectedFilePaths().contains(real) || isTransientAccessibleFilePath(real) ||
        SandboxFileAccessManager::shared().hasAuthorizedAccess(QUrl::fromLocalFile(real), m_pluginIdentifier))
        return QUrl::fromLocalFile(real);
    return std::nullopt;
}

bool PluginAPI::isWithinFileScope(const QUrl& url) const
{
    const QString real = pluginFilesRealPath(QDir::cleanPath(url.toLocalFile()));
    if (selectedFilePaths().contains(real) || isTransientAccessibleFilePath(real) ||
        SandboxFileAccessManager::shared().hasAuthorizedAccess(QUrl::fromLocalFile(real), m_pluginIdentifier))
        return true;
    for (const QString& folder : selectionScopeFolders()) {
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        if (real == folder || real.startsWith(prefix)) return true;
    }
    return false;
}

std::optional<QUrl> PluginAPI::resolveScopedFileURL(const QString& path) const
{
    const std::optional<QUrl> url = resolveLocalFileURL(path);
    if (!url || !isWithinFileScope(*url)) return std::nullopt;
    return QUrl::fromLocalFile(pluginFilesRealPath(url->toLocalFile()));
}

std::optional<QByteArray> PluginAPI::readAccessibleFileData(const QString& path) const
{
    const std::optional<QUrl> url = resolveAccessibleFileURL(path);
    if (!url) return std::nullopt;
    try {
        return SandboxFileAccessManager::shared().withSecurityScopedAccess(
            *url, [](const QUrl& standardized) -> std::optional<QByteArray> {
                QFile file(standardized.toLocalFile());
                if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
                // Read one byte past the limit: a file that grew meanwhile is refused all the same.
                const QByteArray bytes = file.read(maximumReadBytes + 1);
                if (bytes.size() > maximumReadBytes || file.error() != QFileDevice::NoError) return std::nullopt;
                return bytes;
            });
    } catch (...) {
        return std::nullopt;
    }
}

QVariantMap PluginAPI::getFileMetadata(const QString& path) const
{
    if (!hasPermission(PluginPermission::localFileRead)) return {};
    const std::optional<QUrl> url = resolveAccessibleFileURL(path);
    if (!url) return {};
    try {
        return SandboxFileAccessManager::shared()
            .withSecurityScopedAccess(*url, [](const QUrl& standardized) { return pluginFilesMetadata(standardized); })
            .value_or(QVariantMap());
    } catch (...) {
        return {};
    }
}

std::optional<QString> PluginAPI::readLocalFile(const QString& path) const
{
    if (!hasPermission(PluginPermission::localFileRead)) return std::nullopt;
    const std::optional<QByteArray> bytes = readAccessibleFileData(path);
    if (!bytes) return std::nullopt;
    return QString::fromLatin1(bytes->toBase64());
}

std::optional<QString> PluginAPI::readLocalTextFile(const QString& path) const
{
    if (!hasPermission(PluginPermission::localFileRead)) return std::nullopt;
    const std::optional<QByteArray> bytes = readAccessibleFileData(path);
    if (!bytes) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QVariantList PluginAPI::listDirectory(const QString& path) const
{
    if (!hasPermission(PluginPermission::localFileRead)) return {};
    const std::optional<QUrl> url = resolveScopedFileURL(path);
    if (!url || !QFileInfo(url->toLocalFile()).isDir()) return {};
    try {
        return SandboxFileAccessManager::shared().withSecurityScopedAccess(*url, [](const QUrl& standardized) {
            QVariantList records;
            const QDir folder(standardized.toLocalFile());
            const QStringList names =
                folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted);
            for (const QString& name : names) {
                if (name.startsWith(QLatin1Char('.'))) continue;  // hidden
                if (auto record = pluginFilesMetadata(QUrl::fromLocalFile(folder.filePath(name))))
                    records.append(*record);
            }
            return records;
        });
    } catch (...) {
        return {};
    }
}

static bool pluginFilesItemExists(const PluginAPI& api, const QString& path, bool wantFolder)
{
    if (!api.hasPermission(PluginPermission::localFileRead) && !api.hasPermission(PluginPermission::localFileWrite))
        return false;
    const std::optional<QUrl> url = api.resolveScopedFileURL(path);
    if (!url) return false;
    try {
        return SandboxFileAccessManager::shared().withSecurityScopedAccess(
            *url, [wantFolder](const QUrl& standardized) {
                const QFileInfo info(standardized.toLocalFile());
                return info.exists() && info.isDir() == wantFolder;
            });
    } catch (...) {
        return false;
    }
}

bool PluginAPI::fileExists(const QString& path) const
{
    return pluginFilesItemExists(*this, path, false);
}

bool PluginAPI::directoryExists(const QString& path) const
{
    return pluginFilesItemExists(*this, path, true);
}
