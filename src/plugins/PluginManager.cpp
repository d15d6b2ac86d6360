#include "plugins/PluginManager.h"

#include "foundation/SystemLog.h"

#include "foundation/AppGroupContainer.h"
#include "foundation/Json.h"
#include "foundation/Localization.h"
#include "foundation/Paths.h"
#include "foundation/Queues.h"
#include "foundation/QuivyxError.h"
#include "foundation/Scheduler.h"
#include "foundation/SystemLog.h"
#include "foundation/UserDefaults.h"
#include "access/PrivateTemporaryFolder.h"
#include "plugins/PluginConfigurationManager.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginPackageUnpacker.h"
#include "plugins/format/ZipReader.h"
#include "platform/Platform.h"
#include "platform/UserNotifications.h"
#include "settings/PreferencesManager.h"

#include <QDir>
#include <QJsonDocument>
#include <QVariantList>

#include <mutex>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace PluginManagerLoading {

// Unicode scalar order of the composed forms: "B.quivyxx" before "a.quivyxx".
bool fileNamePrecedes(const QString& a, const QString& b)
{
    const auto ua = a.normalized(QString::NormalizationForm_C).toUcs4();
    const auto ub = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

void storeChecksum(const QString& fileName, const QString& checksum)
{
    sharedDefaults().update(PluginManager::checksumKey, [&](const QVariant& current) {
        QVariantMap map = current.typeId() == QMetaType::QVariantMap ? current.toMap() : QVariantMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (it.value().typeId() != QMetaType::QString) return QVariant(QVariantMap{{fileName, checksum}});
        map.insert(fileName, checksum);
        return QVariant(map);
    });
}

std::optional<QString> storedChecksum(const QString& fileName)
{
    const QVariant value = sharedDefaults().object(PluginManager::checksumKey);
    if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariant entry = value.toMap().value(fileName);
    if (entry.typeId() != QMetaType::QString) return std::nullopt;
    return entry.toString();
}

PluginPtr loadPackage(const QString& packagePath, const QString& unpackedRoot, QSet<QString>& accepted)
{
    const QString fileName = QFileInfo(packagePath).fileName();
    const std::optional<QString> checksum = PluginPackageUnpacker::fileChecksum(packagePath);
    if (!checksum) return nullptr;
    const std::optional<QString> stored = storedChecksum(fileName);
    std::shared_ptr<ZipReader> reader;
    PluginManifest manifest;
    try {
        reader = std::make_shared<ZipReader>(QUrl::fromLocalFile(packagePath));
        const std::optional<ZipReader::Entry> entry = PluginManager::findManifestEntry(*reader);
        if (!entry) return nullptr;
        manifest =
            PluginManifest::fromJsonData(reader->extractData(*entry, QuivyxSourceLimits::standard.maximumEntryBytes));
    } catch (const std::exception&) {
        return nullptr;
    }
    if (accepted.contains(manifest.identifier) || !PluginManifest::isLoadableIdentifier(manifest.identifier))
        return nullptr;
    // Installed before identifiers were narrowed: kept, since its stored data is keyed by it.
    if (!PluginManifest::isSafeIdentifier(manifest.identifier)) {
        static std::mutex warnedLock;
        static QSet<QString> warned;
        std::lock_guard guard(warnedLock);
        if (!warned.contains(manifest.identifier)) {
            warned.insert(manifest.identifier);
            systemLog(QStringLiteral("Warning: plugin %1 (%2) has an identifier new plugins may no longer use; it "
                                     "keeps loading, but an update must use letters, digits, \".\", \"-\" and \"_\" only.")
                          .arg(QString::fromLatin1(QJsonDocument::fromVariant(QVariantList{manifest.identifier})
                                                       .toJson(QJsonDocument::Compact)),
                               fileName));
            // Shown too, once per identifier and process: the user is the one to ask for an update.
            UserNotificationRequest request;
            request.identifier = QStringLiteral("quivyx.plugin.identifier.") + manifest.identifier;
            request.title = localized("Plugin identifier");
            request.body = localizedFormat("The plugin “%1” has an identifier that new plugins may no longer use. It "
                                           "keeps working; an update must use letters, digits, “.”, “-” and “_” only.",
                                           {manifest.identifier});
            MainQueue::async([request] {
                if (UserNotifications* notifications = Platform::current().notifications) notifications->add(request);
            });
        }
    }
    const QString unpacked = unpackedRoot + QLatin1Char('/') + manifest.identifier;
    if (!(stored == checksum && PluginPackageUnpacker::isCurrent(unpacked, *checksum))) {
        if (!PluginPackageUnpacker::unpack(*reader, unpacked, *checksum)) return nullptr;
        storeChecksum(fileName, *checksum);
    }
    auto plugin = std::make_shared<Plugin>();
    plugin->manifest = std::move(manifest);
    plugin->packageURL = QUrl::fromLocalFile(packagePath);
    plugin->unpackedURL = QUrl::fromLocalFile(unpacked + QLatin1Char('/'));
    plugin->packageChecksum = *checksum;
    plugin->readPackageEntry = [reader](const QString& path) -> std::optional<QByteArray> {
        const auto it = reader->entries().constFind(path);
        if (it == reader->entries().constEnd()) return std::nullopt;
        try {
            return reader->extractData(*it, QuivyxSourceLimits::standard.maximumEntryBytes);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    plugin->directOpenActionIdentifier = plugin->computeDirectOpenActionIdentifier();
    accepted.insert(plugin->manifest.identifier);
    return plugin;
}

}  // namespace PluginManagerLoading

std::optional<ZipReader::Entry> PluginManager::findManifestEntry(const ZipReader& reader)
{
    const auto& entries = reader.entries();
    if (const auto it = entries.constFind(QStringLiteral("manifest.json")); it != entries.constEnd()) return *it;
    QStringList nested;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        if (it.key().endsWith(QLatin1String("/manifest.json"))) nested.append(it.key());
    if (nested.isEmpty()) return std::nullopt;
    std::sort(nested.begin(), nested.end());
    return entries.value(nested.first());
}

PluginManager& PluginManager::shared()
{
    static PluginManager* instance = [] {
        auto* manager = new PluginManager();
        // The settings store names a plug-in's secrets by the installed manifest's texts.
        PreferencesManager::setPluginLabelResolver(
            [manager](const QString& itemKey, const QString& pluginIdentifier) -> std::optional<PluginSecretLabels> {
                const PluginPtr plugin = manager->plugin(pluginIdentifier);
                if (!plugin) return std::nullopt;
                PluginSecretLabels labels;
                labels.pluginName = plugin->manifest.name.localizedValue();
                for (const PluginConfigurationItem& item :
                     plugin->manifest.configuration.value_or(QList<PluginConfigurationItem>{}))
                    if (item.key == itemKey) labels.itemLabel = item.label.localizedValue();
                return labels;
            });
        manager->setConfigurationCheck([](PluginPtr plugin) {
            MainQueue::async([plugin] { PluginConfigurationManager::shared().checkConfiguration(*plugin); });
        });
        return manager;
    }();
    return *instance;
}

PluginManager::PluginManager() : m_loadQueue(std::make_unique<SerialQueue>(QStringLiteral("com.quivyx.plugin.loading")))
{
    m_sortOrderObservation = NotificationObservation(
        NotificationCenter::defaultCenter(),
        NotificationCenter::defaultCenter().addObserver(pluginSortOrderDidChange,
                                                        [this](const Notification&) { applySortOrderAndNotify(); }));
}

PluginManager::~PluginManager()
{
    m_loadQueue.reset();
    std::lock_guard guard(m_hostsLock);
    for (const auto& host : std::as_const(m_hosts)) host->shutdown();
}

PluginList PluginManager::plugins() const
{
    std::lock_guard guard(m_pluginsLock);
    return m_plugins;
}

PluginPtr PluginManager::plugin(const QString& identifier) const
{
    for (const PluginPtr& plugin : plugins())
        if (plugin->manifest.identifier == identifier) return plugin;
    return nullptr;
}

void PluginManager::setPlugins(PluginList plugins)
{
    std::lock_guard guard(m_pluginsLock);
    m_plugins = std::move(plugins);
}

void PluginManager::setConfigurationCheck(std::function<void(PluginPtr)> check)
{
    m_configurationCheck = std::move(check);
}

std::optional<QString> PluginManager::unpackedRootFolder()
{
    return PrivateTemporaryFolder::folderIn(QuivyxPaths::cacheHome() + QStringLiteral("/tmp"), unpackedFolderName);
}

PluginList PluginManager::loadAll(const std::function<void(PluginPtr)>& configurationCheck)
{
    const QString folder = sharedPluginsDirectoryURL().toLocalFile();
    QDir().mkpath(folder);
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& name) {
                                   return name.startsWith(QLatin1Char('.')) || QFileInfo(name).suffix() != "quivyxx";
                               }),
                names.end());
    std::stable_sort(names.begin(), names.end(), PluginManagerLoading::fileNamePrecedes);
    PluginList loaded;
    const std::optional<QString> unpackedRoot = unpackedRootFolder();
    if (!unpackedRoot) return loaded;
    QSet<QString> accepted;
    for (const QString& name : std::as_const(names)) {
        PluginPtr plugin = PluginManagerLoading::loadPackage(QDir(folder).filePath(name), *unpackedRoot, accepted);
        if (!plugin) continue;
        loaded.append(plugin);
        if (configurationCheck) configurationCheck(plugin);
    }
    return loaded;
}

