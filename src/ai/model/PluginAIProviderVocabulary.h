#pragma once

#include "core/EnumText.h"
#include "foundation/Json.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <optional>
#include <utility>

// The closed sets of the AI side. Their raw values are their stored and exchanged form; labels
// are localized from the English text.

enum class PluginAIProviderAPIMode { openAIChatCompletions, openAIResponses, codexResponses, anthropicMessages };
enum class PluginAIProviderAuthType { apiKey, oauthExternal };
enum class PluginAIProviderModelCapability { text, image, video, audio, textToSpeech, speechToText, moderation, other };
// The application's own use cases (the core module keeps its own copy with a different alias table).
enum class PluginAIUseCase { textGeneration, imageGeneration, vision, textToSpeech, speechToText, videoGeneration };

template <>
struct QuivyxCore::EnumTexts<PluginAIProviderAPIMode> {
    static constexpr std::array<std::pair<PluginAIProviderAPIMode, const char*>, 4> items{{
        {PluginAIProviderAPIMode::openAIChatCompletions, "openai_chat_completions"},
        {PluginAIProviderAPIMode::openAIResponses, "openai_responses"},
        {PluginAIProviderAPIMode::codexResponses, "codex_responses"},
        {PluginAIProviderAPIMode::anthropicMessages, "anthropic_messages"},
    }};
};
template <>
struct QuivyxCore::EnumTexts<PluginAIProviderAuthType> {
    static constexpr std::array<std::pair<PluginAIProviderAuthType, const char*>, 2> items{{
        {PluginAIProviderAuthType::apiKey, "api_key"},
        {PluginAIProviderAuthType::oauthExternal, "oauth_external"},
    }};
};
template <>
struct QuivyxCore::EnumTexts<PluginAIProviderModelCapability> {
    static constexpr std::array<std::pair<PluginAIProviderModelCapability, const char*>, 8> items{{
        {PluginAIProviderModelCapability::text, "text"},
        {PluginAIProviderModelCapability::image, "image"},
        {PluginAIProviderModelCapability::video, "video"},
        {PluginAIProviderModelCapability::audio, "audio"},
        {PluginAIProviderModelCapability::textToSpeech, "tts"},
        {PluginAIProviderModelCapability::speechToText, "stt"},
        {PluginAIProviderModelCapability::moderation, "moderation"},
        {PluginAIProviderModelCapability::other, "other"},
    }};
};
template <>
struct QuivyxCore::EnumTexts<PluginAIUseCase> {
    static constexpr std::array<std::pair<PluginAIUseCase, const char*>, 6> items{{
        {PluginAIUseCase::textGeneration, "textGeneration"},
        {PluginAIUseCase::imageGeneration, "imageGeneration"},
        {PluginAIUseCase::vision, "vision"},
        {PluginAIUseCase::textToSpeech, "tts"},
        {PluginAIUseCase::speechToText, "stt"},
        {PluginAIUseCase::videoGeneration, "videoGeneration"},
    }};
};

// Raw value, exact lookup and label of each set.
QString toString(PluginAIProviderAPIMode value);
QString toString(PluginAIProviderAuthType value);
QString toString(PluginAIProviderModelCapability value);
QString toString(PluginAIUseCase value);
template <class E>
std::optional<E> aiRawValue(const QString& text)
{
    return QuivyxCore::fromString<E>(text);
}
QString displayName(PluginAIProviderAPIMode value);
QString displayName(PluginAIProviderAuthType value);
QString displayName(PluginAIProviderModelCapability value);
QString displayName(PluginAIUseCase value);

// Strict decoding of a stored raw value: DataCorrupted for any other text or a non-text.
template <class E>
E decodeAIRawValue(const Json& value, const char* key)
{
    if (!value.is_string()) JsonCoding::throwTypeMismatch(key, "String");
    const QString text = QString::fromStdString(value.get<std::string>());
    if (auto decoded = aiRawValue<E>(text)) return *decoded;
    throw DecodingError(DecodingError::DataCorrupted,
                        QStringLiteral("Cannot initialize from invalid String value %1").arg(text));
}

namespace PluginAIUseCases {
QList<PluginAIProviderModelCapability> acceptedCapabilities(PluginAIUseCase useCase);
bool isChatCompatible(PluginAIUseCase useCase);
// Lenient: any synonym of the table, compared by its normalized key.
std::optional<PluginAIUseCase> fromName(const std::optional<QString>& name);
// The use case a plug-in's request options name; an unknown name under an early key does not hide
// a known one under a later key.
std::optional<PluginAIUseCase> fromRequestOptions(const QVariantMap& options);
// Lenient decoding of one JSON text; fails with "Unsupported AI use case: <text>".
PluginAIUseCase decode(const Json& value);
}  // namespace PluginAIUseCases

// Trimmed, lower-cased, letters and numbers only (Unicode). May be empty.
QString normalizeIdentifierKey(const QString& text);
// Without duplicates, in declaration order.
QList<PluginAIProviderModelCapability> orderedCapabilities(const QList<PluginAIProviderModelCapability>& capabilities);
// A script value that is a non-blank text, trimmed; numbers and flags are not converted.
std::optional<QString> trimmedTextOption(const QVariant& value);
