#include "ai/PluginAIProviderCredentialStore.h"

#include "ai/PluginAIOAuthTokenRefresher.h"
#include "ai/model/PluginAIOAuthCoding.h"
#include "ai/model/PluginAIProxyError.h"
#include "foundation/Localization.h"

#include <QSet>
#include "foundation/Scheduler.h"
#include "foundation/SystemLog.h"
#include "foundation/Text.h"
#include "foundation/UserDefaults.h"
#include "settings/KeychainHelper.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"

namespace {

PluginAIProxyError credentialStoreError(const char* english, const QString& displayName)
{
    return PluginAIProxyError(localizedFormat(english, {displayName}));
}

}  // namespace

PluginAIProviderCredentialStore& PluginAIProviderCredentialStore::shared()
{
    static PluginAIProviderCredentialStore* store =
        new PluginAIProviderCredentialStore(PreferencesManager::shared().userDefaults, KeychainHelper::shared());
    return *store;
}

PluginAIProviderCredentialStore::PluginAIProviderCredentialStore(UserDefaults& groupDefaults,
                                                                 const KeychainHelper& keychain)
    : m_groupDefaults(groupDefaults),
      m_keychain(keychain),
      m_refresher(std::make_unique<PluginAIOAuthTokenRefresher>(*this)),
      m_refreshQueue(std::make_unique<SerialQueue>(QStringLiteral("com.quivyx.ai-provider-refresh")))
{
    m_lastCloudCredentialSyncEnabled = isCloudCredentialSyncEnabled();
    auto& center = NotificationCenter::defaultCenter();
    m_cloudSyncObservation = NotificationObservation(
        center, center.addObserver(SettingsNotification::cloudSyncPreferenceDidChange,
                                   [this](const Notification&) { cloudSyncPreferenceChanged(); }));
}

PluginAIProviderCredentialStore::~PluginAIProviderCredentialStore()
{
    m_cloudSyncObservation.reset();
    m_refreshQueue.reset();
}

bool PluginAIProviderCredentialStore::isCloudCredentialSyncEnabled() const
{
    const bool cloudSync = m_groupDefaults.boolForKey(PreferencesKey::cloudSyncEnabled);
    const QVariant secure = m_groupDefaults.object(PreferencesKey::cloudSyncSecureConfigurationsEnabled);
    const bool secureConfigurations = secure.typeId() == QMetaType::Bool ? secure.toBool() : true;
    return cloudSync && secureConfigurations;
}

std::optional<PluginAIProviderStoredCredential> PluginAIProviderCredentialStore::decodeStoredText(
    const QString& text, const QString& providerIdentifier) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const auto json = JsonCoding::parse(trimmed.toUtf8());
    if (json && json->is_object()) {
        try {
            return PluginAIProviderStoredCredential::fromJson(*json);
        } catch (const DecodingError& error) {
            // A damaged record is never a secret: sending it as an API key would leak OAuth tokens.
            systemLogError(QStringLiteral("AI provider account %1 holds a damaged record (%2); treated as not "
                                          "connected and left in place")
                               .arg(normalizeAIProviderIdentifier(providerIdentifier), error.description));
            return std::nullopt;
        }
    }
    PluginAIProviderStoredCredential legacy;
    legacy.providerIdentifier = providerIdentifier;
    legacy.providerDisplayName = providerIdentifier;
    legacy.apiKey = trimmed;
    legacy.source = QStringLiteral("legacy-raw-secret");
    legacy.isEnabled = true;
    return legacy;
}

std::optional<PluginAIProviderStoredCredential> PluginAIProviderCredentialStore::loadCredential(
    const QString& providerIdentifier) const
{
    const QString account = normalizeAIProviderIdentifier(providerIdentifier);
    auto text = m_keychain.readString(KeychainHelper::aiProviderService, account, false);
    if (!text) text = m_keychain.readString(KeychainHelper::aiProviderService, account, true);
    if (!text) return std::nullopt;
    return decodeStoredText(*text, providerIdentifier);
}

