#include "core/PluginNetworkAuthorizationStore.h"

#include "core/PluginNetworkAccessPolicy.h"
#include "foundation/UserDefaults.h"

#include <QVariantMap>

namespace QuivyxCore {

namespace PluginStoreTables {

QMap<QString, QString> read(const UserDefaults& defaults, const QString& key)
{
    const QVariant value = defaults.object(key);
    if (value.typeId() != QMetaType::QVariantMap) return {};
    QMap<QString, QString> table;
    const QVariantMap map = value.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value().typeId() != QMetaType::QString) return {};
        table.insert(it.key(), it.value().toString());
    }
    return table;
}

void write(UserDefaults& defaults, const QString& key, const QMap<QString, QString>& table)
{
    QVariantMap map;
    for (auto it = table.begin(); it != table.end(); ++it) map.insert(it.key(), it.value());
    defaults.set(key, map);
}

UserDefaults& openSuite(const QString& suiteName)
{
    if (suiteName.trimmed().isEmpty()) return UserDefaults::standard();
    return UserDefaults::suite(suiteName);
}

}  // namespace PluginStoreTables

const QString PluginNetworkAuthorizationStore::defaultStorageKey =
    QStringLiteral("quivyx.plugin-network-authorization.v1");

PluginNetworkAuthorizationStore::PluginNetworkAuthorizationStore(UserDefaults& userDefaults)
    : m_userDefaults(&userDefaults), m_storageKey(defaultStorageKey)
{}

PluginNetworkAuthorizationStore::PluginNetworkAuthorizationStore(const QString& suiteName)
    : PluginNetworkAuthorizationStore(PluginStoreTables::openSuite(suiteName))
{}

PluginNetworkAuthorizationDecision PluginNetworkAuthorizationStore::decision(const QString& host,
                                                                             const QString& pluginIdentifier) const
{
    const auto normalized = PluginNetworkAccessPolicy::normalizedHost(host);
    if (!normalized) return PluginNetworkAuthorizationDecision::denied;
    std::lock_guard lock(m_lock);
    const auto table = PluginStoreTables::read(*m_userDefaults, m_storageKey);
    const QString value = table.value(pluginIdentifier + QLatin1Char('|') + *normalized);
    if (value == QLatin1String("allowed")) return PluginNetworkAuthorizationDecision::allowed;
    if (value == QLatin1String("denied")) return PluginNetworkAuthorizationDecision::denied;
    return PluginNetworkAuthorizationDecision::notDetermined;
}

void PluginNetworkAuthorizationStore::setDecision(PluginNetworkAuthorizationDecision decision, const QString& host,
                                                  const QString& pluginIdentifier)
{
    const auto normalized = PluginNetworkAccessPolicy::normalizedHost(host);
    if (!normalized) return;
    std::lock_guard lock(m_lock);
    auto table = PluginStoreTables::read(*m_userDefaults, m_storageKey);
    table.insert(pluginIdentifier + QLatin1Char('|') + *normalized, toString(decision));
    PluginStoreTables::write(*m_userDefaults, m_storageKey, table);
}

QSet<QString> PluginNetworkAuthorizationStore::allowedHosts(const QString& pluginIdentifier) const
{
    std::lock_guard lock(m_lock);
    const auto table = PluginStoreTables::read(*m_userDefaults, m_storageKey);
    const QString prefix = pluginIdentifier + QLatin1Char('|');
    QSet<QString> hosts;
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it.value() != QLatin1String("allowed") || !it.key().startsWith(prefix)) continue;
        const QString rest = it.key().mid(prefix.size());
        if (!rest.contains(QLatin1Char('|'))) hosts.insert(rest);
    }
    return hosts;
}

}  // namespace QuivyxCore
