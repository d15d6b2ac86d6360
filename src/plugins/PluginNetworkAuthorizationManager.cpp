#include "plugins/PluginNetworkAuthorizationManager.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include "foundation/AppGroupContainer.h"
#include "foundation/Queues.h"
#include "foundation/Scheduler.h"
#include "foundation/SystemLog.h"
#include "foundation/UserDefaults.h"
#include "plugins/PluginManager.h"
#include "plugins/PluginNetworkAuthorizationDialog.h"

namespace {

using Decision = int;
namespace Facts = PluginNetworkRequestFacts;
namespace Coding = PluginNetworkGrantCoding;

QDateTime networkAuthorizationNow()
{
    return Scheduler::shared().now();
}

}  // namespace

PluginNetworkAuthorizationManager& PluginNetworkAuthorizationManager::shared()
{
    static auto* instance = new PluginNetworkAuthorizationManager(
        sharedDefaults(), [](const QString& identifier) { return PluginManager::shared().plugin(identifier); },
        [](const PluginNetworkAuthorizationDialogContext& context) {
            return PluginNetworkAuthorizationDialog::runConsentDialog(context);
        });
    return *instance;
}

PluginNetworkAuthorizationManager::PluginNetworkAuthorizationManager(UserDefaults& defaults, PluginLookup lookup,
                                                                     DialogRunner dialog)
    : m_defaults(defaults), m_lookup(std::move(lookup)), m_dialog(std::move(dialog))
{}

bool PluginNetworkAuthorizationManager::authorizeHost(const QString& pluginIdentifier, const QUrl& url,
                                                      const QString& operationName,
                                                      const std::optional<QVariantMap>& options)
{
    const std::shared_ptr<const Plugin> plugin = m_lookup ? m_lookup(pluginIdentifier) : nullptr;
    if (!plugin || plugin->id() != pluginIdentifier) return false;
    return authorizeHost(plugin, url, operationName, options);
}

bool PluginNetworkAuthorizationManager::authorizeHost(const std::shared_ptr<const Plugin>& plugin, const QUrl& url,
                                                      const QString& operationName,
                                                      const std::optional<QVariantMap>& options)
{
    if (!plugin) return false;
    const std::optional<Facts::Facts> facts = Facts::facts(url, plugin->manifest, options, true);
    if (!facts) return false;
    const QString checksum = packageChecksum(*plugin);
    const bool hashed = Coding::isHashedChecksum(checksum);

    if (!facts->carriesCredentials && !facts->isPlainHTTP && !facts->isPrivate) {
        if (facts->officialProviderName) return true;
        if (facts->declaration && hashed && !facts->looksLikeProvider && Facts::isReadOnlyRequest(options) &&
            !Facts::requestHasPayload(url, options))
            return true;
    }

    // Keyed by host and port: consent to one service of a host is no consent to its others.
    const QString key = Coding::hostGrantKey(plugin->id(), checksum, facts->target);
    if (useStoredGrant(key, facts->isPlainHTTP)) return true;

    if (hashed && facts->declaration && !facts->isPlainHTTP && !facts->isPrivate && !facts->looksLikeProvider &&
        carryOverGrant(key, plugin->id(), checksum, facts->target, *facts->declaration, facts->scheme))
        return true;

    const Decision decision =
        runDialogOnMainThread(PluginNetworkAuthorizationDialogContent::hostContext(plugin, checksum, *facts));
    if (decision == PluginNetworkAuthorizationDecision::allowOnce) return true;
    if (decision != PluginNetworkAuthorizationDecision::alwaysAllow) return false;
    const QDateTime now = networkAuthorizationNow();
    storeGrant({plugin->id(), checksum, facts->target,
                facts->declaration ? std::optional<QString>(facts->declaration->host) : std::nullopt, facts->scheme,
                now, now},
               key);
    return true;
}

bool PluginNetworkAuthorizationManager::authorizeProviderProxy(const ProviderProxyRequest& request)
{
    const std::shared_ptr<const Plugin> plugin = m_lookup ? m_lookup(request.pluginIdentifier) : nullptr;
    if (!plugin || plugin->id() != request.pluginIdentifier) return false;
    const std::optional<Facts::Facts> facts = Facts::facts(request.endpointURL, plugin->manifest, std::nullopt, false);
    if (!facts) return false;
    std::optional<PluginConfigurationItem> credentialItem;
    if (!request.usesGlobalAccount && plugin->manifest.configuration) {
        for (const PluginConfigurationItem& item : *plugin->manifest.configuration)
            if (item.key == request.credentialKey) {
                credentialItem = item;
                break;
            }
    }
    const QString checksum = packageChecksum(*plugin);
    if (!facts->isPlainHTTP && !facts->isPrivate && facts->officialProviderName) return true;

    const QString key = Coding::providerProxyGrantKey(plugin->id(), checksum, request.providerIdentifier,
                                                      request.credentialKey, facts->host);
    const QString target = Coding::providerProxyTarget(request.providerIdentifier, request.credentialKey, facts->host);
    if (useStoredGrant(key, facts->isPlainHTTP)) return true;
    if (Coding::isHashedChecksum(checksum) && facts->declaration && !facts->isPlainHTTP && !facts->isPrivate &&
        !facts->looksLikeProvider &&
        carryOverGrant(key, plugin->id(), checksum, target, *facts->declaration, facts->scheme))
        return true;

    PluginNetworkAuthorizationDialogContent::ProviderProxyAccount account{
        request.providerDisplayName, request.credentialLabel, request.usesGlobalAccount, credentialItem};
    const Decision decision = runDialogOnMainThread(
        PluginNetworkAuthorizationDialogContent::providerProxyContext(plugin, checksum, *facts, account));
    if (decision == PluginNetworkAuthorizationDecision::allowOnce) return true;
    if (decision != PluginNetworkAuthorizationDecision::alwaysAllow) return false;
    const QDateTime now = networkAuthorizationNow();
    storeGrant({plugin->id(), checksum, target,
                facts->declaration ? std::optional<QString>(facts->declaration->host) : std::nullopt, facts->scheme,
                now, now},
               key);
    return true;
}

