#include "ai/model/BuiltInProviderProfiles.h"
#include "ai/model/PluginAIModelEntryCapabilities.h"
#include "ai/model/PluginAIModelListParser.h"

#include <gtest/gtest.h>

namespace {

using C = PluginAIProviderModelCapability;
using namespace PluginAIModelEntryCapabilities;
using namespace PluginAIModelListParser;

QList<C> inferFrom(const char* entryJson)
{
    const Json entry = Json::parse(entryJson);
    const QString id = QString::fromStdString(entry.value("id", std::string()));
    return inferCapabilities(entry, id, QString::fromStdString(entry.value("name", std::string())));
}

TEST(PluginAIModelEntryCapabilitiesTest, InfersFromTableNamesFieldsAndKeywords)
{
    const std::pair<const char*, QList<C>> cases[] = {
        {R"({"id":"vendor/x1","architecture":{"modality":"text->audio"}})", {C::textToSpeech}},
        {R"({"id":"vendor/x2","architecture":{"modality":"audio->text"}})", {C::speechToText}},
        {R"({"id":"vendor/x3","architecture":{"modality":"text+image->image"}})", {C::image}},
        {R"({"id":"m1","output_modalities":["image"]})", {C::image}},
        {R"({"id":"m2","output_modalities":["3d"]})", {C::other}},
        {R"({"id":"m3","output_modalities":[]})", {C::other}},
        {R"({"id":"text-embed-large","name":"Text Embed"})", {C::other}},
        {R"({"id":"gpt-4o","output_modalities":["image"]})", {C::text}},
        {R"({"id":"plain-model"})", {C::text}},
        {R"({"id":"acme-tts-v2","description":"audio voice"})", {C::textToSpeech}},
        {R"({"id":"m4","output_modalities":["text"],"description":"a transcription model"})", {C::speechToText}},
        {R"({"id":"m5","name":"Omni","description":"speaks audio"})", {C::audio}},
    };
    for (const auto& [entry, expected] : cases) EXPECT_EQ(inferFrom(entry), expected) << entry;
}

TEST(PluginAIModelEntryCapabilitiesTest, InputModalitiesAndCollectedStrings)
{
    EXPECT_EQ(modelInputModalities(Json::parse(R"({"input_modalities":{"text":true,"image":false,"audio":true}})")),
              (QStringList{"audio", "text"}));
    EXPECT_EQ(modelInputModalities(Json::parse(R"({"architecture":{"input_modalities":["text","image","text"]}})")),
              (QStringList{"image", "text"}));
    EXPECT_EQ(modelInputModalities(Json::object()), QStringList{"text"});
    EXPECT_EQ(collectModalityStrings(Json(true)), QStringList{});
}

TEST(PluginAIModelListParserTest, FindsEntriesInEveryShape)
{
    const Json openAI = Json::parse(R"({"object":"list","data":[
        {"id":"gpt-4o","object":"model","created":1700000000,"owned_by":"openai"},
        {"id":"b-model","object":"model","created":"1700000001.5","owned_by":"  "}]})");
    const auto models = parseModelList(openAI, false);
    ASSERT_EQ(models.size(), 2);
    EXPECT_EQ(models[0].id, QStringLiteral("b-model"));
    EXPECT_EQ(models[0].createdAt, QDateTime::fromMSecsSinceEpoch(1700000001500LL, Qt::UTC));
    EXPECT_EQ(models[0].ownedBy, std::nullopt);
    EXPECT_EQ(models[1], (PluginAIProviderModelSummary{"gpt-4o",
                                                       "gpt-4o",
                                                       {C::text},
                                                       {"text"},
                                                       QStringLiteral("openai"),
                                                       QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)}));

    EXPECT_EQ(parseModelList(Json::parse(R"([{"id":"a"},{"id":"b"}])"), false).size(), 2);
    // The first container key with entries wins.
    EXPECT_EQ(parseModelList(Json::parse(R"({"models":[{"id":"first"}],"items":[{"id":"later"}]})"), false)[0].id,
              QStringLiteral("first"));
    // A map of model objects needs marker keys; so does the deep search.
    EXPECT_EQ(parseModelList(Json::parse(R"({"x":{"id":"m1","created":1},"y":{"id":"m2","created":2}})"), false).size(),
              2);
    EXPECT_TRUE(parseModelList(Json::parse(R"({"x":{"id":"m1"},"y":{"id":"m2"}})"), false).isEmpty());
    EXPECT_EQ(parseModelList(Json::parse(R"({"wrap":{"deep":[7,{"name":"only-name","slug":"s"}]}})"), false)[0].id,
              QStringLiteral("only-name"));
    EXPECT_TRUE(parseModelList(Json::parse(R"({"data":[{"id":""},{"id":4}]})"), false).isEmpty());
}

TEST(PluginAIModelListParserTest, CodexSortsByPriorityThenIdAndKeepsFirstOfEachId)
{
    const Json answer = Json::parse(R"({"models":[
        {"slug":"zeta","priority":2},{"slug":"Alpha","priority":"2"},{"slug":"top","priority":1.9},
        {"slug":"none"},{"slug":"top","priority":5}]})");
    QStringList ids;
    for (const auto& model : parseModelList(answer, true)) ids.append(model.id);
    EXPECT_EQ(ids, (QStringList{"top", "Alpha", "zeta", "none"}));
    QStringList plain;
    for (const auto& model : parseModelList(answer, false)) plain.append(model.id);
    EXPECT_EQ(plain, (QStringList{"Alpha", "none", "top", "zeta"}));
    EXPECT_EQ(parsePriority(nullptr), 10000);
    const Json huge = 1e300;
    EXPECT_EQ(parsePriority(&huge), 10000);
}

TEST(PluginAIModelListParserTest, OverridesExtrasAndFallbacks)
{
    const auto merged = mergeModelSummaries({{" xai-tts ", "", {C::text, C::audio}, {"text"}, {}, {}},
                                             {"m", "Grok-STT mini", {C::text}, {"audio"}, {}, {}}});
    EXPECT_EQ(merged[0].capabilities, QList<C>{C::textToSpeech});
    EXPECT_EQ(merged[0].displayName, QStringLiteral("xai-tts"));
    EXPECT_EQ(merged[1].capabilities, QList<C>{C::speechToText});

    const auto& profiles = builtInPluginAIProviderProfiles();
    const auto xai =
        std::find_if(profiles.begin(), profiles.end(), [](const auto& p) { return p.identifier == "xai-oauth"; });
    EXPECT_EQ(builtInExtraModels(*xai).size(), 6);
    EXPECT_EQ(builtInExtraModels(profiles.first()).size(), 0);
    EXPECT_EQ(codexFallbackModels().size(), 5);
    EXPECT_EQ(codexFallbackModels().first().id, QStringLiteral("gpt-5.5"));
}

}  // namespace
