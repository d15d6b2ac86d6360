#include "plugins/PluginManager.h"

#include "foundation/AppGroupContainer.h"
#include "foundation/Json.h"
#include "foundation/Localization.h"
#include "foundation/QuivyxError.h"
#include "foundation/Scheduler.h"
#include "foundation/Uuid.h"
#include "plugins/format/DeterministicZipWriter.h"
#include "plugins/format/QuivyxSourceCodec.h"
#include "plugins/format/QuivyxSourceError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace PluginPackageEditing {

QuivyxError editError(int code, const char* description)
{
    return QuivyxError(QStringLiteral("PluginManager"), code, QString::fromLatin1(description));
}

// The package's files relative to the folder that holds its manifest; files outside it and
// unsafe paths are left behind.
struct Contents {
    QuivyxSourceFileMap files;
    bool hasManifest = false;
};

Contents readContents(const Plugin& plugin)
{
    const QuivyxSourceLimits& limits = QuivyxSourceLimits::standard;
    const ZipReader reader(plugin.packageURL);
    QString root;
    if (const auto manifest = PluginManager::findManifestEntry(reader)) {
        const QStringList parts = manifest->path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() >= 2) root = parts.first() + QLatin1Char('/');
    }
    Contents contents;
    qint64 total = 0;
    for (const ZipReader::Entry& entry : reader.entries()) {
        if (entry.path.endsWith(QLatin1Char('/')) || !entry.path.startsWith(root)) continue;
        const QString path = entry.path.mid(root.size());
        try {
            QuivyxSourceCodec::validatePath(path, limits.maximumPathBytes);
        } catch (const QuivyxSourceError&) {
            continue;
        }
        const QByteArray bytes =
            reader.extractData(entry, qMin(limits.maximumEntryBytes, limits.maximumTotalDecodedBytes - total));
        total += bytes.size();
        contents.files.insert(path, bytes);
    }
    contents.hasManifest = contents.files.contains(QStringLiteral("manifest.json"));
    return contents;
}

Json parseObject(const QByteArray& bytes, int notObjectCode)
{
    const Json json = JsonCoding::parseOrThrow(bytes);
    if (!json.is_object()) throw editError(notObjectCode, "Failed to parse manifest.json.");
    return json;
}

// A localized text gets the name in the current language (and in English when it has none);
// anything else becomes the plain name.
void setLocalizedText(Json& value, const QString& name)
{
    const std::string text = name.toStdString();
    const bool isStringMap =
        value.is_object() && std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_string(); });
    if (!isStringMap) {
        value = text;
        return;
    }
    value[PluginManager::currentLanguageCode().toStdString()] = text;
    if (!value.contains("en")) value["en"] = text;
}

void setFirstActionTitle(Json& manifest, const QString& name)
{
    auto it = manifest.find("actions");
    if (it == manifest.end() || !it->is_array() || it->empty()) return;
    if (!std::all_of(it->begin(), it->end(), [](const Json& a) { return a.is_object(); })) return;
    Json& first = (*it)[0];
    if (first.contains("title"))
        setLocalizedText(first["title"], name);
    else
        first["title"] = name.toStdString();
}

QByteArray manifestBytes(const Json& manifest)
{
    JsonCoding::Format format;
    format.pretty = true;
    format.sortedKeys = true;
    return JsonCoding::encode(manifest, format);
}

// Written beside the destination and renamed over it, so a failure never leaves half a package.
void writePackage(const QString& destination, const QuivyxSourceFileMap& files, int code, const char* description)
{
    QByteArray archive;
    try {
        archive = DeterministicZipWriter::makeArchive(files, QuivyxSourceLimits::standard);
    } catch (const QuivyxSourceError&) {
        throw editError(code, description);
    }
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly) || out.write(archive) != archive.size() || !out.commit())
        throw QuivyxError(localizedFormat("The file “%1” couldn’t be saved.", {QFileInfo(destination).fileName()}));
}

QByteArray readFile(const QUrl& url)
{
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        throw QuivyxError(localizedFormat("The file “%1” couldn’t be opened.", {QFileInfo(file).fileName()}));
    return file.readAll();
}

}  // namespace PluginPackageEditing

QString PluginManager::currentLanguageCode()
{
    const QString language = Localization::currentLanguage().section(QLatin1Char('-'), 0, 0);
    return language.isEmpty() ? QStringLiteral("en") : language;
}

std::optional<double> PluginManager::normalizedIconScale(std::optional<double> requested)
{
    if (!requested || !std::isfinite(*requested)) return std::nullopt;
    if (*requested <= 0.5) return 0.5;
    const double scale = std::round(std::min(*requested, 2.0) * 100.0) / 100.0;
    if (std::fabs(scale - 1.0) < 0.001) return std::nullopt;
    return scale;
}