void PluginManager::loadPlugins(std::function<void(const PluginList&)> completion)
{
    const std::weak_ptr<int> alive = m_lifetime;
    const auto check = m_configurationCheck;
    m_loadQueue->async([this, alive, check, completion = std::move(completion)] {
        PluginList loaded = loadAll(check);
        MainQueue::async([this, alive, loaded = std::move(loaded), completion] {
            if (alive.lock()) finishLoad(loaded, completion);
        });
    });
}

void PluginManager::finishLoad(PluginList loaded, const std::function<void(const PluginList&)>& completion)
{
    QHash<QString, std::shared_ptr<PluginHost>> retired;
    {
        std::lock_guard guard(m_hostsLock);
        retired.swap(m_hosts);
    }
    setPlugins(loaded);

    QStringList order = readOrderFile();
    QSet<QString> installed;
    for (const PluginPtr& plugin : std::as_const(loaded)) installed.insert(plugin->manifest.identifier);
    order.removeIf([&installed](const QString& identifier) { return !installed.contains(identifier); });
    for (const PluginPtr& plugin : std::as_const(loaded))
        if (!order.contains(plugin->manifest.identifier)) order.append(plugin->manifest.identifier);
    if (!order.isEmpty()) PreferencesManager::savePluginOrder(order, false);
    const QStringList saved = readOrderFile();
    if (!saved.isEmpty()) setPlugins(sortedByOrder(plugins(), saved));

    NotificationCenter::defaultCenter().post(pluginsDidChange);
    if (completion) completion(plugins());
    for (const auto& host : std::as_const(retired)) host->shutdown();
}