QHash<QString, PluginAIProviderStoredCredential> PluginAIProviderCredentialStore::loadAllCredentials() const
{
    QHash<QString, PluginAIProviderStoredCredential> records;
    QSet<QString> seen;  // as in loadCredential, a device-only item hides the synchronizable one
    for (bool synchronizable : {false, true})
        for (const auto& item : m_keychain.allAIProviderCredentials(synchronizable)) {
            if (seen.contains(item.providerIdentifier)) continue;
            seen.insert(item.providerIdentifier);
            if (auto record = decodeStoredText(item.value, item.providerIdentifier))
                records.insert(item.providerIdentifier, *record);
        }
    return records;
}

bool PluginAIProviderCredentialStore::saveCredential(const PluginAIProviderStoredCredential& record)
{
    const QString text = QString::fromUtf8(JsonCoding::encode(record.toJson()));
    const bool isAPIKey = record.kind == PluginAIProviderStoredCredential::Kind::apiKey;
    const bool synchronizable = isAPIKey && isCloudCredentialSyncEnabled();
    if (!m_keychain.saveAIProviderCredential(text, record.providerIdentifier, record.providerDisplayName,
                                             synchronizable))
        return false;
    if (!isAPIKey)
        m_keychain.deleteAIProviderCredential(record.providerIdentifier, true);
    else if (synchronizable)
        m_keychain.deleteAIProviderCredential(record.providerIdentifier, false);
    postCredentialsDidChange(record.providerIdentifier);
    return true;
}

std::optional<QString> PluginAIProviderCredentialStore::storedSecret(const QString& providerIdentifier) const
{
    const auto record = loadCredential(providerIdentifier);
    if (!record) return std::nullopt;
    const auto& secret =
        record->kind == PluginAIProviderStoredCredential::Kind::oauthExternal ? record->accessToken : record->apiKey;
    if (!secret || secret->trimmed().isEmpty()) return std::nullopt;
    return secret->trimmed();
}

bool PluginAIProviderCredentialStore::invalidateOAuthCredential(const QString& providerIdentifier,
                                                                const QString& displayName,
                                                                const std::optional<QString>& reason)
{
    auto record = loadCredential(providerIdentifier);
    if (!record || record->kind != PluginAIProviderStoredCredential::Kind::oauthExternal) return false;
    record->providerDisplayName = displayName;
    record->accessToken.reset();
    record->refreshToken.reset();
    record->idToken.reset();
    record->tokenType.reset();
    record->expiresAt = QDateTime::fromSecsSinceEpoch(-62135596800LL, Qt::UTC);  // the distant past
    record->source = reason ? QStringLiteral("oauth_invalidated:") + *reason : QStringLiteral("oauth_invalidated");
    record->isEnabled = false;
    if (!saveCredential(*record)) return false;
    postCredentialNeedsReconnect(providerIdentifier, displayName, reason);
    return true;
}

PluginAIProviderRuntimeCredential PluginAIProviderCredentialStore::resolveRuntimeCredential(
    const PluginAIProviderProfile& profile)
{
    const auto record = loadCredential(profile.credentialProviderIdentifier);
    if (!record)
        throw credentialStoreError("%1 global provider account is not connected. Add it in Quivyx Settings > AI "
                                   "Providers.",
                                   profile.displayName);
    if (record->needsReconnect(Scheduler::shared().now())) throw m_refresher->reconnectError(profile);
    if (record->isEnabled == false)
        throw credentialStoreError("%1 global provider account is disabled. Enable it in Quivyx Settings > AI "
                                   "Providers.",
                                   profile.displayName);
    if (record->kind == PluginAIProviderStoredCredential::Kind::oauthExternal)
        return m_refresher->resolveOAuth(*record, profile);
    const QString key = record->apiKey.value_or(QString()).trimmed();
    if (key.isEmpty() && profile.credentialProviderIdentifier != QLatin1String("lm-studio"))
        throw credentialStoreError("%1 API key is empty. Update the global provider account in Quivyx Settings.",
                                   profile.displayName);
    return {key, record->baseURLString, QStringLiteral("global_provider_account"), QStringLiteral("api_key"),
            std::nullopt};
}

PluginAIProviderRuntimeCredential PluginAIProviderCredentialStore::refreshRuntimeCredential(
    const PluginAIProviderProfile& profile, const std::optional<QString>& rejectedToken)
{
    const auto record = loadCredential(profile.credentialProviderIdentifier);
    if (!record) throw m_refresher->reconnectError(profile);
    if (record->kind == PluginAIProviderStoredCredential::Kind::apiKey) return resolveRuntimeCredential(profile);
    return m_refresher->refreshAfterRejection(*record, profile, rejectedToken);
}

