#include "ai/PluginAIProviderRegistry.h"

#include "ai/PluginAIProviderCredentialStore.h"
#include "ai/model/BuiltInProviderProfiles.h"
#include "foundation/Scheduler.h"
#include "settings/KeychainHelper.h"

#include <QSet>

namespace {

bool registryIsConfigured(const PluginAIProviderProfile& profile,
                          const std::optional<PluginAIProviderStoredCredential>& stored)
{
    if (!stored) return false;
    return stored->hasSecret() || profile.credentialProviderIdentifier == QLatin1String("lm-studio");
}

QString registryHost(const std::optional<QUrl>& url)
{
    return url ? url->host().toLower() : QString();
}

}  // namespace

PluginAIProviderRegistry& PluginAIProviderRegistry::shared()
{
    static PluginAIProviderRegistry registry(builtInPluginAIProviderProfiles(),
                                             PluginAIProviderCredentialStore::shared());
    return registry;
}

PluginAIProviderRegistry::PluginAIProviderRegistry(QList<PluginAIProviderProfile> profiles,
                                                   PluginAIProviderCredentialStore& store)
    : m_profiles(std::move(profiles)), m_store(store)
{}

PluginAIProviderProfile PluginAIProviderRegistry::withStoredCredential(const PluginAIProviderProfile& profile) const
{
    return profile.applyingStoredCredential(m_store.loadCredential(profile.credentialProviderIdentifier));
}

std::optional<PluginAIProviderProfile> PluginAIProviderRegistry::profileForNameOrAlias(
    const std::optional<QString>& name) const
{
    QString key = name ? name->trimmed() : QString();
    if (key.isEmpty()) key = QStringLiteral("openai");
    const QString normalized = normalizeIdentifierKey(key);
    for (const auto& profile : m_profiles) {
        bool matches = normalizeIdentifierKey(profile.identifier) == normalized;
        for (const QString& alias : profile.aliases) matches = matches || normalizeIdentifierKey(alias) == normalized;
        if (matches) return withStoredCredential(profile);
    }
    return std::nullopt;
}

std::optional<PluginAIProviderProfile> PluginAIProviderRegistry::profileForCredentialProvider(
    const QString& accountKey) const
{
    const QString normalized = normalizeIdentifierKey(accountKey);
    if (normalized.isEmpty()) return std::nullopt;
    for (const auto& profile : m_profiles)
        if (normalizeIdentifierKey(profile.credentialProviderIdentifier) == normalized)
            return withStoredCredential(profile);
    return std::nullopt;
}

bool PluginAIProviderRegistry::supportsDeclaredPluginHosts(const QStringList& declaredHosts,
                                                           const QStringList& supportedHosts)
{
    QStringList declared;
    for (const QString& host : declaredHosts) {
        const QString cleaned = host.trimmed().toLower();
        if (!cleaned.isEmpty()) declared.append(cleaned);
    }
    if (declared.isEmpty()) return true;
    for (const QString& d : declared)
        for (const QString& s : supportedHosts)
            if (d == s || d.endsWith(QLatin1Char('.') + s) || s.endsWith(QLatin1Char('.') + d)) return true;
    return false;
}

