#include "ai/model/BuiltInModelCapabilities.h"
#include "ai/model/PluginAIProviderVocabulary.h"

#include <gtest/gtest.h>

namespace {

using C = PluginAIProviderModelCapability;

TEST(PluginAIProviderVocabularyTest, NormalizeIdentifierKeyKeepsUnicodeLettersAndDigits)
{
    const std::pair<const char*, const char*> cases[] = {
        {"OpenAI-Codex ", "openaicodex"},
        {"LM Studio", "lmstudio"},
        {"gpt-4o", "gpt4o"},
        {"", ""},
        {"   \n", ""},
        {"-/._", ""},
        {"Ünïcode Model 2", "ünïcodemodel2"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(normalizeIdentifierKey(QString::fromUtf8(input)), QString::fromUtf8(expected)) << input;
}

TEST(PluginAIProviderVocabularyTest, UseCaseFromNameIsLenientOnTheNormalizedKey)
{
    const std::pair<const char*, std::optional<PluginAIUseCase>> cases[] = {
        {"  Speech-to-Text ", PluginAIUseCase::speechToText},
        {"OCR", PluginAIUseCase::vision},
        {"txt2img", PluginAIUseCase::imageGeneration},
        {"TEXT TO IMAGE", PluginAIUseCase::imageGeneration},
        {"imagegenerate", PluginAIUseCase::imageGeneration},
        // The core module's alias, not this table's.
        {"imagecreation", std::nullopt},
        {"tts-1", std::nullopt},
        {"", std::nullopt},
        {"Text Generation", PluginAIUseCase::textGeneration},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(PluginAIUseCases::fromName(QString::fromUtf8(input)), expected) << input;
    EXPECT_EQ(PluginAIUseCases::fromName(std::nullopt), std::nullopt);
    for (auto useCase : QuivyxCore::allCases<PluginAIUseCase>())
        EXPECT_EQ(PluginAIUseCases::fromName(toString(useCase)), useCase);
}

TEST(PluginAIProviderVocabularyTest, UseCaseFromRequestOptionsSkipsUnusableKeys)
{
    EXPECT_EQ(PluginAIUseCases::fromRequestOptions({{"useCase", "bogus"}, {"role", "image"}}),
              PluginAIUseCase::imageGeneration);
    EXPECT_EQ(PluginAIUseCases::fromRequestOptions({{"useCase", 3}}), std::nullopt);
    EXPECT_EQ(PluginAIUseCases::fromRequestOptions({{"use_case", "   "}, {"aiRole", "vision"}}),
              PluginAIUseCase::vision);
    EXPECT_EQ(PluginAIUseCases::fromRequestOptions({}), std::nullopt);
}

TEST(PluginAIProviderVocabularyTest, StrictRawValuesLenientUseCaseDecoding)
{
    EXPECT_EQ(aiRawValue<PluginAIProviderModelCapability>("textToSpeech"), std::nullopt);
    EXPECT_EQ(aiRawValue<PluginAIProviderModelCapability>("TTS"), std::nullopt);
    EXPECT_EQ(aiRawValue<PluginAIProviderModelCapability>("tts"), C::textToSpeech);
    EXPECT_EQ(displayName(PluginAIProviderAuthType::oauthExternal), QStringLiteral("Login"));
    EXPECT_EQ(PluginAIUseCases::decode(Json("Text Generation")), PluginAIUseCase::textGeneration);
    try {
        PluginAIUseCases::decode(Json("embedding"));
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.description, QStringLiteral("Unsupported AI use case: embedding"));
    }
    EXPECT_THROW(decodeAIRawValue<PluginAIProviderAPIMode>(Json("openai_chat"), "apiMode"), DecodingError);
    EXPECT_EQ(PluginAIUseCases::acceptedCapabilities(PluginAIUseCase::textToSpeech),
              (QList<C>{C::textToSpeech, C::audio}));
    EXPECT_TRUE(PluginAIUseCases::isChatCompatible(PluginAIUseCase::vision));
    EXPECT_FALSE(PluginAIUseCases::isChatCompatible(PluginAIUseCase::imageGeneration));
}

TEST(PluginAIProviderVocabularyTest, OrderedCapabilitiesDeduplicatesInDeclarationOrder)
{
    EXPECT_EQ(orderedCapabilities({C::other, C::text, C::image, C::text}), (QList<C>{C::text, C::image, C::other}));
    EXPECT_EQ(orderedCapabilities({}), QList<C>{});
}

TEST(BuiltInModelCapabilitiesTest, ExactVariantsPathsAndExclusions)
{
    using Caps = std::optional<QList<C>>;
    const Caps text = QList<C>{C::text};
    const std::pair<const char*, Caps> cases[] = {
        {" GPT-4o ", text},
        {"gpt-4o-2024-08-06", text},
        {"o1-mini-2024-09-12", text},
        {"claude-3-5-sonnet-latest", text},
        {"gpt-4o-transcribe", text},
        {"tts-1", QList<C>{C::textToSpeech}},
        {"tts-1-hd-1106", std::nullopt},
        {"imagen-3", QList<C>{C::image}},
        {"imagen-3.0-generate-002", std::nullopt},
        {"gpt-4o-mini-tts", std::nullopt},
        {"gpt-4o-audio-preview", std::nullopt},
        {"gpt-4o-realtime-preview", std::nullopt},
        {"gemini-2.0-flash-live-001", std::nullopt},
        {"openai/gpt-4o", text},
        {"models/gemini-2.5-pro-exp", text},
        {"gpt-4o/custom", text},
        {"whisper-large", std::nullopt},
        {"o3", std::nullopt},
        {"claude-sonnet-4-20250514", std::nullopt},
        {"", std::nullopt},
        {"/", std::nullopt},
        {"//", std::nullopt},
        {"text-moderation-latest", QList<C>{C::moderation}},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(builtInModelCapabilities(input), expected) << input;
}

}  // namespace
