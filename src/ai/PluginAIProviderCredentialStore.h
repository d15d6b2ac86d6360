#pragma once

#include "ai/model/PluginAIProviderProfile.h"
#include "ai/model/PluginAIProviderRuntimeCredential.h"
#include "ai/model/PluginAIProviderStoredCredential.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Queues.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class KeychainHelper;
class UserDefaults;
class PluginAIOAuthTokenRefresher;

namespace PluginAIProviderNotifications {
inline const QString credentialsDidChange = QStringLiteral("com.Quivyx.pluginAIProviderCredentialsDidChange");
inline const QString credentialNeedsReconnect = QStringLiteral("com.Quivyx.pluginAIProviderCredentialNeedsReconnect");
}  // namespace PluginAIProviderNotifications

// The user's AI provider accounts: one keyring record per account key, device-only or (API keys
// with cloud sync on) synchronizable. Keyring failures never throw: a failed read is no record, a
// failed write answers false.
class PluginAIProviderCredentialStore {
public:
    static PluginAIProviderCredentialStore& shared();
    // groupDefaults: the shared suite holding the cloud-sync switches.
    PluginAIProviderCredentialStore(UserDefaults& groupDefaults, const KeychainHelper& keychain);
    ~PluginAIProviderCredentialStore();
    PluginAIProviderCredentialStore(const PluginAIProviderCredentialStore&) = delete;
    PluginAIProviderCredentialStore& operator=(const PluginAIProviderCredentialStore&) = delete;

    // The device-only item wins over the synchronizable one. Text that is not a JSON object is a
    // legacy bare secret; a JSON object that does not decode is a damaged record: no record, logged,
    // and left in place.
    std::optional<PluginAIProviderStoredCredential> loadCredential(const QString& providerIdentifier) const;
    // Every stored account's record from two listings (device-only wins), keyed by keyring account:
    // what a whole account list needs, read at once instead of two queries per account.
    QHash<QString, PluginAIProviderStoredCredential> loadAllCredentials() const;
    bool saveCredential(const PluginAIProviderStoredCredential& record);
    std::optional<QString> storedSecret(const QString& providerIdentifier) const;
    bool invalidateOAuthCredential(const QString& providerIdentifier, const QString& displayName,
                                   const std::optional<QString>& reason);
    // Throws PluginAIProxyError. OAuth records refresh on the refresh queue when near expiry.
    PluginAIProviderRuntimeCredential resolveRuntimeCredential(const PluginAIProviderProfile& profile);
    // After a rejected request: refreshes unless another refresh already replaced the rejected token.
    PluginAIProviderRuntimeCredential refreshRuntimeCredential(const PluginAIProviderProfile& profile,
                                                               const std::optional<QString>& rejectedToken);
    std::optional<PluginAIProviderTokenSummary> tokenSummary(const QString& providerIdentifier) const;

    // Always delivered on the main thread.
    static void postCredentialsDidChange(const QString& providerIdentifier);
    static void postCredentialNeedsReconnect(const QString& providerIdentifier, const QString& displayName,
                                             const std::optional<QString>& reason);
    static QString oauthReconnectMessage(const QString& displayName);
    // Bullets for short secrets; only a secret of 40 characters or more shows its ends.
    static QString tokenPreview(const QString& secret);

    bool isCloudCredentialSyncEnabled() const;
    const KeychainHelper& keychain() const { return m_keychain; }
    SerialQueue& refreshQueue() { return *m_refreshQueue; }
    PluginAIOAuthTokenRefresher& refresher() { return *m_refresher; }

private:
    void cloudSyncPreferenceChanged();
    void moveItemsForCloudSync(bool enabled);
    std::optional<PluginAIProviderStoredCredential> decodeStoredText(const QString& text,
                                                                     const QString& providerIdentifier) const;

    UserDefaults& m_groupDefaults;
    const KeychainHelper& m_keychain;
    bool m_lastCloudCredentialSyncEnabled = false;  // written only on the refresh queue
    NotificationObservation m_cloudSyncObservation;
    std::unique_ptr<PluginAIOAuthTokenRefresher> m_refresher;
    // Last: destroyed first, so queued work still finds the members above.
    std::unique_ptr<SerialQueue> m_refreshQueue;
};
