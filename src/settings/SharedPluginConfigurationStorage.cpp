#include "settings/SharedPluginConfigurationStorage.h"

#include "foundation/SystemLog.h"
#include "foundation/UserDefaults.h"
#include "settings/KeychainConfigurationValueStore.h"
#include "settings/UserDefaultsConfigurationValueStore.h"

namespace QuivyxCore {

namespace {
// A failure counts as no value.
std::optional<QString> readQuietly(ConfigurationValueStore& store, const QString& key)
{
    try {
        return store.value(key);
    } catch (const ConfigurationValueStoreError&) {
        return std::nullopt;
    }
}
}  // namespace

SharedPluginConfigurationStorage::SharedPluginConfigurationStorage(Store shared, Store secure,
                                                                   QList<Store> legacyRegular,
                                                                   QList<Store> legacySecure)
    : sharedStore(std::move(shared)),
      secureStore(std::move(secure)),
      legacyRegularStores(std::move(legacyRegular)),
      legacySecureStores(std::move(legacySecure))
{}

std::shared_ptr<SharedPluginConfigurationStorage> SharedPluginConfigurationStorage::makeDefault(
    UserDefaults& legacySuite)
{
    return std::make_shared<SharedPluginConfigurationStorage>(
        std::make_shared<UserDefaultsConfigurationValueStore>(
            UserDefaults::suite(QuivyxSharedConfiguration::appGroupIdentifier)),
        std::make_shared<KeychainConfigurationValueStore>(
            QStringLiteral("cn.corvane.quivyx.shared-plugin-configuration"),
            QuivyxSharedConfiguration::keychainAccessGroup),
        QList<Store>{std::make_shared<UserDefaultsConfigurationValueStore>(legacySuite)},
        QList<Store>{std::make_shared<KeychainConfigurationValueStore>(QStringLiteral("Quivyx"), std::nullopt)});
}

QString SharedPluginConfigurationStorage::currentKey(const QString& plugin, const QString& key)
{
    return QStringLiteral("plugin.") + plugin + QStringLiteral(".config.") + key;
}

QString SharedPluginConfigurationStorage::shortKey(const QString& plugin, const QString& key)
{
    return QStringLiteral("plugin.") + plugin + u'.' + key;
}

QString SharedPluginConfigurationStorage::reverseDNSKey(const QString& plugin, const QString& key)
{
    return QStringLiteral("com.quivyx.plugin.") + plugin + u'.' + key;
}

QList<std::pair<SharedPluginConfigurationStorage::Store, QString>> SharedPluginConfigurationStorage::legacyCandidates(
    const QString& key, const QString& plugin, bool isSecure) const
{
    QList<std::pair<Store, QString>> candidates;
    if (isSecure)
        for (const Store& store : legacySecureStores) candidates.append({store, reverseDNSKey(plugin, key)});
    candidates.append({sharedStore, shortKey(plugin, key)});
    for (const Store& store : legacyRegularStores) {
        candidates.append({store, currentKey(plugin, key)});
        candidates.append({store, shortKey(plugin, key)});
    }
    return candidates;
}

void SharedPluginConfigurationStorage::removeLegacyCopies(const QString& key, const QString& plugin,
                                                          bool isSecure) const
{
    for (const auto& [store, legacyKey] : legacyCandidates(key, plugin, isSecure)) {
        try {
            store->removeValue(legacyKey);
        } catch (const ConfigurationValueStoreError&) {}
    }
}

std::optional<QString> SharedPluginConfigurationStorage::value(const QString& key, const QString& plugin, bool isSecure)
{
    ConfigurationValueStore& target = isSecure ? *secureStore : *sharedStore;
    const QString targetKey = currentKey(plugin, key);
    if (const auto current = readQuietly(target, targetKey)) {
        removeLegacyCopies(key, plugin, isSecure);
        return current;
    }
    std::optional<QString> found;
    for (const auto& [store, legacyKey] : legacyCandidates(key, plugin, isSecure))
        if ((found = readQuietly(*store, legacyKey))) break;
    if (!found) return std::nullopt;
    try {
        target.setValue(*found, targetKey);
    } catch (const ConfigurationValueStoreError&) {
        return found;
    }
    // The old copies go only once the new one reads back equal.
    if (readQuietly(target, targetKey) == found) removeLegacyCopies(key, plugin, isSecure);
    return found;
}

void SharedPluginConfigurationStorage::setValue(const QString& value, const QString& key, const QString& plugin,
                                                bool isSecure)
{
    ConfigurationValueStore& target = isSecure ? *secureStore : *sharedStore;
    const QString targetKey = currentKey(plugin, key);
    try {
        target.setValue(value, targetKey);
        if (target.value(targetKey) == value) removeLegacyCopies(key, plugin, isSecure);
    } catch (const ConfigurationValueStoreError& error) {
        // The interface has no error to give back: leave a record of the lost write.
        systemLog(QStringLiteral("CONFIG plug-in value not saved plugin=%1 key=%2 secure=%3 operation=%4 status=%5")
                      .arg(plugin, key, isSecure ? QStringLiteral("true") : QStringLiteral("false"), error.operation,
                           QString::number(error.status)));
    }
}

}  // namespace QuivyxCore
