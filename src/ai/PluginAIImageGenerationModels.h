#pragma once

#include "ai/model/PluginAIProviderModelSummary.h"

#include <QList>
#include <QString>

#include <optional>

// The image-generation models the validations consult (PluginAIImageGenerationRegistry in the
// application; this base knows no models).
class PluginAIImageGenerationModels {
public:
    virtual ~PluginAIImageGenerationModels() = default;
    virtual QList<PluginAIProviderModelSummary> modelSummaries(const QString& provider) const { return {}; }
    // Whether the model is an image-generation model of the provider (of any provider when absent).
    virtual bool resolvesImageModel(const std::optional<QString>& provider, const QString& model) const
    {
        return false;
    }
};
