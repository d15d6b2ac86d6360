#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "core/PlatformBridge.h"
#include "settings/ConfigurationValueStore.h"

class UserDefaults;

namespace QuivyxCore {

namespace QuivyxSharedConfiguration {
inline const QString appGroupIdentifier = QStringLiteral("group.cn.corvane.Quivyx");
inline const QString keychainAccessGroup = QStringLiteral("MX4T7QK2VN.cn.corvane.quivyx.shared-configuration");
}  // namespace QuivyxSharedConfiguration

// Plug-in configuration values in a shared suite, secrets in a shared keychain group; values of
// older places and key forms move to the current place on first read.
class SharedPluginConfigurationStorage : public PluginConfigurationStorage {
public:
    using Store = std::shared_ptr<ConfigurationValueStore>;

    SharedPluginConfigurationStorage(Store sharedStore, Store secureStore, QList<Store> legacyRegularStores,
                                     QList<Store> legacySecureStores);
    static std::shared_ptr<SharedPluginConfigurationStorage> makeDefault(UserDefaults& legacySuite);

    std::optional<QString> value(const QString& key, const QString& pluginIdentifier, bool isSecure) override;
    void setValue(const QString& value, const QString& key, const QString& pluginIdentifier, bool isSecure) override;

    static QString currentKey(const QString& plugin, const QString& key);
    static QString shortKey(const QString& plugin, const QString& key);
    static QString reverseDNSKey(const QString& plugin, const QString& key);

    const Store sharedStore;
    const Store secureStore;
    const QList<Store> legacyRegularStores;
    const QList<Store> legacySecureStores;

private:
    QList<std::pair<Store, QString>> legacyCandidates(const QString& key, const QString& plugin, bool isSecure) const;
    void removeLegacyCopies(const QString& key, const QString& plugin, bool isSecure) const;
};

}  // namespace QuivyxCore