QString PluginAIProviderCredentialStore::tokenPreview(const QString& secret)
{
    const int length = Text::graphemeCount(secret);
    if (length < 40) return QString(qMax(length, 6), QChar(0x2022));
    return Text::prefixGraphemes(secret, 7) + QChar(0x2026) + Text::suffixGraphemes(secret, 6);
}

std::optional<PluginAIProviderTokenSummary> PluginAIProviderCredentialStore::tokenSummary(
    const QString& providerIdentifier) const
{
    const auto record = loadCredential(providerIdentifier);
    const auto secret = storedSecret(providerIdentifier);
    if (!record || !secret) return std::nullopt;
    PluginAIProviderTokenSummary summary;
    summary.providerIdentifier = providerIdentifier;
    summary.providerDisplayName = record->providerDisplayName;
    summary.kind = record->kind;
    summary.tokenPreview = tokenPreview(*secret);
    summary.tokenFingerprint = PluginAIOAuthCoding::tokenFingerprint(*secret);
    summary.tokenLength = Text::graphemeCount(*secret);
    summary.hasRefreshToken = record->refreshToken && !record->refreshToken->trimmed().isEmpty();
    summary.expiresAt = record->expiresAt;
    summary.sourceDescription = record->source;
    summary.scope = record->scope;
    summary.isEnabled = record->isEnabled.value_or(true);
    return summary;
}

void PluginAIProviderCredentialStore::postCredentialsDidChange(const QString& providerIdentifier)
{
    auto post = [providerIdentifier] {
        NotificationCenter::defaultCenter().post(PluginAIProviderNotifications::credentialsDidChange, nullptr,
                                                 {{QStringLiteral("providerIdentifier"), providerIdentifier}});
    };
    if (MainQueue::isCurrent())
        post();
    else
        MainQueue::async(post);
}

void PluginAIProviderCredentialStore::postCredentialNeedsReconnect(const QString& providerIdentifier,
                                                                   const QString& displayName,
                                                                   const std::optional<QString>& reason)
{
    const QVariantMap info{{QStringLiteral("providerIdentifier"), providerIdentifier},
                           {QStringLiteral("providerDisplayName"), displayName},
                           {QStringLiteral("reason"), reason.value_or(QString())}};
    auto post = [info] {
        NotificationCenter::defaultCenter().post(PluginAIProviderNotifications::credentialNeedsReconnect, nullptr,
                                                 info);
    };
    if (MainQueue::isCurrent())
        post();
    else
        MainQueue::async(post);
}

QString PluginAIProviderCredentialStore::oauthReconnectMessage(const QString& displayName)
{
    return localizedFormat("%1 login has expired or was revoked. Open Quivyx Settings > AI Providers and click Sign "
                           "In Again.",
                           {displayName});
}

void PluginAIProviderCredentialStore::cloudSyncPreferenceChanged()
{
    const bool enabled = isCloudCredentialSyncEnabled();
    m_refreshQueue->async([this, enabled] {
        if (enabled == m_lastCloudCredentialSyncEnabled) return;
        moveItemsForCloudSync(enabled);
        postCredentialsDidChange(QString());
        m_lastCloudCredentialSyncEnabled = enabled;
    });
}

void PluginAIProviderCredentialStore::moveItemsForCloudSync(bool enabled)
{
    using Kind = PluginAIProviderStoredCredential::Kind;
    // Items are decoded by their listed account, so each moves and deletes as itself.
    for (const auto& item : m_keychain.allAIProviderCredentials(!enabled)) {
        const auto record = decodeStoredText(item.value, item.providerIdentifier);
        if (!record) continue;
        if (enabled) {
            if (record->kind == Kind::oauthExternal) {
                m_keychain.deleteAIProviderCredential(item.providerIdentifier, true);
                continue;
            }
            if (m_keychain.saveAIProviderCredential(item.value, item.providerIdentifier, record->providerDisplayName,
                                                    true))
                m_keychain.deleteAIProviderCredential(item.providerIdentifier, false);
        } else if (record->kind == Kind::apiKey) {
            m_keychain.saveAIProviderCredential(item.value, item.providerIdentifier, record->providerDisplayName,
                                                false);
        }
    }
}