QString PluginManager::clonePlugin(const Plugin& plugin, const QString& name)
{
    using namespace PluginPackageEditing;
    Contents contents = readContents(plugin);
    if (!contents.hasManifest) throw editError(-2, "manifest.json not found in the plugin package.");
    Json manifest = parseObject(contents.files.value(QStringLiteral("manifest.json")), -3);
    manifest["identifier"] =
        (plugin.manifest.identifier + QStringLiteral(".clone.") + Uuid::makeLower().left(8)).toStdString();
    manifest["name"] = name.toStdString();
    setFirstActionTitle(manifest, name);
    contents.files.insert(QStringLiteral("manifest.json"), manifestBytes(manifest));

    QString base = name;
    base.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_'));
    while (base.startsWith(QLatin1Char(' ')) || base.startsWith(QLatin1Char('\t'))) base.remove(0, 1);
    while (base.endsWith(QLatin1Char(' ')) || base.endsWith(QLatin1Char('\t'))) base.chop(1);
    const qint64 seconds = Scheduler::shared().now().toSecsSinceEpoch();
    const QString folder = sharedPluginsDirectoryURL().toLocalFile();
    QDir().mkpath(folder);
    const QString destination =
        QDir(folder).filePath(base + QLatin1Char('_') + QString::number(seconds) + QStringLiteral(".quivyxx"));
    writePackage(destination, contents.files, -4, "Failed to create zip archive for cloned plugin.");
    loadPlugins();
    return destination;
}

void PluginManager::updatePlugin(const Plugin& plugin, const QString& name, const PluginIconUpdate& icon,
                                 const PluginIconScaleRequest& scale)
{
    using namespace PluginPackageEditing;
    Contents contents = readContents(plugin);
    if (!contents.hasManifest) throw editError(-2, "manifest.json not found in the plugin package.");
    Json manifest = parseObject(contents.files.value(QStringLiteral("manifest.json")), -5);

    if (manifest.contains("name"))
        setLocalizedText(manifest["name"], name);
    else
        manifest["name"] = name.toStdString();
    setFirstActionTitle(manifest, name);

    const auto removeOldCustomIcon = [&] {
        const auto& installed = plugin.manifest;
        if (!installed.icon || installed.icon->startsWith(QLatin1String("data:"))) return;
        if (installed.iconType != PluginIconType::file && installed.iconType != PluginIconType::lottie) return;
        contents.files.remove(*installed.icon);  // only a path inside the package names an entry
    };
    const auto setIcon = [&](const QString& specification, const char* type) {
        manifest["icon"] = specification.toStdString();
        manifest["iconType"] = type;
    };
    const auto setStillFrame = [&](const std::optional<PluginLottieStillFrame>& frame) {
        if (frame)
            manifest["iconLottieStillFrame"] = frame->toJson();
        else
            manifest.erase("iconLottieStillFrame");
    };
    using K = PluginIconUpdate::Kind;
    switch (icon.kind) {
    case K::symbol:
    case K::text:
    case K::iconify:
    case K::data: {
        removeOldCustomIcon();
        const char* type = icon.kind == K::symbol    ? "sfSymbol"
                           : icon.kind == K::text    ? "text"
                           : icon.kind == K::iconify ? "iconify"
                                                     : "data";
        setIcon(icon.specification, type);
        manifest.erase("iconLottieStillFrame");
        break;
    }
    case K::imageFile: {
        const QByteArray bytes = readFile(icon.file);
        removeOldCustomIcon();
        const QString extension = QFileInfo(icon.file.toLocalFile()).suffix().toLower();
        const QString fileName =
            QStringLiteral("quivyx-custom-icon.") + (extension.isEmpty() ? QStringLiteral("png") : extension);
        contents.files.insert(fileName, bytes);
        setIcon(fileName, "file");
        manifest.erase("iconLottieStillFrame");
        break;
    }
    case K::lottieFile: {
        const QByteArray bytes = readFile(icon.file);
        JsonCoding::parseOrThrow(bytes);
        removeOldCustomIcon();
        contents.files.insert(QStringLiteral("quivyx-custom-icon-lottie.json"), bytes);
        setIcon(QStringLiteral("quivyx-custom-icon-lottie.json"), "lottie");
        setStillFrame(icon.stillFrame);
        break;
    }
    case K::lottieStillFrame:
        manifest["iconType"] = "lottie";
        setStillFrame(icon.stillFrame);
        break;
    case K::keep: break;
    }

    if (scale.kind != PluginIconScaleRequest::Kind::unchanged) {
        const std::optional<double> stored = normalizedIconScale(
            scale.kind == PluginIconScaleRequest::Kind::set ? std::optional<double>(scale.value) : std::nullopt);
        if (stored)
            manifest["iconScale"] = *stored;
        else
            manifest.erase("iconScale");
    }
    contents.files.insert(QStringLiteral("manifest.json"), manifestBytes(manifest));
    writePackage(plugin.packageURL.toLocalFile(), contents.files, -4, "Failed to create plugin archive.");
    loadPlugins();
}
