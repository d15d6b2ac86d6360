#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "plugins/model/Plugin.h"
#include "plugins/model/PluginNetworkAuthorizationDialogContext.h"
#include "plugins/model/PluginNetworkAuthorizationGrant.h"

class UserDefaults;

// Decides whether a plug-in may reach a host, or have an AI provider called for it: silently for
// low-risk requests, by a grant the user stored with "Always Allow" (carried over to a new package
// when its declaration did not change), else by asking in the consent dialog. Never sends anything.
// Callable from any thread; the dialog runs on the main thread, and a caller elsewhere waits for it.
class PluginNetworkAuthorizationManager {
public:
    static inline const QString defaultsKey = QStringLiteral("PluginNetworkHostAuthorizations.v1");
    // Where a stored value that does not decode is kept before the next save replaces it.
    static inline const QString undecodableBackupKey = QStringLiteral("PluginNetworkHostAuthorizations.v1.undecodable");

    using PluginLookup = std::function<std::shared_ptr<const Plugin>(const QString& identifier)>;
    // Shows the dialog and answers a decision code; called on the main thread.
    using DialogRunner = std::function<int(const PluginNetworkAuthorizationDialogContext& context)>;

    static PluginNetworkAuthorizationManager& shared();
    PluginNetworkAuthorizationManager(UserDefaults& defaults, PluginLookup lookup, DialogRunner dialog);

    bool authorizeHost(const std::shared_ptr<const Plugin>& plugin, const QUrl& url, const QString& operationName,
                       const std::optional<QVariantMap>& options);
    // The same for a plug-in known by identifier; an unknown one is refused.
    bool authorizeHost(const QString& pluginIdentifier, const QUrl& url, const QString& operationName,
                       const std::optional<QVariantMap>& options);

    struct ProviderProxyRequest {
        QString pluginIdentifier;
        QString providerIdentifier;
        QString providerDisplayName;
        QString credentialKey;
        QString credentialLabel;
        bool usesGlobalAccount = false;
        QUrl endpointURL;
        QString operationName;
    };
    bool authorizeProviderProxy(const ProviderProxyRequest& request);

    bool isSecureConfigurationKey(const QString& pluginIdentifier, const QString& key) const;

    QList<PluginAuthorizationGrantSummary> grantSummaries();
    bool revokeGrant(const QString& id);
    int revokeAllGrants();

    QString packageChecksum(const Plugin& plugin);

    // Store operations; each reads the store afresh and writes it back whole when it changes.
    PluginNetworkGrantStore loadGrants();
    void saveGrants(const PluginNetworkGrantStore& grants);
    // Refreshes the grant's use time; an https grant is not used for a plain http request.
    bool useStoredGrant(const QString& key, bool forPlainHTTP = false);
    void storeGrant(const PluginNetworkStoredGrant& grant, const QString& key);
    bool carryOverGrant(const QString& key, const QString& pluginIdentifier, const QString& checksum,
                        const QString& target, const PluginNetworkDomainDeclaration& declaration,
                        const QString& scheme);

private:
    int runDialogOnMainThread(const PluginNetworkAuthorizationDialogContext& context);
    const std::optional<PluginNetworkGrantStore>& decodedLocked(const QVariant& value);
    PluginNetworkGrantStore loadGrantsLocked();
    void saveGrantsLocked(const PluginNetworkGrantStore& grants);
    QString packageChecksumLocked(const Plugin& plugin);

    UserDefaults& m_defaults;
    PluginLookup m_lookup;
    DialogRunner m_dialog;
    // Every store and checksum access holds it; never held across the dialog.
    std::mutex m_syncLock;
    QHash<QString, QString> m_checksumCache;
    // The last store read, reused while the stored bytes stay the same.
    QByteArray m_decodedData;
    std::optional<PluginNetworkGrantStore> m_decodedStore;  // none: those bytes do not decode
    bool m_hasDecoded = false;
};
