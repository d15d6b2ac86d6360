#include "plugins/runtime/PluginAPI.h"

#include <QDir>
#include <QFileInfo>

#include "files/SandboxFileAccessManager.h"
#include "foundation/Localization.h"
#include "foundation/Text.h"
#include "foundation/UniformTypes.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"

namespace {

// Applications are desktop entries, installed here system-wide.
const QString kPluginPickersApplicationsFolder = QStringLiteral("/usr/share/applications");

QString pluginPickersStandardizedPath(const QString& path)
{
    return SandboxFileAccessManager::standardized(QUrl::fromLocalFile(path)).toLocalFile();
}

std::optional<QString> pluginPickersKind(const std::optional<QVariantMap>& options)
{
    if (!options) return std::nullopt;
    const std::optional<QString> kind = trimmedNonEmptyString(options->value(QStringLiteral("kind")));
    if (!kind) return std::nullopt;
    return kind->toLower();
}

bool pluginPickersIsApplicationKind(const std::optional<QString>& kind)
{
    return kind && (*kind == QLatin1String("app") || *kind == QLatin1String("application"));
}

// Grants each chosen path for the plug-in in order; the standardized paths that were granted.
QStringList pluginPickersGrant(const QStringList& chosen, const QString& pluginIdentifier, bool stopAtFirst)
{
    QStringList granted;
    for (const QString& path : chosen) {
        const QString standardized = pluginPickersStandardizedPath(path);
        try {
            SandboxFileAccessManager::shared().authorizeLocation(QUrl::fromLocalFile(standardized), pluginIdentifier);
        } catch (...) {
            continue;  // a grant that fails is skipped; the others still count
        }
        granted << standardized;
        if (stopAtFirst) break;
    }
    return granted;
}

}  // namespace

std::optional<bool> PluginAPI::optionalBoolValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return value.toDouble() != 0;
    default: return std::nullopt;  // text is not read as a Boolean
    }
}

QStringList PluginAPI::stringListValue(const QVariant& value)
{
    QStringList texts;
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList) return texts;
    for (const QVariant& element : value.toList())
        if (element.typeId() == QMetaType::QString) texts << element.toString();
    return texts;
}

std::optional<QUrl> PluginAPI::pickerInitialDirectory(const QVariantMap& options)
{
    for (const char* key : {"directoryPath", "initialDirectory", "directory"}) {
        const std::optional<QString> text = trimmedNonEmptyString(options.value(QLatin1String(key)));
        if (!text) continue;
        QString path = *text;
        if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) path = QDir::homePath() + path.mid(1);
        return QUrl::fromLocalFile(pluginPickersStandardizedPath(path));
    }
    return std::nullopt;
}

std::optional<QStringList> PluginAPI::pickerContentTypes(const std::optional<QVariantMap>& options)
{
    if (!options) return std::nullopt;
    QStringList types;
    auto add = [&types](const std::optional<QString>& type) {
        if (type && !types.contains(*type)) types << *type;
    };
    const std::optional<QString> kind = pluginPickersKind(options);
    if (pluginPickersIsApplicationKind(kind)) {
        add(QStringLiteral("com.apple.application"));
    } else if (kind && (*kind == QLatin1String("icon") || *kind == QLatin1String("image"))) {
        add(UniformTypes::image);
        add(UniformTypes::typeForFilenameExtension(QStringLiteral("icns")));
        add(UniformTypes::typeForFilenameExtension(QStringLiteral("pdf")));
    }
    for (const QString& text : stringListValue(options->value(QStringLiteral("allowedExtensions")))) {
        QString extension = text.trimmed();
        while (extension.startsWith(QLatin1Char('.')) || extension.endsWith(QLatin1Char('.')))
            extension = (extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension.chopped(1)).trimmed();
        if (extension.isEmpty()) continue;
        add(UniformTypes::typeForFilenameExtension(extension.toLower()));
    }
    if (types.isEmpty()) return std::nullopt;
    return types;
}

