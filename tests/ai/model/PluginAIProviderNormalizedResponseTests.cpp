#include "ai/model/PluginAIProviderNormalizedResponse.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(PluginAIProviderNormalizedResponseTest, ScriptDictionaryKeepsAbsentAndEmptyApart)
{
    PluginAIProviderNormalizedResponse response;
    response.content = QString();
    response.toolCalls = QList<PluginAIProviderToolCall>{};
    response.finishReason = PluginAIProviderFinishReason::toolCalls;
    response.usage = PluginAIProviderUsage{3, 4, 7, std::nullopt};
    const QVariantMap dictionary = response.scriptDictionary();
    EXPECT_EQ(dictionary.value("finish_reason").toString(), QStringLiteral("tool_calls"));
    EXPECT_TRUE(dictionary.contains("content"));
    EXPECT_FALSE(dictionary.contains("reasoning"));
    EXPECT_EQ(dictionary.value("tool_calls").toList().size(), 0);
    EXPECT_TRUE(dictionary.contains("tool_calls"));
    EXPECT_EQ(dictionary.value("usage").toMap().keys(),
              (QStringList{"completion_tokens", "prompt_tokens", "total_tokens"}));

    response.toolCalls.reset();
    EXPECT_FALSE(response.scriptDictionary().contains("tool_calls"));
}

TEST(PluginAIProviderNormalizedResponseTest, JsonRoundTripAndStrictFinishReason)
{
    PluginAIProviderNormalizedResponse response;
    response.content = QStringLiteral("Hi");
    PluginAIProviderToolCall call{QStringLiteral("c1"), QStringLiteral("lookup"), QStringLiteral("{}"),
                                  PluginAIProviderJSONObject{{"n", PluginAIProviderJSONValue::number(1)}}};
    response.toolCalls = QList<PluginAIProviderToolCall>{call};
    response.usage = PluginAIProviderUsage{1, 2, 3, 0};
    response.providerData =
        PluginAIProviderJSONObject{{"flag", PluginAIProviderJSONValue::boolean(true)}, {"none", {}}};
    const Json json = response.toJson();
    EXPECT_EQ(json.at("tool_calls").at(0).at("provider_data").at("n"), 1.0);
    EXPECT_EQ(PluginAIProviderNormalizedResponse::fromJson(json), response);

    Json bad = json;
    bad["finish_reason"] = "end_turn";
    EXPECT_THROW(PluginAIProviderNormalizedResponse::fromJson(bad), DecodingError);
    // A boolean reads as a boolean, not as the number 1.
    EXPECT_EQ(PluginAIProviderJSONValue::fromJson(Json(true))->kind(), PluginAIProviderJSONValue::Kind::boolean);
    EXPECT_FALSE(PluginAIProviderJSONValue::number(std::nan("")) == PluginAIProviderJSONValue::number(std::nan("")));
}

TEST(PluginAIProviderNormalizedResponseTest, FinishReasonFromProviderValues)
{
    const std::pair<Json, PluginAIProviderFinishReason> cases[] = {
        {"TOOL_USE", PluginAIProviderFinishReason::toolCalls},
        {"  max_tokens ", PluginAIProviderFinishReason::length},
        {"refusal", PluginAIProviderFinishReason::contentFilter},
        {"end_turn", PluginAIProviderFinishReason::stop},
        {42, PluginAIProviderFinishReason::stop},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(PluginAIProviderFinishReasons::fromProviderValue(&value), expected) << value.dump();
    EXPECT_EQ(PluginAIProviderFinishReasons::fromProviderValue(nullptr), PluginAIProviderFinishReason::stop);
}

TEST(PluginAIProviderNormalizedResponseTest, UsageFallsBackOnlyForMissingKeys)
{
    auto usage = [](const char* text) { return PluginAIProviderUsage::parse(Json::parse(text)); };
    EXPECT_EQ(usage(R"({"usage":{"input_tokens":10,"output_tokens":5}})"),
              (PluginAIProviderUsage{10, 5, 15, std::nullopt}));
    EXPECT_EQ(usage(R"({"usage":{"total_tokens":100,"prompt_tokens":1}})"), (PluginAIProviderUsage{1, 0, 100, {}}));
    EXPECT_EQ(usage(R"({"usage":{"prompt_tokens":null,"input_tokens":9}})")->promptTokens, 0);
    EXPECT_EQ(usage(R"({"usage":{"prompt_tokens":"12"}})")->promptTokens, 12);
    EXPECT_EQ(usage(R"({"usage":"none"})"), std::nullopt);
    // Token counts from outside that do not fit are absent, never converted.
    EXPECT_EQ(usage(R"({"usage":{"prompt_tokens":1e300,"completion_tokens":2}})"),
              (PluginAIProviderUsage{0, 2, 2, {}}));
}

TEST(PluginAIProviderNormalizedResponseTest, IntegerCoercionRefusesWhatDoesNotFit)
{
    const std::pair<Json, std::optional<qint64>> cases[] = {
        {" 42 ", 42},
        {"+7", 7},
        {"-", std::nullopt},
        {"4.2", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {3.9, 3},
        {-3.9, -3},
        {true, 1},
        {9.3e18, std::nullopt},
        {-1e19, std::nullopt},
        {18446744073709551615ull, std::nullopt},
        {Json::array(), std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(coerceIntegerValue(&value), expected) << value.dump();
    EXPECT_EQ(coerceIntegerValue(QVariant(std::numeric_limits<double>::quiet_NaN())), std::nullopt);
    EXPECT_EQ(coerceIntegerValue(QVariant(std::numeric_limits<double>::infinity())), std::nullopt);
    EXPECT_EQ(coerceIntegerValue(QVariant(QStringLiteral(" -5"))), -5);
}

TEST(PluginAIProviderNormalizedResponseTest, FiniteDoubleCoercion)
{
    const std::pair<Json, std::optional<double>> cases[] = {
        {"1e3", 1000.0},         {" 0.5 ", 0.5}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"12abc", std::nullopt},
        {"1e999", std::nullopt}, {2, 2.0},       {"", std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(coerceFiniteDoubleValue(&value), expected) << value.dump();
    EXPECT_EQ(coerceFiniteDoubleValue(QVariant(std::numeric_limits<double>::infinity())), std::nullopt);
}

TEST(PluginAIProviderNormalizedResponseTest, OptionsAndProviderDataHelpers)
{
    EXPECT_EQ(extractSessionIdentifier({{"sessionID", "   "}, {"session_id", " s-1 "}}), QStringLiteral("s-1"));
    EXPECT_EQ(extractSessionIdentifier({{"sessionID", 5}}), std::nullopt);

    EXPECT_EQ(convertToJSONValueObject(QVariantMap{{"when", QDateTime::currentDateTimeUtc()}}), std::nullopt);
    const auto converted =
        convertToJSONValueObject(QVariantMap{{"list", QVariantList{1, QDateTime::currentDateTimeUtc()}}});
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->value("list"), PluginAIProviderJSONValue::array({PluginAIProviderJSONValue::number(1)}));

    Json body{{"model", "m"}, {"temperature", 1}};
    mergeExtraRequestFields(Json{{"model", "evil"}, {"temperature", 0.2}, {"top_p", 1}}, body, {"model"});
    EXPECT_EQ(body, (Json{{"model", "m"}, {"temperature", 0.2}, {"top_p", 1}}));
}

}  // namespace
