#include "app/LegacySharedDataMigrator.h"

#include "foundation/AppGroupContainer.h"
#include "foundation/Json.h"
#include "foundation/Paths.h"
#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace LegacySharedDataMigrator {

namespace {
QVariant legacyMigrationVariant(const PropertyList& value)
{
    switch (value.type()) {
    case PropertyList::Type::boolean: return value.toBool();
    case PropertyList::Type::integer:
        if (const auto number = value.toInt64()) return *number;
        return double(*value.toUInt64());
    case PropertyList::Type::real: return value.toReal();
    case PropertyList::Type::string: return value.toString();
    case PropertyList::Type::data: return value.toData();
    case PropertyList::Type::date: return value.toDateTime();
    case PropertyList::Type::array: {
        QVariantList list;
        for (const PropertyList& element : value.toArray()) list << legacyMigrationVariant(element);
        return list;
    }
    case PropertyList::Type::dictionary: {
        QVariantMap map;
        for (const auto& entry : value.toDictionary()) map.insert(entry.key, legacyMigrationVariant(entry.value));
        return map;
    }
    }
    return {};
}

QVariantMap legacyMigrationPropertyListFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const std::optional<PropertyList> plist = PropertyList::read(file.readAll());
    if (!plist || !plist->isDictionary()) return {};
    return legacyMigrationVariant(*plist).toMap();
}

QString legacyMigrationStandardized(const QString& path)
{
    QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (clean.endsWith(QLatin1Char('/')) && clean.size() > 1) clean.chop(1);
    return clean;
}

void legacyMigrationMakeDirectory(const QString& path)
{
    if (!QDir().mkpath(path)) throw Failure("cannot create " + path.toStdString());
}

QByteArray legacyMigrationRead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Failure("cannot read " + path.toStdString());
    return file.readAll();
}

Json legacyMigrationParse(const QString& path)
{
    const QByteArray data = legacyMigrationRead(path);
    try {
        return Json::parse(data.constData(), data.constData() + data.size());
    } catch (const Json::exception&) {
        throw Failure("not JSON: " + path.toStdString());
    }
}

void legacyMigrationWrite(const QString& path, const Json& value)
{
    QSaveFile file(path);
    const std::string text = value.dump(2);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !file.commit())
        throw Failure("cannot write " + path.toStdString());
}

// A file, or a folder with everything in it.
void legacyMigrationCopy(const QString& from, const QString& to)
{
    const QFileInfo info(from);
    if (!info.isDir()) {
        if (!QFile::copy(from, to)) throw Failure("cannot copy " + from.toStdString());
        return;
    }
    legacyMigrationMakeDirectory(to);
    const QDir dir(from);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        legacyMigrationCopy(entry.filePath(), to + QLatin1Char('/') + entry.fileName());
}

std::optional<QStringList> legacyMigrationStringList(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList) return std::nullopt;
    QStringList strings;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QString) return std::nullopt;
        strings << element.toString();
    }
    return strings;
}
}  // namespace

QString markerKey(const QString& bundleIdentifier)
{
    return QStringLiteral("QuivyxLegacySharedDataMigration.v%1.%2").arg(migrationVersion).arg(bundleIdentifier);
}

const QStringList& defaultPinnedPreferenceMenuItems()
{
    static const QStringList items{QStringLiteral("com.Quivyx.actions.translate"),
                                   QStringLiteral("com.Quivyx.preferences.menuItem.builtInTextActions"),
                                   QStringLiteral("com.Quivyx.preferences.menuItem.pluginStore")};
    return items;
}

bool isExcludedPreferenceKey(const QString& key)
{
    return key == QLatin1String("sandboxAuthorizedLocations") ||
           key.contains(QLatin1String("clipboardHistory"), Qt::CaseInsensitive);
}