QStringList PluginManager::readOrderFile()
{
    QFile file(sharedPluginOrderFileURL().toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    const std::optional<Json> json = JsonCoding::parse(file.readAll());
    if (!json || !json->is_array()) return {};
    QStringList order;
    for (const Json& element : *json) {
        if (!element.is_string()) return {};
        order.append(QString::fromStdString(element.get<std::string>()));
    }
    return order;
}

PluginList PluginManager::sortedByOrder(const PluginList& plugins, const QStringList& order)
{
    PluginList sorted = plugins;
    const auto rank = [&order](const PluginPtr& plugin) {
        const qsizetype index = order.indexOf(plugin->manifest.identifier);
        return index < 0 ? order.size() : index;
    };
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&rank](const PluginPtr& a, const PluginPtr& b) { return rank(a) < rank(b); });
    return sorted;
}

void PluginManager::applySortOrderAndNotify()
{
    const QStringList order = readOrderFile();
    if (!order.isEmpty()) setPlugins(sortedByOrder(plugins(), order));
    NotificationCenter::defaultCenter().post(pluginsDidChange);
}

std::shared_ptr<PluginHost> PluginManager::existingHost(const QString& identifier) const
{
    std::lock_guard guard(m_hostsLock);
    return m_hosts.value(identifier);
}

