#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "ai/model/PluginAIProviderVocabulary.h"
#include "foundation/Json.h"

// How a plug-in, or one of its actions, uses AI providers.
struct PluginAIConfiguration {
    std::optional<PluginAIUseCase> role;
    std::optional<PluginAIUseCase> useCase;
    std::optional<QString> providerKey;
    std::optional<QString> modelKey;
    // When present and not empty, the only provider keys the provider proxy may use for the plug-in.
    std::optional<QStringList> allowedProviders;

    bool operator==(const PluginAIConfiguration&) const = default;

    // role, else useCase, else text generation.
    PluginAIUseCase effectiveRole() const;

    Json toJson() const;
    // "role" and "useCase" accept the use-case synonyms; all keys are optional.
    static PluginAIConfiguration fromJson(const Json& json, const QString& path = {});
};
