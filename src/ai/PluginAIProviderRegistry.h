#pragma once

#include "ai/model/PluginAIProviderAccountSummary.h"
#include "ai/model/PluginAIProviderProfile.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class PluginAIProviderCredentialStore;

// Where provider profiles come from. Every profile it returns has the account's stored API-mode
// choice applied; each lookup reads the keyring afresh.
class PluginAIProviderRegistry {
public:
    static PluginAIProviderRegistry& shared();
    PluginAIProviderRegistry(QList<PluginAIProviderProfile> profiles, PluginAIProviderCredentialStore& store);

    const QList<PluginAIProviderProfile>& profiles() const { return m_profiles; }

    // Blank names select "openai"; identifiers win over aliases.
    std::optional<PluginAIProviderProfile> profileForNameOrAlias(const std::optional<QString>& name) const;
    std::optional<PluginAIProviderProfile> profileForCredentialProvider(const QString& accountKey) const;

    QList<QVariantMap> scriptProfileDictionaries(const QStringList& declaredHosts) const;
    QVariantMap scriptDictionary(const PluginAIProviderProfile& profile, const QStringList& declaredHosts) const;
    PluginAIProviderAccountSummary accountSummary(const PluginAIProviderProfile& profile) const;
    // One per account key, the first profile of each key.
    QList<PluginAIProviderAccountSummary> accountSummaries() const;
    QList<PluginAIProviderAccountSummary> configuredAccountSummaries() const;

    // A declared host matches a supported one exactly or across a dot boundary either way.
    static bool supportsDeclaredPluginHosts(const QStringList& declaredHosts, const QStringList& supportedHosts);

private:
    PluginAIProviderProfile withStoredCredential(const PluginAIProviderProfile& profile) const;
    static PluginAIProviderAccountSummary summaryOf(const PluginAIProviderProfile& profile,
                                                    const std::optional<PluginAIProviderStoredCredential>& stored);

    QList<PluginAIProviderProfile> m_profiles;
    PluginAIProviderCredentialStore& m_store;
};