std::optional<QString> PluginAPI::pickLocalFile(const std::optional<QVariantMap>& options)
{
    if (!hasPermission(PluginPermission::localFileRead) && !hasPermission(PluginPermission::localFileWrite))
        return std::nullopt;
    const QVariantMap values = options.value_or(QVariantMap());
    const std::optional<QString> kind = pluginPickersKind(options);
    const bool applications = pluginPickersIsApplicationKind(kind);
    PluginOpenPanelRequest request;
    request.pluginIdentifier = m_pluginIdentifier;
    request.canChooseDirectories =
        !applications && optionalBoolValue(values.value(QStringLiteral("canChooseDirectories"))).value_or(false);
    request.activatesApplication = true;
    request.prompt = trimmedNonEmptyString(values.value(QStringLiteral("prompt"))).value_or(localized("Choose File"));
    request.message = trimmedNonEmptyString(values.value(QStringLiteral("message")))
                          .value_or(localized("Choose a file this plugin can access."));
    if (const std::optional<QUrl> start = pickerInitialDirectory(values))
        request.directoryPath = start->toLocalFile();
    else if (applications)
        request.directoryPath = kPluginPickersApplicationsFolder;
    request.allowedContentTypes = pickerContentTypes(options).value_or(QStringList());
    const std::optional<QStringList> chosen = PluginRuntimeEnvironment::shared().runOpenPanel(request);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    const QStringList granted = pluginPickersGrant({chosen->first()}, m_pluginIdentifier, true);
    if (granted.isEmpty()) return std::nullopt;
    return granted.first();
}

std::optional<QString> PluginAPI::pickLocalDirectory()
{
    if (!hasPermission(PluginPermission::localFileWrite)) return std::nullopt;
    PluginOpenPanelRequest request;
    request.pluginIdentifier = m_pluginIdentifier;
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    request.canCreateDirectories = true;
    request.prompt = localized("Choose Folder");
    request.message = localized("Choose a folder this plugin can write into.");
    const std::optional<QStringList> chosen = PluginRuntimeEnvironment::shared().runOpenPanel(request);
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    const QStringList granted = pluginPickersGrant({chosen->first()}, m_pluginIdentifier, true);
    if (granted.isEmpty()) return std::nullopt;
    return granted.first();
}

QUrl PluginAPI::suggestedAuthorizationDirectory(const QUrl& requested)
{
    const QString target = pluginPickersStandardizedPath(requested.toLocalFile());
    const QString home = pluginPickersStandardizedPath(QDir::homePath());
    if (target == home || target.startsWith(home + QLatin1Char('/'))) return QUrl::fromLocalFile(home);
    if (QFileInfo(target).isDir()) return QUrl::fromLocalFile(target);
    const QString parent = pluginPickersStandardizedPath(QFileInfo(target).path());
    const QString probe = parent + QLatin1Char('/');
    if (probe.contains(QLatin1String("/TemporaryItems/")) || probe.contains(QLatin1String("/HardLinkURLTemp/")) ||
        probe.contains(QLatin1String("/tmp/")))
        return QUrl::fromLocalFile(home);
    return QUrl::fromLocalFile(parent);
}

std::optional<QString> PluginAPI::requestDirectoryAuthorization(const QString& path)
{
    if (!hasPermission(PluginPermission::localFileWrite)) return std::nullopt;
    const std::optional<QUrl> url = resolveLocalFileURL(path);
    if (!url) return std::nullopt;
    const QUrl standardized = SandboxFileAccessManager::standardized(*url);
    if (const auto existing =
            SandboxFileAccessManager::shared().resolveAuthorizedLocation(standardized, m_pluginIdentifier))
        return existing->displayPath;
    PluginOpenPanelRequest request;
    request.pluginIdentifier = m_pluginIdentifier;
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    request.allowsMultipleSelection = true;
    request.prompt = localized("Authorize");
    request.message = localized(
        "Choose your user folder or a parent folder to avoid repeated prompts. The selected folder will cover files "
        "inside it for this extension.");
    request.directoryPath = suggestedAuthorizationDirectory(standardized).toLocalFile();
    const std::optional<QStringList> chosen = PluginRuntimeEnvironment::shared().runOpenPanel(request);
    if (!chosen) return std::nullopt;
    const QStringList granted = pluginPickersGrant(*chosen, m_pluginIdentifier, false);
    if (granted.isEmpty()) return std::nullopt;
    return granted.first();
}

bool PluginAPI::hasAuthorizedDirectoryAccess(const QString& path) const
{
    if (!hasPermission(PluginPermission::localFileWrite)) return false;
    const std::optional<QUrl> url = resolveLocalFileURL(path);
    if (!url) return false;
    return SandboxFileAccessManager::shared().hasAuthorizedAccess(*url, m_pluginIdentifier);
}
