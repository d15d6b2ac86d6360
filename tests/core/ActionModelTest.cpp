#include "CoreTestSupport.h"

#include "core/ActionDescriptor.h"
#include "core/ActionError.h"
#include "core/ActionProgress.h"
#include "core/CoreCoding.h"
#include "core/ExecutionContext.h"
#include "core/PluginAIConfiguration.h"
#include "core/PluginConfigurationItem.h"
#include "core/PluginPermission.h"
#include "core/TranslatableString.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QuivyxCore;

TEST(CoreActionModel, ErrorDescriptions)
{
    using K = ActionInputKind;
    const struct {
        ActionError error;
        const char* text;
    } cases[] = {
        {ActionError::unsupportedInput({K::url, K::files, K::text}, K::image),
         "Unsupported input image. Expected: files, text, url."},
        {ActionError::unsupportedInput({}, K::text), "Unsupported input text. Expected: ."},
        {ActionError::permissionDenied(ActionCapability::clipboardWrite),
         "Permission denied for capability: clipboardWrite."},
        {ActionError::invalidInput(QString()), "Invalid input: "},
        {ActionError::actionNotFound(QStringLiteral("x.y")), "Action not found: x.y"},
        {ActionError::executionFailed(QStringLiteral("boom")), "The action failed: boom"},
        {ActionError::domainNotDeclared(QStringLiteral("a.com")),
         "The action did not declare network access to a.com."},
        {ActionError::domainNotAuthorized(QStringLiteral("a.com")),
         "Network access has not been authorized for a.com."},
        {ActionError::timedOut(), "The action timed out."},
        {ActionError::cancelled(), "The action was cancelled."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.text));
    EXPECT_FALSE(ActionError::timedOut() == ActionError::cancelled());
    const auto unsupported = ActionError::unsupportedInput({K::url}, K::text);
    EXPECT_EQ(unsupported.expected(), std::set<ActionInputKind>{K::url});
    EXPECT_EQ(unsupported.actual(), K::text);
    EXPECT_TRUE(unsupported == ActionError::unsupportedInput({K::url}, K::text));
    EXPECT_FALSE(ActionError::unsupportedInput({K::url}, K::text) == ActionError::unsupportedInput({K::url}, K::image));
}

TEST(CoreActionModel, EnumerationsConvertExactly)
{
    EXPECT_EQ(fromString<ActionInputKind>(QStringLiteral("files")), ActionInputKind::files);
    EXPECT_EQ(fromString<ActionInputKind>(QStringLiteral("Files")), std::nullopt);
    EXPECT_EQ(toString(ActionEntryPoint::iOSApp), QStringLiteral("iOSApp"));
    EXPECT_EQ(allCases<ActionInputKind>().size(), 5);
    EXPECT_EQ(toString(ResultDestination::relay), QStringLiteral("relay"));
    EXPECT_EQ(toString(ActionExecutorKind::foundationModel), QStringLiteral("foundationModel"));
    EXPECT_THROW(Coding::decodeEnum<ActionCapability>(Json("Offline"), {}), ::DecodingError);
}

TEST(CoreActionModel, DescriptorCodingIsStrict)
{
    const Json minimal = Json::parse(
        R"({"id":"a","title":"T","summary":"S","supportedInputKinds":["text","text"],"capabilities":["offline"],"extra":1})");
    const auto d = ActionDescriptor::fromJson(minimal);
    EXPECT_EQ(d.iconName, std::nullopt);
    EXPECT_EQ(d.supportedInputKinds.size(), 1u);
    EXPECT_FALSE(d.toJson().contains("iconName"));
    EXPECT_EQ(ActionDescriptor::fromJson(d.toJson()), d);
    EXPECT_EQ(qHash(ActionDescriptor::fromJson(d.toJson())), qHash(d));

    const char* bad[] = {
        R"({"id":"a","title":"T","summary":"S","supportedInputKinds":["text"],"capabilities":["Offline"]})",
        R"({"id":"a","title":"T","summary":"S","supportedInputKinds":["text"]})",
        R"({"id":null,"title":"T","summary":"S","supportedInputKinds":["text"],"capabilities":[]})",
        R"({"id":1,"title":"T","summary":"S","supportedInputKinds":["text"],"capabilities":[]})",
        R"({"id":"a","title":"T","summary":"S","supportedInputKinds":"text","capabilities":[]})",
    };
    for (const char* text : bad) EXPECT_THROW(ActionDescriptor::fromJson(Json::parse(text)), ::DecodingError) << text;
}

