#pragma once

#include "core/EnumText.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <array>
#include <mutex>
#include <utility>

class UserDefaults;

namespace QuivyxCore {

enum class PluginNetworkAuthorizationDecision { notDetermined, allowed, denied };

template <>
struct EnumTexts<PluginNetworkAuthorizationDecision> {
    static constexpr std::array<std::pair<PluginNetworkAuthorizationDecision, const char*>, 3> items{{
        {PluginNetworkAuthorizationDecision::notDetermined, "notDetermined"},
        {PluginNetworkAuthorizationDecision::allowed, "allowed"},
        {PluginNetworkAuthorizationDecision::denied, "denied"},
    }};
};

// The user's network decision per plug-in and destination, as one table of
// "<plug-in identifier>|<normalised host>" → decision in a defaults suite.
class PluginNetworkAuthorizationStore {
public:
    static const QString defaultStorageKey;  // "quivyx.plugin-network-authorization.v1"

    explicit PluginNetworkAuthorizationStore(UserDefaults& userDefaults);
    // Opens the named suite; the standard defaults when the name is empty.
    explicit PluginNetworkAuthorizationStore(const QString& suiteName);

    const QString& storageKey() const { return m_storageKey; }

    // `denied` for a host that does not normalise; `notDetermined` when nothing is recorded.
    PluginNetworkAuthorizationDecision decision(const QString& host, const QString& pluginIdentifier) const;
    // Records the decision (notDetermined included); a host that does not normalise is ignored.
    void setDecision(PluginNetworkAuthorizationDecision decision, const QString& host, const QString& pluginIdentifier);
    // The hosts recorded as allowed for exactly this plug-in.
    QSet<QString> allowedHosts(const QString& pluginIdentifier) const;

private:
    UserDefaults* m_userDefaults;
    QString m_storageKey;
    mutable std::mutex m_lock;
};

namespace PluginStoreTables {
// A dictionary of strings under `key`; empty when absent, not a dictionary, or any value is no string.
QMap<QString, QString> read(const UserDefaults& defaults, const QString& key);
void write(UserDefaults& defaults, const QString& key, const QMap<QString, QString>& table);
UserDefaults& openSuite(const QString& suiteName);
}  // namespace PluginStoreTables

}  // namespace QuivyxCore