std::shared_ptr<PluginHost> PluginManager::host(const QString& identifier)
{
    if (auto existing = existingHost(identifier)) return existing;
    const PluginPtr owner = plugin(identifier);
    if (!owner) return nullptr;
    const bool hasScript = std::any_of(owner->manifest.actions.begin(), owner->manifest.actions.end(),
                                       [](const PluginAction& action) { return action.script.has_value(); });
    if (!hasScript) return nullptr;
    std::shared_ptr<PluginHost> made = PluginHostFactory::make(owner);
    if (!made) return nullptr;
    made->prepareRuntime();
    std::shared_ptr<PluginHost> winner;
    {
        std::lock_guard guard(m_hostsLock);
        winner = m_hosts.value(identifier);
        if (!winner) m_hosts.insert(identifier, made);
    }
    if (winner) {
        made->shutdown();
        return winner;
    }
    return made;
}

void PluginManager::scheduleIdleHostRelease(const QString& identifier, double delay)
{
    const std::weak_ptr<int> alive = m_lifetime;
    Scheduler::shared().after(fromSeconds(delay), [this, alive, identifier] {
        if (alive.lock()) releasePluginHostIfIdle(identifier);
    });
}

void PluginManager::releasePluginHostIfIdle(const QString& identifier)
{
    const std::shared_ptr<PluginHost> candidate = existingHost(identifier);
    if (!candidate) return;
    // Asked without the registry lock: a running script may need the registry itself.
    const bool busy = candidate->hasOpenInterface() || candidate->hasRunningInvocations() ||
                      PluginAPIActivity::hasActiveFetchStream(identifier) ||
                      PluginAPIActivity::hasPendingAsyncOperations(identifier) ||
                      PluginAPIActivity::hasNativeInteractiveSessions(identifier);
    if (busy) return;
    {
        std::lock_guard guard(m_hostsLock);
        // A reload may have replaced it meanwhile; only the host that was tested goes.
        if (m_hosts.value(identifier) != candidate) return;
        m_hosts.remove(identifier);
    }
    candidate->shutdown();
}

void PluginManager::removePlugin(const Plugin& plugin)
{
    const QString packagePath = plugin.packageURL.toLocalFile();
    if (QFileInfo::exists(packagePath) || QFileInfo(packagePath).isSymLink()) {
        QFile package(packagePath);
        if (!package.remove())
            throw QuivyxError(QStringLiteral("NSCocoaErrorDomain"), 513,
                              QStringLiteral("“%1” couldn’t be removed. %2")
                                  .arg(QFileInfo(packagePath).fileName(), package.errorString()));
        const QString fileName = QFileInfo(packagePath).fileName();
        sharedDefaults().update(checksumKey, [&fileName](const QVariant& current) {
            if (current.typeId() != QMetaType::QVariantMap || !current.toMap().contains(fileName)) return current;
            QVariantMap map = current.toMap();
            map.remove(fileName);
            return QVariant(map);
        });
        PreferencesManager::shared().removePluginConfiguration(plugin.manifest.identifier);
        PreferencesManager::shared().purgePluginPreferences(plugin.manifest.identifier, plugin.actionIdentifiers());
        const QString unpacked = plugin.unpackedURL.toLocalFile();
        if (!unpacked.isEmpty()) QDir(unpacked).removeRecursively();
    }
    loadPlugins();
}