QList<Source> legacySources(const QString& bundleIdentifier, const QString& home)
{
    QList<Source> sources;
    // Ours: the data folder's "Quivyx" and the standard defaults' stored values.
    const QString dataLocation = QuivyxPaths::xdgBaseFolder("XDG_DATA_HOME", ".local/share");
    if (!dataLocation.isEmpty()) {
        Source own;
        own.identifier = bundleIdentifier;
        own.applicationSupportDirectory = dataLocation + QStringLiteral("/Quivyx");
        UserDefaults& standard = UserDefaults::standard();
        for (const QString& key : standard.keys()) own.preferences.insert(key, standard.object(key));
        sources << own;
    }
    // The sandboxed edition's per-application folder.
    const QString container = home + QStringLiteral("/.var/app/cn.corvane.quivyx");
    Source sandboxed;
    sandboxed.identifier = QStringLiteral("cn.corvane.quivyx");
    sandboxed.applicationSupportDirectory = container + QStringLiteral("/data/Quivyx");
    sandboxed.preferences =
        legacyMigrationPropertyListFile(container + QStringLiteral("/config/cn.corvane.quivyx.plist"));
    sources << sandboxed;
    return sources;
}

void migrateIfNeeded()
{
    // Previews share the real folders with a running instance; they never migrate.
    if (qEnvironmentVariable("QUIVYX_PREVIEW") == QLatin1String("1")) return;
    const QString bundleIdentifier = QCoreApplication::applicationName();
    if (bundleIdentifier.isEmpty()) return;
    try {
        migrate(legacySources(bundleIdentifier, QDir::homePath()), sharedApplicationSupportDirectoryURL().toLocalFile(),
                sharedDefaults(), markerKey(bundleIdentifier));
    } catch (const Failure&) {
        // Tried again at the next launch.
    }
}

void migrate(const QList<Source>& sources, const QString& destinationDirectory, UserDefaults& defaults,
             const QString& markerKey)
{
    if (defaults.hasStoredValue(markerKey) && defaults.boolForKey(markerKey)) return;
    legacyMigrationMakeDirectory(destinationDirectory);
    const QDir destination(destinationDirectory);
    // Taken once, before anything is written: registered defaults do not count.
    const QStringList storedKeys = defaults.keys();
    QSet<QString> stored(storedKeys.begin(), storedKeys.end());

    if (const auto candidate = legacyPinnedListCandidate(sources)) repairDefaultPinnedList(*candidate, defaults);

    for (const Source& source : sources) {
        if (legacyMigrationStandardized(source.applicationSupportDirectory) ==
            legacyMigrationStandardized(destinationDirectory))
            continue;
        const QDir folder(source.applicationSupportDirectory);
        copyPluginPackages(folder.filePath(QStringLiteral("Plugins")), destination.filePath(QStringLiteral("Plugins")));
        for (const QString& name :
             {QStringLiteral("app_configs_local.json"), QStringLiteral("app_configs_subscription.json")})
            mergeJSONObjectFile(folder.filePath(name), destination.filePath(name));
        const QString global = QStringLiteral("app_configs_global.json");
        if (QFileInfo::exists(folder.filePath(global)) && !QFileInfo::exists(destination.filePath(global)))
            legacyMigrationCopy(folder.filePath(global), destination.filePath(global));
        mergeStringArrayFile(folder.filePath(QStringLiteral("plugin_order.json")),
                             destination.filePath(QStringLiteral("plugin_order.json")));
        for (auto it = source.preferences.cbegin(); it != source.preferences.cend(); ++it) {
            if (isExcludedPreferenceKey(it.key()) || stored.contains(it.key())) continue;
            defaults.set(it.key(), it.value());
            // An earlier source wins over a later one.
            stored.insert(it.key());
        }
    }
    defaults.set(markerKey, true);
}

