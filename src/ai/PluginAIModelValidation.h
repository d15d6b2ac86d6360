#pragma once

#include "ai/model/PluginAIProviderAccountSummary.h"
#include "ai/model/PluginAIProviderModelSummary.h"
#include "ai/model/PluginAIProviderProfile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class PluginAIProviderRegistry;
class PluginAIProviderModelDiscovery;
class PluginAIImageGenerationModels;

// Which models and accounts serve a use case, and whether a request's provider and model may be used.
class PluginAIModelValidation {
public:
    PluginAIModelValidation(PluginAIProviderRegistry& registry, PluginAIProviderModelDiscovery& discovery,
                            const PluginAIImageGenerationModels& imageModels);

    QString accountKey(const QString& provider) const;
    std::optional<QString> canonicalProviderIdentifier(const std::optional<QString>& provider) const;
    QList<PluginAIProviderModelSummary> availableModelSummaries(const std::optional<QString>& provider) const;
    QList<PluginAIProviderModelSummary> modelSummariesForUseCase(const std::optional<QString>& provider,
                                                                 PluginAIUseCase useCase,
                                                                 const QStringList& allowedModels) const;
    QList<PluginAIProviderAccountSummary> usableProviderAccounts(PluginAIUseCase useCase,
                                                                 const QStringList& allowedProviders) const;
    QSet<QString> canonicalAllowedProviderKeys(const QStringList& allowedProviders) const;
    // allowedProviders: the plug-in configuration's list; nullptr when there is no configuration.
    void validateProviderAllowed(const PluginAIProviderProfile& profile, const QStringList* allowedProviders) const;
    void validateModelForUseCase(const QString& model, const QString& provider, PluginAIUseCase useCase,
                                 const QString& operation) const;

private:
    PluginAIProviderRegistry& m_registry;
    PluginAIProviderModelDiscovery& m_discovery;
    const PluginAIImageGenerationModels& m_imageModels;
};