TEST(CoreActionModel, InputsKindsAndEquality)
{
    ActionDescriptor textOnly{QStringLiteral("t"), {}, {}, std::nullopt, {ActionInputKind::text}, {}};
    const auto mixed =
        ActionInput::mixed({ActionInput::text(QStringLiteral("a")), ActionInput::text(QStringLiteral("b"))});
    EXPECT_EQ(mixed.kind(), ActionInputKind::mixed);
    EXPECT_FALSE(textOnly.supports(mixed));
    EXPECT_TRUE(textOnly.supports(ActionInput::text(QString())));
    EXPECT_EQ(mixed,
              ActionInput::mixed({ActionInput::text(QStringLiteral("a")), ActionInput::text(QStringLiteral("b"))}));
    EXPECT_FALSE(mixed == ActionInput::mixed({ActionInput::text(QStringLiteral("a"))}));
    ActionImage image{QByteArray("x"), QStringLiteral("public.png"), std::nullopt};
    ActionImage named = image;
    named.suggestedFilename = QStringLiteral("a.png");
    EXPECT_FALSE(ActionInput::image(image) == ActionInput::image(named));
    EXPECT_EQ(ExecutionContext(ActionEntryPoint::test, QStringLiteral("en")).timeoutNanoseconds, 30'000'000'000ULL);
}

TEST(CoreActionModel, ProgressEquality)
{
    const auto half = ActionProgress::running(0.5, QStringLiteral("m"));
    EXPECT_EQ(half.kind(), ActionProgress::Case::running);
    EXPECT_EQ(half.fractionCompleted(), 0.5);
    EXPECT_EQ(half.message(), QStringLiteral("m"));
    EXPECT_EQ(half, ActionProgress::running(1.0 / 2, QStringLiteral("m")));
    EXPECT_FALSE(half == ActionProgress::running(0.5, QStringLiteral("n")));
    EXPECT_FALSE(half == ActionProgress::running(0.5));
    EXPECT_FALSE(ActionProgress::running() == ActionProgress::running(0.0));
    EXPECT_FALSE(ActionProgress::running(std::nan("")) == ActionProgress::running(std::nan("")));
    EXPECT_EQ(ActionProgress::queued().kind(), ActionProgress::Case::queued);
    EXPECT_FALSE(ActionProgress::queued() == ActionProgress::running());
}

TEST(CorePluginModel, TranslatableStringCodingAndLookup)
{
    coreTestApp();
    auto plain = TranslatableString::fromJson(Json("Hello"));
    EXPECT_EQ(plain.translations.value(QStringLiteral("en")), QStringLiteral("Hello"));
    EXPECT_EQ(plain.toJson(), Json("Hello"));
    auto zh = TranslatableString::fromJson(Json::parse(R"({"zh":"你好"})"));
    EXPECT_TRUE(zh.toJson().is_object());
    EXPECT_THROW(TranslatableString::fromJson(Json::parse(R"({"en":1})")), ::DecodingError);
    EXPECT_THROW(TranslatableString::fromJson(Json(3)), ::DecodingError);

    UserDefaults& standard = UserDefaults::standard();
    const QVariant saved = standard.object(QStringLiteral("AppleLanguages"));
    const TranslatableString both(QMap<QString, QString>{{QStringLiteral("zh"), QStringLiteral("中")},
                                                         {QStringLiteral("en"), QStringLiteral("E")}});
    standard.remove(QStringLiteral("AppleLanguages"));
    EXPECT_EQ(both.localizedValue(), QStringLiteral("E"));
    standard.set(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("zh-Hans-CN")});
    EXPECT_EQ(both.localizedValue(), QStringLiteral("中"));
    EXPECT_EQ(TranslatableString(QMap<QString, QString>{{QStringLiteral("fr"), QStringLiteral("F")}}).localizedValue(),
              QStringLiteral("F"));
    EXPECT_EQ(TranslatableString().localizedValue(), QString());
    standard.set(QStringLiteral("AppleLanguages"), saved);
}

