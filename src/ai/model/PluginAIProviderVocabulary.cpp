#include "ai/model/PluginAIProviderVocabulary.h"

#include "foundation/Localization.h"

QString toString(PluginAIProviderAPIMode value)
{
    return QuivyxCore::toString(value);
}
QString toString(PluginAIProviderAuthType value)
{
    return QuivyxCore::toString(value);
}
QString toString(PluginAIProviderModelCapability value)
{
    return QuivyxCore::toString(value);
}
QString toString(PluginAIUseCase value)
{
    return QuivyxCore::toString(value);
}

QString displayName(PluginAIProviderAPIMode value)
{
    switch (value) {
    case PluginAIProviderAPIMode::openAIChatCompletions: return localized("Chat Completions");
    case PluginAIProviderAPIMode::openAIResponses: return localized("Responses API");
    case PluginAIProviderAPIMode::codexResponses: return localized("Codex Responses");
    case PluginAIProviderAPIMode::anthropicMessages: return localized("Anthropic Messages");
    }
    return {};
}

QString displayName(PluginAIProviderAuthType value)
{
    return value == PluginAIProviderAuthType::apiKey ? localized("API Key") : localized("Login");
}

QString displayName(PluginAIProviderModelCapability value)
{
    switch (value) {
    case PluginAIProviderModelCapability::text: return localized("Text");
    case PluginAIProviderModelCapability::image: return localized("Image");
    case PluginAIProviderModelCapability::video: return localized("Video");
    case PluginAIProviderModelCapability::audio: return localized("Audio");
    case PluginAIProviderModelCapability::textToSpeech: return localized("Text to Speech");
    case PluginAIProviderModelCapability::speechToText: return localized("Speech to Text");
    case PluginAIProviderModelCapability::moderation: return localized("Moderation");
    case PluginAIProviderModelCapability::other: return localized("Other");
    }
    return {};
}

QString displayName(PluginAIUseCase value)
{
    switch (value) {
    case PluginAIUseCase::textGeneration: return localized("Text Generation");
    case PluginAIUseCase::imageGeneration: return localized("Image Generation");
    case PluginAIUseCase::vision: return localized("Vision");
    case PluginAIUseCase::textToSpeech: return localized("Text to Speech");
    case PluginAIUseCase::speechToText: return localized("Speech to Text");
    case PluginAIUseCase::videoGeneration: return localized("Video Generation");
    }
    return {};
}

namespace PluginAIUseCases {

namespace {
struct UseCaseSynonyms {
    PluginAIUseCase useCase;
    std::initializer_list<const char*> words;
};
const UseCaseSynonyms useCaseSynonymTable[] = {
    {PluginAIUseCase::textGeneration,
     {"text", "chat", "completion", "textgeneration", "texttotext", "text2text", "conversation"}},
    {PluginAIUseCase::imageGeneration,
     {"image", "imagegeneration", "generateimage", "imagegenerate", "texttoimage", "text2image", "txt2img"}},
    {PluginAIUseCase::vision, {"vision", "imageunderstanding", "imagetotext", "image2text", "ocr"}},
    {PluginAIUseCase::textToSpeech, {"tts", "texttospeech", "text2speech", "speechgeneration", "voicegeneration"}},
    {PluginAIUseCase::speechToText, {"stt", "speechtotext", "speech2text", "transcription", "transcribe"}},
    {PluginAIUseCase::videoGeneration, {"video", "videogeneration", "texttovideo", "text2video"}},
};
}  // namespace

QList<PluginAIProviderModelCapability> acceptedCapabilities(PluginAIUseCase useCase)
{
    using C = PluginAIProviderModelCapability;
    switch (useCase) {
    case PluginAIUseCase::textGeneration:
    case PluginAIUseCase::vision: return {C::text};
    case PluginAIUseCase::imageGeneration: return {C::image};
    case PluginAIUseCase::textToSpeech: return {C::textToSpeech, C::audio};
    case PluginAIUseCase::speechToText: return {C::speechToText, C::audio};
    case PluginAIUseCase::videoGeneration: return {C::video};
    }
    return {};
}

bool isChatCompatible(PluginAIUseCase useCase)
{
    return useCase == PluginAIUseCase::textGeneration || useCase == PluginAIUseCase::vision;
}

std::optional<PluginAIUseCase> fromName(const std::optional<QString>& name)
{
    if (!name) return std::nullopt;
    const QString key = normalizeIdentifierKey(*name);
    for (const auto& entry : useCaseSynonymTable)
        for (const char* word : entry.words)
            if (key == QLatin1String(word)) return entry.useCase;
    return std::nullopt;
}

std::optional<PluginAIUseCase> fromRequestOptions(const QVariantMap& options)
{
    for (const char* key : {"useCase", "use_case", "role", "aiRole", "ai_role"}) {
        const auto it = options.constFind(QLatin1String(key));
        if (it == options.constEnd()) continue;
        if (auto useCase = fromName(trimmedTextOption(*it))) return useCase;
    }
    return std::nullopt;
}

PluginAIUseCase decode(const Json& value)
{
    if (!value.is_string())
        throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("Expected to decode String."));
    const QString text = QString::fromStdString(value.get<std::string>());
    if (auto useCase = fromName(text)) return *useCase;
    throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("Unsupported AI use case: ") + text);
}

}  // namespace PluginAIUseCases

QString normalizeIdentifierKey(const QString& text)
{
    const QString lowered = text.trimmed().toLower();
    QString key;
    key.reserve(lowered.size());
    for (char32_t codePoint : lowered.toUcs4()) {
        if (QChar::isLetterOrNumber(codePoint)) key.append(QString::fromUcs4(&codePoint, 1));
    }
    return key;
}

QList<PluginAIProviderModelCapability> orderedCapabilities(const QList<PluginAIProviderModelCapability>& capabilities)
{
    QList<PluginAIProviderModelCapability> ordered;
    for (auto capability : QuivyxCore::allCases<PluginAIProviderModelCapability>())
        if (capabilities.contains(capability)) ordered.append(capability);
    return ordered;
}

std::optional<QString> trimmedTextOption(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}