bool PluginNetworkAuthorizationManager::isSecureConfigurationKey(const QString& pluginIdentifier,
                                                                 const QString& key) const
{
    const std::shared_ptr<const Plugin> plugin = m_lookup ? m_lookup(pluginIdentifier) : nullptr;
    if (!plugin || !plugin->manifest.configuration) return false;
    for (const PluginConfigurationItem& item : *plugin->manifest.configuration)
        if (item.key == key && item.type == ConfigurationType::secure) return true;
    return false;
}

QList<PluginAuthorizationGrantSummary> PluginNetworkAuthorizationManager::grantSummaries()
{
    PluginNetworkGrantStore grants;
    {
        std::lock_guard lock(m_syncLock);
        grants = loadGrantsLocked();
    }
    QList<PluginAuthorizationGrantSummary> summaries;
    for (auto it = grants.cbegin(); it != grants.cend(); ++it) {
        const PluginNetworkStoredGrant& grant = it.value();
        const auto description = PluginAuthorizationGrantSummary::describeGrantTarget(grant.host);
        using Kind = PluginAuthorizationGrantSummary::GrantKind;
        if (description.kind == Kind::secureConfig) continue;
        // Such calls need no grant: listing it would suggest a decision that does not apply.
        if (description.kind == Kind::providerProxy &&
            grant.scheme.value_or(QString()).toLower() != QLatin1String("http") &&
            Facts::officialProviderName(description.providerProxyTargetHost))
            continue;
        const std::shared_ptr<const Plugin> plugin = m_lookup ? m_lookup(grant.pluginIdentifier) : nullptr;
        PluginAuthorizationGrantSummary summary;
        summary.id = it.key();
        summary.pluginIdentifier = grant.pluginIdentifier;
        summary.pluginDisplayName = plugin && plugin->id() == grant.pluginIdentifier
                                        ? plugin->manifest.name.localizedValue()
                                        : grant.pluginIdentifier;
        summary.kind = description.kind;
        summary.primaryText = description.primaryText;
        summary.detailText = description.detailText;
        summary.createdAt = grant.createdAt;
        summary.lastUsedAt = grant.lastUsedAt;
        summaries.append(summary);
    }
    PluginAuthorizationGrantSummary::sort(summaries);
    return summaries;
}

bool PluginNetworkAuthorizationManager::revokeGrant(const QString& id)
{
    std::lock_guard lock(m_syncLock);
    PluginNetworkGrantStore grants = loadGrantsLocked();
    if (!grants.remove(id)) return false;
    saveGrantsLocked(grants);
    return true;
}

int PluginNetworkAuthorizationManager::revokeAllGrants()
{
    std::lock_guard lock(m_syncLock);
    const int count = int(loadGrantsLocked().size());
    saveGrantsLocked({});
    return count;
}

QString PluginNetworkAuthorizationManager::packageChecksum(const Plugin& plugin)
{
    std::lock_guard lock(m_syncLock);
    return packageChecksumLocked(plugin);
}

QString PluginNetworkAuthorizationManager::packageChecksumLocked(const Plugin& plugin)
{
    if (plugin.packageChecksum) return *plugin.packageChecksum;
    // A plug-in that did not come from the manager's load: the file as it is now, cached by its
    // path, size and time so that a rewritten file is read again.
    const QString path = plugin.packageURL.toLocalFile();
    const QFileInfo info(path);
    const QString cacheKey = path + QLatin1Char('\n') + QString::number(info.size()) + QLatin1Char('\n') +
                             QString::number(info.lastModified().toMSecsSinceEpoch());
    if (const auto it = m_checksumCache.constFind(cacheKey); it != m_checksumCache.constEnd()) return *it;
    QString checksum = Coding::unhashedChecksum(plugin.id(), plugin.manifest.version);
    QFile file(path);
    if (!path.isEmpty() && !info.isDir() && file.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (hash.addData(&file)) checksum = QString::fromLatin1(hash.result().toHex());
    }
    m_checksumCache.insert(cacheKey, checksum);
    return checksum;
}

