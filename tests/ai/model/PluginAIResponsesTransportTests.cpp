#include "PluginAITransportTestSupport.h"
#include "ai/model/PluginAICodexResponsesTransport.h"
#include "ai/model/PluginAIResponsesInputItems.h"

#include <gtest/gtest.h>

namespace {
const PluginAIProviderProfile codexAccount =
    transportProfile(PluginAIProviderAPIMode::codexResponses, QStringLiteral("openai-codex"));
const PluginAIProviderProfile responsesProvider =
    transportProfile(PluginAIProviderAPIMode::openAIResponses, QStringLiteral("openai"));

Json responsesSent(const PluginAIProviderProfile& profile, const char* options, bool stream = false)
{
    PluginAICodexResponsesTransport transport(profile.apiMode);
    const bool codex = profile.apiMode == PluginAIProviderAPIMode::codexResponses &&
                       PluginAICodexResponsesTransport::isCodexAccount(profile);
    const Json body =
        transport.buildRequestBody(transportJson(options), QStringLiteral("gpt-5-codex"), stream, profile);
    return transport.validateRequestBody(body, stream || codex);
}

Json inputOf(const char* input)
{
    const Json value = transportJson(input);
    return PluginAIResponsesInputItems::normalizeResponsesInput(&value, PluginAIProviderAPIMode::openAIResponses);
}

QString inputRefusal(const char* input)
{
    return transportRefusal([&] { inputOf(input); });
}
}  // namespace

TEST(PluginAICodexResponsesTransport, CodexAccountBodiesStreamUnstoredWithoutSamplingSettings)
{
    const Json body = responsesSent(codexAccount, R"({"messages":[{"role":"system","content":"A"},
        {"role":"system","content":" B "},{"role":"user","content":"hi"},
        {"role":"assistant","content":null,"tool_calls":[{"id":"x"}]}],
        "temperature":0.2,"topP":0.9,"top_p":0.8,"maxTokens":100,"reasoningEffort":"low",
        "tools":[{"type":"function","function":{"name":" f ","parameters":{"type":"object"}}},{"type":"X_SEARCH"}]})");
    const Json expected = transportJson(R"({"model":"gpt-5-codex","instructions":"A\n\nB","stream":true,"store":false,
        "max_output_tokens":100,"reasoning":{"effort":"low"},
        "input":[{"role":"user","content":"hi"},{"role":"assistant","content":"null"}],
        "tools":[{"type":"function","name":"f","description":"","strict":false,"parameters":{"type":"object"}},
                 {"type":"X_SEARCH"}]})");
    EXPECT_EQ(body, expected) << body.dump();

    // Snake case wins over the alias; the given reasoning over the effort options.
    const Json both = responsesSent(codexAccount, R"({"input":"q","max_output_tokens":50,"maxTokens":100,
        "reasoning":{"effort":"high"},"reasoning_effort":"low","systemPrompt":"S"})");
    EXPECT_EQ(both["max_output_tokens"], 50);
    EXPECT_EQ(both["reasoning"], transportJson(R"({"effort":"high"})"));
    EXPECT_EQ(both["instructions"], "S");
    EXPECT_EQ(responsesSent(codexAccount, R"({"input":"q"})")["instructions"], "You are a helpful assistant.");
}

TEST(PluginAICodexResponsesTransport, ResponsesModePassesUnknownFieldsAndTools)
{
    const Json body = responsesSent(responsesProvider, R"({"input":"q","temperature":0.3,"max_output_tokens":"abc",
        "user":" ","extraBody":{"custom":1},"store":true,"tools":[{"type":"web_search"}],"messages":[{"role":"user","content":"m"}]})");
    ASSERT_TRUE(body.contains("temperature") && body.contains("user")) << body.dump();
    EXPECT_EQ(body["temperature"], 0.3);  // a reasoning model's temperature arrives unchanged
    EXPECT_EQ(body["max_output_tokens"], "abc");
    EXPECT_EQ(body["user"], " ");
    EXPECT_EQ(body["custom"], 1);
    EXPECT_EQ(body["store"], true);
    EXPECT_EQ(body["tools"], transportJson(R"([{"type":"web_search"}])"));
    EXPECT_FALSE(body.contains("messages"));
    EXPECT_EQ(body["input"], transportJson(R"([{"role":"user","content":"q"}])"));
    EXPECT_FALSE(responsesSent(responsesProvider, R"({"input":"q","stream":false})")["stream"].get<bool>());
}

