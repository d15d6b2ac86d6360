#include "ai/PluginAIModelValidation.h"

#include "ai/PluginAIImageGenerationModels.h"
#include "ai/PluginAIProviderModelDiscovery.h"
#include "ai/PluginAIProviderRegistry.h"
#include "ai/model/PluginAIProxyError.h"
#include "foundation/Localization.h"

PluginAIModelValidation::PluginAIModelValidation(PluginAIProviderRegistry& registry,
                                                 PluginAIProviderModelDiscovery& discovery,
                                                 const PluginAIImageGenerationModels& imageModels)
    : m_registry(registry), m_discovery(discovery), m_imageModels(imageModels)
{}

QString PluginAIModelValidation::accountKey(const QString& provider) const
{
    auto profile = m_registry.profileForCredentialProvider(provider);
    if (!profile) profile = m_registry.profileForNameOrAlias(provider);
    return profile ? profile->credentialProviderIdentifier : provider;
}

std::optional<QString> PluginAIModelValidation::canonicalProviderIdentifier(
    const std::optional<QString>& provider) const
{
    if (!provider || provider->trimmed().isEmpty()) return std::nullopt;
    return accountKey(*provider);
}

QList<PluginAIProviderModelSummary> PluginAIModelValidation::availableModelSummaries(
    const std::optional<QString>& provider) const
{
    if (!provider || provider->trimmed().isEmpty()) return {};
    const QString key = accountKey(*provider);
    return mergeAvailableModelSummaries(m_discovery.cachedModels(key) + m_imageModels.modelSummaries(key));
}

QList<PluginAIProviderModelSummary> PluginAIModelValidation::modelSummariesForUseCase(
    const std::optional<QString>& provider, PluginAIUseCase useCase, const QStringList& allowedModels) const
{
    if (!provider || provider->trimmed().isEmpty()) return {};
    const auto models = availableModelSummaries(accountKey(*provider));
    QList<PluginAIProviderModelSummary> serving;
    for (const auto& model : models)
        if (modelSupportsUseCase(model, useCase)) serving.append(model);
    if (serving.isEmpty() && PluginAIUseCases::isChatCompatible(useCase)) serving = models;
    const QSet<QString> allowed = normalizedKeySet(allowedModels);
    if (allowed.isEmpty()) return serving;
    QList<PluginAIProviderModelSummary> kept;
    for (const auto& model : serving)
        if (allowed.contains(normalizeIdentifierKey(model.id)) ||
            allowed.contains(normalizeIdentifierKey(model.displayName)))
            kept.append(model);
    return kept;
}

QSet<QString> PluginAIModelValidation::canonicalAllowedProviderKeys(const QStringList& allowedProviders) const
{
    QSet<QString> keys;
    for (const QString& entry : allowedProviders)
        if (!entry.trimmed().isEmpty()) keys.insert(normalizeIdentifierKey(accountKey(entry)));
    return keys;
}

QList<PluginAIProviderAccountSummary> PluginAIModelValidation::usableProviderAccounts(
    PluginAIUseCase useCase, const QStringList& allowedProviders) const
{
    const QSet<QString> allowed = canonicalAllowedProviderKeys(allowedProviders);
    QList<PluginAIProviderAccountSummary> usable;
    for (const auto& account : m_registry.configuredAccountSummaries()) {
        if (!account.isEnabled) continue;
        if (modelSummariesForUseCase(account.identifier, useCase, {}).isEmpty()) continue;
        if (!allowed.isEmpty() && !allowed.contains(normalizeIdentifierKey(account.identifier))) continue;
        usable.append(account);
    }
    return usable;
}

void PluginAIModelValidation::validateProviderAllowed(const PluginAIProviderProfile& profile,
                                                      const QStringList* allowedProviders) const
{
    if (!allowedProviders) return;
    const QSet<QString> allowed = canonicalAllowedProviderKeys(*allowedProviders);
    if (allowed.isEmpty() || allowed.contains(normalizeIdentifierKey(profile.credentialProviderIdentifier))) return;
    throw PluginAIProxyError(localizedFormat("Unsupported AI provider '%1'.", {profile.displayName}));
}

void PluginAIModelValidation::validateModelForUseCase(const QString& model, const QString& provider,
                                                      PluginAIUseCase useCase, const QString& operation) const
{
    const QString trimmed = model.trimmed();
    if (trimmed.isEmpty()) return;
    const QString label = displayName(useCase).toLower();
    if (useCase == PluginAIUseCase::imageGeneration) {
        if (m_imageModels.resolvesImageModel(provider, trimmed)) return;
        throw PluginAIProxyError(
            localizedFormat("%1 requires an image-generation model for %2.", {operation, provider}));
    }
    if (m_imageModels.resolvesImageModel(provider, trimmed) || m_imageModels.resolvesImageModel(std::nullopt, trimmed))
        throw PluginAIProxyError(localizedFormat("%1 requires a %2 model, but '%3' is an image-generation model.",
                                                 {operation, label, trimmed}));
    const auto snapshot = m_discovery.cacheSnapshot(normalizeIdentifierKey(provider));
    if (!snapshot) return;
    for (const auto& cached : snapshot->models) {
        if (cached.id.trimmed().compare(trimmed, Qt::CaseInsensitive) != 0 &&
            cached.displayName.trimmed().compare(trimmed, Qt::CaseInsensitive) != 0)
            continue;
        if (modelSupportsUseCase(cached, useCase)) return;
        QStringList labels;
        for (auto capability : cached.capabilities) labels.append(displayName(capability));
        throw PluginAIProxyError(localizedFormat("%1 requires a %2 model. '%3' is classified as %4.",
                                                 {operation, label, trimmed, labels.join(QStringLiteral(", "))}));
    }
}