PluginNetworkGrantStore PluginNetworkAuthorizationManager::loadGrants()
{
    std::lock_guard lock(m_syncLock);
    return loadGrantsLocked();
}

void PluginNetworkAuthorizationManager::saveGrants(const PluginNetworkGrantStore& grants)
{
    std::lock_guard lock(m_syncLock);
    saveGrantsLocked(grants);
}

bool PluginNetworkAuthorizationManager::useStoredGrant(const QString& key, bool forPlainHTTP)
{
    std::lock_guard lock(m_syncLock);
    // Changed in the decoded copy itself: on this path, taken by every request a grant allows,
    // a copy of the whole store would cost more than the rewrite.
    if (!decodedLocked(m_defaults.object(defaultsKey)) || !m_decodedStore) return false;
    const auto found = std::as_const(*m_decodedStore).find(key);
    if (found == m_decodedStore->cend()) return false;
    // A grant made over https never covers plain http; one made over http covers both.
    if (forPlainHTTP && found->scheme == QLatin1String("https")) return false;
    (*m_decodedStore)[key].lastUsedAt = networkAuthorizationNow();
    const QByteArray data = Coding::encode(*m_decodedStore);
    m_defaults.set(defaultsKey, data);
    m_decodedData = data;
    return true;
}

void PluginNetworkAuthorizationManager::storeGrant(const PluginNetworkStoredGrant& grant, const QString& key)
{
    std::lock_guard lock(m_syncLock);
    PluginNetworkGrantStore grants = loadGrantsLocked();
    grants.insert(key, grant);
    saveGrantsLocked(grants);
}

bool PluginNetworkAuthorizationManager::carryOverGrant(const QString& key, const QString& pluginIdentifier,
                                                       const QString& checksum, const QString& target,
                                                       const PluginNetworkDomainDeclaration& declaration,
                                                       const QString& scheme)
{
    std::lock_guard lock(m_syncLock);
    PluginNetworkGrantStore grants = loadGrantsLocked();
    if (grants.contains(key)) return false;
    const QString currentPattern = Facts::normalizedDeclarationHost(declaration.host);
    QStringList candidates;
    std::optional<PluginNetworkStoredGrant> picked;
    for (auto it = grants.cbegin(); it != grants.cend(); ++it) {
        const PluginNetworkStoredGrant& grant = it.value();
        if (grant.pluginIdentifier != pluginIdentifier || grant.pluginChecksum == checksum || grant.host != target)
            continue;
        const QString pattern = grant.declarationHostPattern.value_or(QString()).trimmed();
        if (!pattern.isEmpty() && Facts::normalizedDeclarationHost(pattern) != currentPattern) continue;
        candidates.append(it.key());
        if (!picked || grant.lastUsedAt > picked->lastUsedAt) picked = grant;
    }
    if (!picked) return false;
    for (const QString& candidate : candidates) grants.remove(candidate);
    grants.insert(key, {pluginIdentifier, checksum, target, declaration.host, scheme, picked->createdAt,
                        networkAuthorizationNow()});
    saveGrantsLocked(grants);
    return true;
}

int PluginNetworkAuthorizationManager::runDialogOnMainThread(const PluginNetworkAuthorizationDialogContext& context)
{
    if (!m_dialog) return PluginNetworkAuthorizationDecision::deny;
    // The caller waits for the main thread, never the reverse; no store lock is held here.
    Decision decision = PluginNetworkAuthorizationDecision::deny;
    MainQueue::sync([&] { decision = m_dialog(context); });
    return decision;
}

const std::optional<PluginNetworkGrantStore>& PluginNetworkAuthorizationManager::decodedLocked(const QVariant& value)
{
    static const std::optional<PluginNetworkGrantStore> undecodable;
    if (value.typeId() != QMetaType::QByteArray) return undecodable;
    const QByteArray data = value.toByteArray();
    if (m_hasDecoded && (data.constData() == m_decodedData.constData() || data == m_decodedData)) return m_decodedStore;
    m_decodedData = data;
    m_decodedStore = Coding::decode(data);
    m_hasDecoded = true;
    return m_decodedStore;
}

PluginNetworkGrantStore PluginNetworkAuthorizationManager::loadGrantsLocked()
{
    return decodedLocked(m_defaults.object(defaultsKey)).value_or(PluginNetworkGrantStore());
}

void PluginNetworkAuthorizationManager::saveGrantsLocked(const PluginNetworkGrantStore& grants)
{
    // A stored value that does not decode still holds every grant the user made: keep it aside
    // before it is replaced.
    const QVariant old = m_defaults.object(defaultsKey);
    if (old.isValid() && !decodedLocked(old)) {
        m_defaults.set(undecodableBackupKey, old);
        systemLogError(QStringLiteral("Plug-in network grants did not decode; the stored value was kept under %1.")
                           .arg(undecodableBackupKey));
    }
    const QByteArray data = Coding::encode(grants);
    m_defaults.set(defaultsKey, data);
    m_decodedData = data;
    m_decodedStore = grants;
    m_hasDecoded = true;
}
