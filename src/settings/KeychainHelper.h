#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

#include "foundation/Json.h"
#include "platform/Keychain.h"

// One plug-in secret as settings sync carries it.
struct KeychainPluginSecretSnapshot {
    QString pluginIdentifier;
    QString key;
    QString value;

    bool operator==(const KeychainPluginSecretSnapshot&) const = default;
    Json toJson() const;
    // All three keys are required strings.
    static std::optional<KeychainPluginSecretSnapshot> fromJson(const Json& json);
};

// One listed AI provider credential.
struct KeychainAIProviderCredentialItem {
    QString providerIdentifier;
    QString value;
    bool operator==(const KeychainAIProviderCredentialItem&) const = default;
};

// The one gateway to the keychain for plug-in secrets and AI provider credentials. Operations
// answer success flags, optional values or lists and never throw; failures are written to the
// system log with the keychain's status text, and lastStatus() tells the caller's thread why the
// last operation failed.
class KeychainHelper {
public:
    static inline const QString pluginSecretService = QStringLiteral("Quivyx Plugin Secrets");
    static inline const QString aiProviderService = QStringLiteral("Quivyx AI Provider Accounts");
    static inline const QString accessGroup = QStringLiteral("MX4T7QK2VN.cn.corvane.quivyx.secure-configurations");

    static const KeychainHelper& shared();

    static QString pluginSecretAccount(const QString& pluginIdentifier, const QString& key);
    // The status of the calling thread's last keychain call (success when it worked).
    static qint32 lastStatus();

    // Every query names its class explicitly: a device-only and a synchronizable item coexist.
    KeychainQuery baseQuery(const QString& service, const std::optional<QString>& account, bool synchronizable) const;
    std::optional<QString> readString(const QString& service, const QString& account, bool synchronizable) const;
    QList<KeychainItem> copyMatchingItems(const KeychainQuery& query) const;

    // True when stored, or for an empty value when removed or absent. An identifier holding ":"
    // is refused: its secrets could not be told apart from another plug-in's.
    bool savePluginSecret(const QString& value, const QString& key, const QString& pluginIdentifier,
                          const std::optional<QString>& pluginDisplayName = std::nullopt,
                          const std::optional<QString>& itemLabel = std::nullopt) const;
    bool deletePluginSecret(const QString& key, const QString& pluginIdentifier) const;
    void deleteAllPluginSecrets(const QString& pluginIdentifier) const;
    void deletePluginSecrets(const QString& pluginIdentifier) const { deleteAllPluginSecrets(pluginIdentifier); }
    QList<KeychainPluginSecretSnapshot> allPluginSecrets() const;
    bool hasPluginSecrets() const;
    void restorePluginSecrets(const QList<KeychainPluginSecretSnapshot>& snapshots) const;

    bool saveAIProviderCredential(const QString& credential, const QString& providerIdentifier,
                                  const QString& displayName, bool synchronizable) const;
    bool deleteAIProviderCredential(const QString& providerIdentifier, bool synchronizable) const;
    QList<KeychainAIProviderCredentialItem> allAIProviderCredentials(bool synchronizable) const;
    std::optional<QString> readAIProviderCredential(const QString& providerIdentifier, bool synchronizable) const;

private:
    KeychainHelper() = default;
    bool storePluginSecret(const QString& value, const QString& key, const QString& pluginIdentifier,
                           const std::optional<QString>& displayName, const QString& itemLabel) const;
    bool addOrUpdate(const KeychainItem& item) const;
};

// (label, comment) of a plug-in secret item.
std::pair<QString, QString> pluginSecretItemLabels(const QString& pluginIdentifier,
                                                   const std::optional<QString>& pluginDisplayName,
                                                   const std::optional<QString>& itemLabel);
// (plug-in identifier, key) of an account "plugin:<id>:<key>".
std::optional<std::pair<QString, QString>> parsePluginSecretAccount(const QString& account);
// The account of a provider's items: its letters and numbers (any script) in lower case,
// "unknown" when none.
QString normalizeAIProviderIdentifier(const QString& providerIdentifier);
std::pair<QString, QString> aiProviderItemLabels(const QString& normalizedIdentifier, const QString& displayName,
                                                 bool synchronizable);
