#pragma once

#include "ai/PluginAIImageGenerationModels.h"
#include "ai/model/PluginAIProviderVocabulary.h"

#include <QList>
#include <QString>

#include <optional>

class PluginAIProviderRegistry;
class PluginAIProviderModelDiscovery;

// An image-generation model of one provider account.
struct PluginAIImageModelProfile {
    QString providerIdentifier;
    QString providerDisplayName;
    QString identifier;
    QString displayName;
    QString backingModel;
    std::optional<QString> quality;
    std::optional<QString> defaultSize;
    QString source;  // "discovered": from the account's cached model list
    PluginAIProviderAPIMode apiMode = PluginAIProviderAPIMode::openAIChatCompletions;
    bool supportsReferenceImages = false;

    friend bool operator==(const PluginAIImageModelProfile&, const PluginAIImageModelProfile&) = default;
};

// The image-generation models of each account. No built-in model list exists here, so an
// account's image models are the ones its model discovery marked with the image capability.
class PluginAIImageGenerationRegistry : public PluginAIImageGenerationModels {
public:
    static PluginAIImageGenerationRegistry& shared();
    PluginAIImageGenerationRegistry(PluginAIProviderRegistry& registry, PluginAIProviderModelDiscovery& discovery);

    QList<PluginAIProviderModelSummary> modelSummaries(const QString& provider) const override;
    // A blank model gives the account's default (first) image model.
    std::optional<PluginAIImageModelProfile> resolveModel(const std::optional<QString>& provider,
                                                          const std::optional<QString>& model) const;
    bool resolvesImageModel(const std::optional<QString>& provider, const QString& model) const override;

private:
    QString accountKey(const QString& provider) const;
    QList<PluginAIImageModelProfile> discoveredModels(const QString& account) const;

    PluginAIProviderRegistry& m_registry;
    PluginAIProviderModelDiscovery& m_discovery;
};