std::optional<QStringList> legacyPinnedListCandidate(const QList<Source>& sources)
{
    QList<QStringList> lists;
    for (const Source& source : sources) {
        const auto it = source.preferences.constFind(QStringLiteral("pinnedPlugins"));
        if (it == source.preferences.cend()) continue;
        if (const auto strings = legacyMigrationStringList(*it)) lists << sanitizedPinnedList(*strings);
    }
    if (lists.isEmpty()) return std::nullopt;
    for (const QStringList& list : lists)
        if (list != defaultPinnedPreferenceMenuItems()) return list;
    return lists.first();
}

QStringList sanitizedPinnedList(const QStringList& list)
{
    QStringList kept;
    for (const QString& item : list)
        if (!item.isEmpty() && !kept.contains(item)) kept << item;
    return kept;
}

bool repairDefaultPinnedList(const QStringList& candidate, UserDefaults& defaults)
{
    const QVariant version = defaults.object(QStringLiteral("defaultPinnedPreferenceMenuItemsVersion"));
    bool isInteger = false;
    const qlonglong number = version.toLongLong(&isInteger);
    if (!version.isValid() || !isInteger || number != 3) return false;
    const auto current = legacyMigrationStringList(defaults.object(QStringLiteral("pinnedPlugins")));
    if (!current || *current != defaultPinnedPreferenceMenuItems()) return false;
    const QStringList sanitized = sanitizedPinnedList(candidate);
    if (sanitized == defaultPinnedPreferenceMenuItems()) return false;
    defaults.set(QStringLiteral("pinnedPlugins"), sanitized);
    return true;
}

int copyPluginPackages(const QString& sourceDirectory, const QString& destinationDirectory)
{
    if (!QFileInfo(sourceDirectory).isDir()) return 0;
    legacyMigrationMakeDirectory(destinationDirectory);
    const QDir source(sourceDirectory);
    if (!source.isReadable()) throw Failure("cannot list " + sourceDirectory.toStdString());
    int copied = 0;
    for (const QFileInfo& entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort)) {
        if (entry.suffix().compare(QLatin1String("quivyxx"), Qt::CaseInsensitive) != 0) continue;
        const QString target = QDir(destinationDirectory).filePath(entry.fileName());
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) continue;
        legacyMigrationCopy(entry.filePath(), target);
        ++copied;
    }
    return copied;
}

bool mergeJSONObjectFile(const QString& sourceFile, const QString& destinationFile)
{
    if (!QFileInfo::exists(sourceFile)) return false;
    if (!QFileInfo::exists(destinationFile)) {
        legacyMigrationCopy(sourceFile, destinationFile);
        return true;
    }
    const Json source = legacyMigrationParse(sourceFile);
    const Json destination = legacyMigrationParse(destinationFile);
    if (!source.is_object() || !destination.is_object()) return false;
    Json merged = source;
    for (auto it = destination.begin(); it != destination.end(); ++it) merged[it.key()] = it.value();
    if (merged.size() <= destination.size()) return false;
    legacyMigrationWrite(destinationFile, merged);
    return true;
}

bool mergeStringArrayFile(const QString& sourceFile, const QString& destinationFile)
{
    if (!QFileInfo::exists(sourceFile)) return false;
    auto strings = [](const Json& value) -> std::optional<QStringList> {
        if (!value.is_array()) return std::nullopt;
        QStringList list;
        for (const Json& element : value) {
            if (!element.is_string()) return std::nullopt;
            list << QString::fromStdString(element.get<std::string>());
        }
        return list;
    };
    const std::optional<QStringList> source = strings(legacyMigrationParse(sourceFile));
    if (!source) return false;
    QStringList destination;
    if (QFileInfo::exists(destinationFile)) {
        const std::optional<QStringList> existing = strings(legacyMigrationParse(destinationFile));
        if (!existing) return false;
        destination = *existing;
    }
    QStringList result = destination;
    for (const QString& item : *source)
        if (!result.contains(item)) result << item;
    if (result == destination) return false;
    legacyMigrationWrite(destinationFile, Json(result));
    return true;
}

}  // namespace LegacySharedDataMigrator