TEST(CorePluginModel, ConfigurationValuesAndItems)
{
    using C = PluginConfigurationValue::Case;
    EXPECT_EQ(PluginConfigurationValue::fromJson(Json(true)).kind(), C::boolean);
    EXPECT_EQ(PluginConfigurationValue::fromJson(Json(3)).kind(), C::integer);
    EXPECT_EQ(PluginConfigurationValue::fromJson(Json(2.5)).kind(), C::number);
    EXPECT_EQ(PluginConfigurationValue::fromJson(Json("s")).kind(), C::string);
    try {
        PluginConfigurationValue::fromJson(Json::array());
        FAIL();
    } catch (const ::DecodingError& e) {
        EXPECT_TRUE(e.description.contains(QStringLiteral("Wrong type for PluginConfigurationValue")));
    }
    EXPECT_THROW(PluginConfigurationItem::fromJson(Json::parse(R"({"key":"k","label":"L","type":"number"})")),
                 ::DecodingError);
    const auto item =
        PluginConfigurationItem::fromJson(Json::parse(R"({"key":"k","label":"L","type":"option","placeholder":null})"));
    EXPECT_EQ(item.type, ConfigurationType::option);
    EXPECT_FALSE(item.placeholder.has_value());
    EXPECT_FALSE(item.options.has_value());
    EXPECT_FALSE(item.toJson().contains("placeholder"));
    EXPECT_EQ(displayDescription(PluginPermission::paste), QStringLiteral("Paste content into the active application"));
}

TEST(CorePluginModel, AIUseCaseAliases)
{
    const struct {
        const char* text;
        std::optional<PluginAIUseCase> useCase;
    } cases[] = {
        {" Text-To-Speech ", PluginAIUseCase::textToSpeech},
        {"TXT2IMG", PluginAIUseCase::imageGeneration},
        {"speech_to_text", PluginAIUseCase::speechToText},
        {"image-to-text", PluginAIUseCase::vision},
        {"tts", PluginAIUseCase::textToSpeech},
        {"videoGeneration", PluginAIUseCase::videoGeneration},
        {"poetry", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PluginAIUseCases::fromAlias(QString::fromUtf8(c.text)), c.useCase) << c.text;
    EXPECT_EQ(PluginAIUseCases::fromAlias(std::nullopt), std::nullopt);
    try {
        PluginAIUseCases::fromJson(Json("Poetry Now"));
        FAIL();
    } catch (const ::DecodingError& e) {
        EXPECT_TRUE(e.description.endsWith(QStringLiteral("Unsupported AI use case: Poetry Now")));
    }
    PluginAIConfiguration config;
    config.useCase = PluginAIUseCase::textToSpeech;
    EXPECT_EQ(config.toJson()["useCase"], Json("tts"));
    EXPECT_EQ(PluginAIConfiguration::fromJson(config.toJson()), config);
    EXPECT_EQ(PluginAIConfiguration().resolvedUseCase(), PluginAIUseCase::textGeneration);
    PluginAIConfiguration both{PluginAIUseCase::vision, PluginAIUseCase::imageGeneration, std::nullopt,
                               QStringLiteral("m")};
    EXPECT_EQ(both.resolvedUseCase(), PluginAIUseCase::vision);
    EXPECT_TRUE(both.matchesKey(QStringLiteral("m")));
    EXPECT_FALSE(PluginAIConfiguration().matchesKey(QStringLiteral("m")));
}
