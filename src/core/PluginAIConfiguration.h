#pragma once

#include "core/EnumText.h"
#include "foundation/Json.h"

#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace QuivyxCore {

// The kind of AI work a plug-in or action needs.
enum class PluginAIUseCase { textGeneration, imageGeneration, vision, textToSpeech, speechToText, videoGeneration };

template <>
struct EnumTexts<PluginAIUseCase> {
    static constexpr std::array<std::pair<PluginAIUseCase, const char*>, 6> items{{
        {PluginAIUseCase::textGeneration, "textGeneration"},
        {PluginAIUseCase::imageGeneration, "imageGeneration"},
        {PluginAIUseCase::vision, "vision"},
        {PluginAIUseCase::textToSpeech, "tts"},
        {PluginAIUseCase::speechToText, "stt"},
        {PluginAIUseCase::videoGeneration, "videoGeneration"},
    }};
};

namespace PluginAIUseCases {
// Trim, lower-case, keep letters and digits only, then look the word up in the alias table.
std::optional<PluginAIUseCase> fromAlias(const std::optional<QString>& text);
// Lenient decode of one JSON string through fromAlias; DataCorrupted names the text as written.
PluginAIUseCase fromJson(const Json& json, const QString& path = {});
}  // namespace PluginAIUseCases

// The AI requirement of a manifest or of one action.
struct PluginAIConfiguration {
    std::optional<PluginAIUseCase> role;
    std::optional<PluginAIUseCase> useCase;
    std::optional<QString> providerKey;
    std::optional<QString> modelKey;

    // role, else useCase, else textGeneration.
    PluginAIUseCase resolvedUseCase() const;
    // providerKey equal to key, or else modelKey equal to key.
    bool matchesKey(const QString& key) const;

    Json toJson() const;
    static PluginAIConfiguration fromJson(const Json& json, const QString& path = {});

    friend bool operator==(const PluginAIConfiguration&, const PluginAIConfiguration&) = default;
};

}  // namespace QuivyxCore