TEST(PluginAICodexResponsesTransport, RefusesWithTheModesPrefix)
{
    const std::tuple<const PluginAIProviderProfile*, const char*, const char*> cases[] = {
        {&codexAccount, R"({"messages":[]})", "aiChat requires a non-empty 'messages' array or Responses 'input'."},
        {&codexAccount, R"({"input":"q","user":"u","background":true})",
         "Codex Responses request has unsupported field(s): background, user."},
        {&codexAccount, R"({"input":"q","extraBody":{"store":true,"zzz":1},"extra_body":{"yyy":1}})",
         "Codex Responses request has unsupported field(s): zzz."},
        {&codexAccount, R"({"input":"q","tools":[{"type":"web_search"}]})",
         "Codex Responses tools[0] has unsupported type."},
        {&codexAccount, R"({"input":"q","max_output_tokens":0})",
         "Codex Responses 'max_output_tokens' must be greater than zero."},
        {&responsesProvider, R"({"input":"q","store":"no"})", "Responses API 'store' must be a boolean."},
        {&responsesProvider, R"({"input":"q","tools":{}})", "Responses API 'tools' must be an array."},
        {&responsesProvider, R"({"input":"q","tools":[{"type":"function"}]})",
         "Responses API tools[0] is missing a function name."},
        {&responsesProvider, R"({"input":"q","include":{}})", "Responses API 'include' must be an array."},
        {&responsesProvider, R"({"input":"q","conversation":1})",
         "Responses API 'conversation' must be a string or object."},
        {&responsesProvider, R"({"input":"q","reasoning":"x"})", "Responses API 'reasoning' must be an object."},
    };
    for (const auto& [profile, options, message] : cases)
        EXPECT_EQ(transportRefusal([&] { responsesSent(*profile, options); }), QString::fromUtf8(message)) << options;
    // Codex mode for a profile that is not the Codex account: store must be false when given.
    PluginAICodexResponsesTransport codex(PluginAIProviderAPIMode::codexResponses);
    EXPECT_EQ(transportRefusal([&] {
                  codex.validateRequestBody(transportJson(R"({"model":"m","input":"q","store":true})"), false);
              }),
              QStringLiteral("Codex Responses request requires 'store' to be false."));
    PluginAICodexResponsesTransport responses(PluginAIProviderAPIMode::openAIResponses);
    EXPECT_EQ(transportRefusal([&] {
                  responses.validateRequestBody(transportJson(R"({"model":"m","input":"q","stream":true})"), false);
              }),
              QStringLiteral("Responses API 'stream' is only allowed for streaming requests."));
}

TEST(PluginAIResponsesInputItems, ConvertsEveryItemShape)
{
    const Json items = inputOf(R"([{"role":"system","content":"s"},
        {"role":"User","type":"note","content":["", " ", {"type":"text","text":null},
          {"type":"image_url","image_url":{"url":" u ","detail":"low"}}]},
        {"role":"assistant","content":[{"type":"input_text","text":"a"}]},
        {"type":"function_call","call_id":" c ","name":"f","arguments":{"a":1},"id":"fc1"},
        {"type":"function_call","call_id":"d","name":"g","arguments":"  "},
        {"type":"function_call_output","call_id":"c","output":null},
        {"type":"function_call_output","call_id":"d","output":5},
        {"type":"reasoning","id":"r","encrypted_content":"E"},{"type":"reasoning","id":"r","encrypted_content":"F"},
        {"type":"reasoning","summary":[]},
        {"type":"message","role":"assistant","status":"In Progress","id":"m","content":["t"]},
        {"type":"message","role":"assistant","status":"paused","content":["t"]}])");
    const Json expected = transportJson(R"([
        {"role":"user","content":[{"type":"input_text","text":" "},{"type":"input_text","text":""},
          {"type":"input_image","image_url":"u","detail":"low"}]},
        {"role":"assistant","content":[{"type":"output_text","text":"a"}]},
        {"type":"function_call","call_id":"c","name":"f","arguments":"{\"a\":1}"},
        {"type":"function_call","call_id":"d","name":"g","arguments":"{}"},
        {"type":"function_call_output","call_id":"c","output":""},
        {"type":"function_call_output","call_id":"d","output":"5"},
        {"type":"reasoning","encrypted_content":"E","summary":[]},
        {"type":"message","role":"assistant","status":"in_progress","id":"m","content":[{"type":"output_text","text":"t"}]},
        {"type":"message","role":"assistant","status":"completed","content":[{"type":"output_text","text":"t"}]}])");
    EXPECT_EQ(items, expected) << items.dump();
}