QVariantMap PluginAIProviderRegistry::scriptDictionary(const PluginAIProviderProfile& profile,
                                                       const QStringList& declaredHosts) const
{
    const auto stored = m_store.loadCredential(profile.credentialProviderIdentifier);
    const PluginAIProviderProfile effective = profile.applyingStoredCredential(stored);
    const QStringList hosts = effective.supportedHosts();
    const bool lmStudio = profile.credentialProviderIdentifier == QLatin1String("lm-studio");
    return {
        {QStringLiteral("id"), profile.identifier},
        {QStringLiteral("aliases"), profile.aliases},
        {QStringLiteral("displayName"), profile.displayName},
        {QStringLiteral("description"), profile.description},
        {QStringLiteral("baseURL"), profile.baseURLString},
        {QStringLiteral("host"), registryHost(effective.chatEndpointURL())},
        {QStringLiteral("apiMode"), toString(effective.apiMode)},
        {QStringLiteral("apiModeDisplayName"), displayName(effective.apiMode)},
        {QStringLiteral("defaultAPIMode"), toString(profile.apiMode)},
        {QStringLiteral("authType"), toString(profile.authType)},
        {QStringLiteral("authTypeDisplayName"), displayName(profile.authType)},
        {QStringLiteral("credentialProvider"), profile.credentialProviderIdentifier},
        {QStringLiteral("accountPortalURL"), profile.accountPortalURLString.value_or(QString())},
        {QStringLiteral("isGlobalCredentialConfigured"), registryIsConfigured(profile, stored)},
        {QStringLiteral("isGlobalCredentialEnabled"), stored && stored->isEnabled != false},
        {QStringLiteral("globalCredentialBaseURL"), stored ? stored->baseURLString.value_or(QString()) : QString()},
        {QStringLiteral("globalCredentialAPIMode"), stored && stored->apiMode ? toString(*stored->apiMode) : QString()},
        {QStringLiteral("credentialKeyCandidates"), profile.credentialKeyCandidates},
        {QStringLiteral("supportsPluginSecureKey"), false},
        {QStringLiteral("defaultModel"), profile.defaultModel},
        {QStringLiteral("supportsStreaming"), profile.supportsStreaming},
        {QStringLiteral("allowsEmptyAPIKey"), lmStudio},
        {QStringLiteral("supportsOpenAIAPIFormatSelection"), profile.supportsCustomEndpoint()},
        {QStringLiteral("supportedHosts"), hosts},
        {QStringLiteral("supportsDeclaredPluginHosts"), supportsDeclaredPluginHosts(declaredHosts, hosts)},
    };
}

QList<QVariantMap> PluginAIProviderRegistry::scriptProfileDictionaries(const QStringList& declaredHosts) const
{
    QList<QVariantMap> dictionaries;
    for (const auto& profile : m_profiles) dictionaries.append(scriptDictionary(profile, declaredHosts));
    return dictionaries;
}

PluginAIProviderAccountSummary PluginAIProviderRegistry::accountSummary(const PluginAIProviderProfile& profile) const
{
    return summaryOf(profile, m_store.loadCredential(profile.credentialProviderIdentifier));
}

PluginAIProviderAccountSummary PluginAIProviderRegistry::summaryOf(
    const PluginAIProviderProfile& profile, const std::optional<PluginAIProviderStoredCredential>& stored)
{
    const PluginAIProviderProfile effective = profile.applyingStoredCredential(stored);
    PluginAIProviderAccountSummary summary;
    summary.identifier = profile.credentialProviderIdentifier;
    summary.displayName = profile.displayName;
    summary.description = profile.description;
    summary.defaultModel = profile.defaultModel;
    summary.accountPortalURLString = profile.accountPortalURLString;
    summary.host = registryHost(profile.chatEndpointURL(stored ? stored->baseURLString : std::nullopt));
    if (summary.host.isEmpty()) summary.host = registryHost(profile.chatEndpointURL());
    summary.authType = profile.authType;
    summary.apiMode = effective.apiMode;
    summary.hasCredentialRecord = stored.has_value();
    summary.isConfigured = registryIsConfigured(profile, stored);
    summary.isEnabled = stored && stored->isEnabled != false;
    if (stored) {
        summary.needsReconnect = stored->needsReconnect(Scheduler::shared().now());
        summary.reconnectReason = stored->reconnectReason();
        summary.sourceDescription = stored->source;
        summary.expiresAt = stored->expiresAt;
        summary.lastRefreshAt = stored->lastRefreshAt;
    }
    return summary;
}

QList<PluginAIProviderAccountSummary> PluginAIProviderRegistry::accountSummaries() const
{
    // One listing for all accounts; a record listed under the account decodes as that account.
    const auto records = m_store.loadAllCredentials();
    QList<PluginAIProviderAccountSummary> summaries;
    QSet<QString> seen;
    for (const auto& profile : m_profiles) {
        const QString key = normalizeIdentifierKey(profile.credentialProviderIdentifier);
        if (seen.contains(key)) continue;
        seen.insert(key);
        const auto record = records.constFind(normalizeAIProviderIdentifier(profile.credentialProviderIdentifier));
        summaries.append(summaryOf(profile, record == records.constEnd()
                                                ? std::nullopt
                                                : std::optional<PluginAIProviderStoredCredential>(*record)));
    }
    return summaries;
}

QList<PluginAIProviderAccountSummary> PluginAIProviderRegistry::configuredAccountSummaries() const
{
    QList<PluginAIProviderAccountSummary> configured;
    for (const auto& summary : accountSummaries())
        if (summary.isConfigured) configured.append(summary);
    return configured;
}
