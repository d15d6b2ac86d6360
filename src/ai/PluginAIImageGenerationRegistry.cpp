#include "ai/PluginAIImageGenerationRegistry.h"

#include "ai/PluginAIProviderModelDiscovery.h"
#include "ai/PluginAIProviderRegistry.h"

PluginAIImageGenerationRegistry& PluginAIImageGenerationRegistry::shared()
{
    static PluginAIImageGenerationRegistry registry(PluginAIProviderRegistry::shared(),
                                                    PluginAIProviderModelDiscovery::shared());
    return registry;
}

PluginAIImageGenerationRegistry::PluginAIImageGenerationRegistry(PluginAIProviderRegistry& registry,
                                                                 PluginAIProviderModelDiscovery& discovery)
    : m_registry(registry), m_discovery(discovery)
{}

QString PluginAIImageGenerationRegistry::accountKey(const QString& provider) const
{
    const QString trimmed = provider.trimmed();
    if (trimmed.isEmpty()) return {};
    auto profile = m_registry.profileForCredentialProvider(trimmed);
    if (!profile) profile = m_registry.profileForNameOrAlias(trimmed);
    return profile ? profile->credentialProviderIdentifier : normalizeIdentifierKey(trimmed);
}

QList<PluginAIImageModelProfile> PluginAIImageGenerationRegistry::discoveredModels(const QString& account) const
{
    QList<PluginAIImageModelProfile> models;
    if (account.isEmpty()) return models;
    const auto profile = m_registry.profileForCredentialProvider(account);
    for (const auto& cached : m_discovery.cachedModels(account)) {
        if (!cached.capabilities.contains(PluginAIProviderModelCapability::image)) continue;
        PluginAIImageModelProfile model;
        model.providerIdentifier = account;
        model.providerDisplayName = profile ? profile->displayName : account;
        model.identifier = cached.id;
        model.displayName = cached.displayName.isEmpty() ? cached.id : cached.displayName;
        model.backingModel = cached.id;
        model.source = QStringLiteral("discovered");
        if (profile) model.apiMode = profile->apiMode;
        models.append(model);
    }
    return models;
}

QList<PluginAIProviderModelSummary> PluginAIImageGenerationRegistry::modelSummaries(const QString& provider) const
{
    QList<PluginAIProviderModelSummary> summaries;
    for (const auto& model : discoveredModels(accountKey(provider))) {
        PluginAIProviderModelSummary summary;
        summary.id = model.identifier;
        summary.displayName = model.displayName;
        summary.capabilities = {PluginAIProviderModelCapability::image};
        summary.inputModalities = {QStringLiteral("text")};
        summaries.append(summary);
    }
    return summaries;
}

std::optional<PluginAIImageModelProfile> PluginAIImageGenerationRegistry::resolveModel(
    const std::optional<QString>& provider, const std::optional<QString>& model) const
{
    const bool hasProvider = provider && !provider->trimmed().isEmpty();
    const QList<PluginAIImageModelProfile> models =
        hasProvider ? discoveredModels(accountKey(*provider)) : QList<PluginAIImageModelProfile>();
    const QString wanted = model.value_or(QString()).trimmed();
    if (wanted.isEmpty()) {
        if (models.isEmpty()) return std::nullopt;
        return models.front();
    }
    for (const auto& candidate : models)
        if (candidate.identifier.compare(wanted, Qt::CaseInsensitive) == 0 ||
            candidate.displayName.compare(wanted, Qt::CaseInsensitive) == 0 ||
            candidate.backingModel.compare(wanted, Qt::CaseInsensitive) == 0)
            return candidate;
    return std::nullopt;
}

bool PluginAIImageGenerationRegistry::resolvesImageModel(const std::optional<QString>& provider,
                                                         const QString& model) const
{
    return resolveModel(provider, model).has_value();
}