TEST(PluginAIResponsesInputItems, RefusalsNameThePosition)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"("  ")", "Codex Responses request requires 'input' to be an array of items."},
        {R"({"role":"user"})", "Codex Responses request requires 'input' to be an array of items."},
        {R"([{"role":"system","content":"s"},{"role":"developer","content":"d"}])",
         "Codex Responses request requires at least one input item."},
        {R"([{"role":"user","content":"a"},7])", "Codex Responses input[1] must be an object."},
        {R"([{"role":"tool","content":"a"}])", "Codex Responses input[0] has unsupported item shape."},
        {R"([{"type":"Function_call","call_id":"c","name":"f"}])",
         "Codex Responses input[0] has unsupported item shape."},
        {R"([{"type":"function_call","name":"f"}])", "Codex Responses input[0] function_call is missing 'call_id'."},
        {R"([{"type":"function_call","call_id":"c"}])", "Codex Responses input[0] function_call is missing 'name'."},
        {R"([{"type":"function_call","call_id":"c","name":"f","arguments":5}])",
         "Codex Responses function_call arguments cannot be encoded as JSON."},
        {R"([{"type":"function_call_output"}])", "Codex Responses input[0] function_call_output is missing 'call_id'."},
        {R"([{"type":"message","role":"user","content":[]}])",
         "Codex Responses input[0] message item must have role='assistant'."},
        {R"([{"type":"message","role":"assistant","content":"x"}])",
         "Codex Responses input[0] message item requires a content array."},
        {R"([{"type":"message","role":"assistant","content":[""]}])",
         "Codex Responses input[0] message item requires at least one text part."},
        {R"([{"role":"user","content":["a",{"type":"image_url"}]}])",
         "Codex Responses input[0].content[1] image item is missing image_url."},
        {R"([{"role":"user","content":[{"type":"audio"}]}])",
         "Codex Responses input[0].content[0] has unsupported type 'audio'."},
        {R"([{"role":"user","content":[null]}])", "Codex Responses input[0].content[0] must be an object or string."},
        {R"([{"type":"function_call_output","call_id":"c","output":[1]},{"role":"user"}])",
         "Codex Responses input[0].content[0] must be an object or string."},
    };
    for (const auto& [input, message] : cases) EXPECT_EQ(inputRefusal(input), QString::fromUtf8(message)) << input;
}

TEST(PluginAICodexResponsesTransport, ReadsAnswersIntoChoicesAndTheNormalizedResponse)
{
    PluginAICodexResponsesTransport transport(PluginAIProviderAPIMode::codexResponses);
    const Json answer = transportJson(R"({"id":"r1","status":"completed","service_tier":"x","model":"m",
        "output":[{"type":"reasoning","summary":[{"type":"summary_text","text":"why"}],"content":[{"text":"hidden"}]},
          {"type":"message","content":[{"type":"output_text","text":"Hello "},{"type":"output_text","text":"world"}]},
          {"type":"function_call","id":"fc","call_id":"c","name":"f","arguments":"  "},
          {"type":"custom","call_id":"c2","name":"g"},{"type":"custom","name":"h"}],
        "usage":{"input_tokens":1,"output_tokens":1}})");
    const auto response = transport.normalizedResponse(answer);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->content, QStringLiteral("hiddenHello world"));
    EXPECT_EQ(response->reasoning, QStringLiteral("why"));
    ASSERT_EQ(response->toolCalls->size(), 2);
    EXPECT_EQ(response->toolCalls->at(0).id, QStringLiteral("fc"));
    EXPECT_EQ(response->toolCalls->at(0).arguments, QStringLiteral("{}"));
    EXPECT_EQ(response->toolCalls->at(0).providerData->size(), 5);
    EXPECT_EQ(response->toolCalls->at(1).id, QStringLiteral("c2"));
    EXPECT_EQ(response->providerData->keys(), (QList<QString>{"id", "service_tier", "status"}));
    EXPECT_EQ(
        (*transport.compatibleResponse(answer))["choices"][0],
        transportJson(
            R"({"index":0,"message":{"role":"assistant","content":"hiddenHello world"},"finish_reason":"completed"})"));

    const Json wrapped = transportJson(R"({"response":{"output_text":" inner "}})");
    const auto inner = transport.normalizedResponse(wrapped);
    EXPECT_EQ(inner->content, QStringLiteral("inner"));
    EXPECT_FALSE(inner->reasoning || inner->toolCalls || inner->usage || inner->providerData);
    EXPECT_EQ((*transport.compatibleResponse(wrapped))["choices"][0]["finish_reason"], "stop");
    // Blank output texts hide the nested answer; "choices" already present leaves the answer alone.
    EXPECT_FALSE(
        transport.compatibleResponse(transportJson(R"({"output":[{"text":" "}],"response":{"output_text":"x"}})"))
            ->contains("choices"));
    const Json already = transportJson(R"({"choices":[],"output_text":"x"})");
    EXPECT_EQ(*transport.compatibleResponse(already), already);
    EXPECT_EQ(transport.normalizedResponse(transportJson(R"({"status":"incomplete"})"))->finishReason,
              PluginAIProviderFinishReason::length);
    EXPECT_EQ(*transport.compatibleResponse(transportJson("[1]")), transportJson("[1]"));
    EXPECT_FALSE(transport.normalizedResponse(transportJson("[1]")));
}
