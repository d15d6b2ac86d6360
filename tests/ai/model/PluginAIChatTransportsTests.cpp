#include "PluginAITransportTestSupport.h"
#include "ai/model/PluginAIAnthropicMessagesTransport.h"
#include "ai/model/PluginAIJSONValues.h"
#include "ai/model/PluginAIOpenAIChatCompletionsTransport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
const PluginAIProviderProfile chatProfile =
    transportProfile(PluginAIProviderAPIMode::openAIChatCompletions, QStringLiteral("openai"));

Json chatSent(const char* options, bool streaming = false)
{
    PluginAIOpenAIChatCompletionsTransport transport;
    const Json body =
        transport.buildRequestBody(transportJson(options), QStringLiteral(" gpt-4o "), streaming, chatProfile);
    return transport.validateRequestBody(body, streaming);
}

QString chatRefusal(const char* options, bool streaming = false)
{
    return transportRefusal([&] { chatSent(options, streaming); });
}

Json anthropicSent(const char* options, bool streaming = false)
{
    PluginAIAnthropicMessagesTransport transport;
    const Json body =
        transport.buildRequestBody(transportJson(options), QStringLiteral("claude"), streaming, chatProfile);
    return transport.validateRequestBody(body, streaming);
}
}  // namespace

TEST(PluginAIChatCompletionsTransport, BuildsTheBodyWithAliasesExtrasAndCheckedValues)
{
    const Json body = chatSent(R"({"messages":[{"role":" Assistant ","content":null,"tool_calls":[]},
        {"role":"user","content":null},{"role":"user","content":42},
        {"role":"user","content":["", "hi", {"type":"input_image","image_url":" http://x/i.png ","detail":"low","extra":1}]},
        {"role":"function","content":"f"}],
        "maxTokens":100,"max_tokens":50,"topP":0.5,"temperature":"0.7","seed":"7","reasoningEffort":" low ",
        "extraBody":{"model":"other","frequency_penalty":1},"extra_body":{"presence_penalty":1},
        "tools":[{"type":"function","name":"f","strict":true,"other":1}]})");
    const Json expected = transportJson(R"({"model":"gpt-4o","stream":false,"max_tokens":50,"top_p":0.5,
        "temperature":0.7,"seed":7,"reasoning_effort":"low","frequency_penalty":1.0,
        "messages":[{"role":"assistant","content":null,"tool_calls":[]},{"role":"user","content":""},
          {"role":"user","content":"42"},
          {"role":"user","content":[{"type":"text","text":"hi"},
            {"type":"image_url","image_url":{"url":"http://x/i.png","detail":"low"}}]},
          {"role":"function","content":"f"}],
        "tools":[{"type":"function","function":{"name":"f","description":"","strict":true,
          "parameters":{"type":"object","properties":{}}}}]})");
    EXPECT_EQ(body, expected) << body.dump();
    EXPECT_EQ(chatSent(R"({"messages":[{"role":"user","content":"a"}],"tools":[]})").contains("tools"), false);
    EXPECT_EQ(chatSent(R"({"messages":[{"role":"user","content":"a"}],"stream":true})", true)["stream"], true);
}

TEST(PluginAIChatCompletionsTransport, RefusesWithTheMessageNamingTheFault)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"messages":[]})", "aiChat requires a non-empty 'messages' array."},
        {R"({"messages":[{"role":"bot","content":"a"}]})", "Chat Completions messages[0] has unsupported role 'bot'."},
        {R"({"messages":[{"content":"a"}]})", "Chat Completions messages[0] is missing a role."},
        {R"({"messages":[{"role":"user","content":"a"},{"role":"tool","content":"r"}]})",
         "Chat Completions tool message[1] is missing 'tool_call_id'."},
        {R"({"messages":[{"role":"user","content":[{"text":"a"}]}]})",
         "Chat Completions messages[0].content[0] has unsupported type ''."},
        {R"({"messages":[{"role":"user","content":[{"type":"image_url"}]}]})",
         "Chat Completions messages[0].content[0] image item is missing image_url."},
        {R"({"messages":[{"role":"user","content":[7]}]})",
         "Chat Completions messages[0].content[0] must be an object or string."},
        {R"({"messages":[{"role":"user","content":"a"}],"temperature":"hot"})",
         "Chat Completions 'temperature' must be a finite number."},
        {R"({"messages":[{"role":"user","content":"a"}],"max_tokens":0})",
         "Chat Completions 'max_tokens' must be greater than zero."},
        {R"({"messages":[{"role":"user","content":"a"}],"stop":5})",
         "Chat Completions 'stop' must be a string or array."},
        {R"({"messages":[{"role":"user","content":"a"}],"tools":[{"type":"Function","name":"f"}]})",
         "Chat Completions tools[0] has unsupported type."},
        {R"({"messages":[{"role":"user","content":"a"}],"tools":[{"type":"function"}]})",
         "Chat Completions tools[0] is missing a function name."},
        {R"({"messages":[{"role":"user","content":"a"}],"seed":"x"})", "Chat Completions 'seed' must be an integer."},
        {R"({"messages":[{"role":"user","content":"a"}],"reasoning_effort":" "})",
         "Chat Completions 'reasoning_effort' must be a string."},
    };
    for (const auto& [options, message] : cases)
        EXPECT_EQ(chatRefusal(options).toStdString(), std::string(message)) << options;
    PluginAIOpenAIChatCompletionsTransport streaming;
    const Json streamed = transportJson(R"({"model":"m","messages":[{"role":"user","content":"a"}],"stream":true})");
    EXPECT_EQ(transportRefusal([&] { streaming.validateRequestBody(streamed, false); }),
              QStringLiteral("Chat Completions 'stream' is only allowed for streaming requests."));
    EXPECT_EQ(streaming.validateRequestBody(streamed, true)["stream"], true);

    // Values no JSON writer takes: NaN from a script and bytes that are not UTF-8.
    PluginAIOpenAIChatCompletionsTransport transport;
    Json options = transportJson(R"({"messages":[{"role":"user","content":"a"}]})");
    options["metadata"] = Json{{"x", std::nan("")}};
    EXPECT_EQ(transportRefusal([&] { transport.buildRequestBody(options, QStringLiteral("m"), false, chatProfile); }),
              QStringLiteral("aiChat options contain values that cannot be encoded as JSON."));
    options["metadata"] = Json{{"x", std::string("\xff")}};
    EXPECT_EQ(transportRefusal([&] { transport.buildRequestBody(options, QStringLiteral("m"), false, chatProfile); }),
              QStringLiteral("aiChat options contain values that cannot be encoded as JSON."));
}

TEST(PluginAIChatCompletionsTransport, NormalizesTheFirstChoice)
{
    PluginAIOpenAIChatCompletionsTransport transport;
    EXPECT_FALSE(transport.normalizedResponse(transportJson(R"({"choices":[]})")));
    EXPECT_EQ(*transport.compatibleResponse(transportJson("[1]")), transportJson("[1]"));
    const auto response = transport.normalizedResponse(transportJson(R"({"choices":[{"finish_reason":"tool_calls",
        "message":{"content":[{"text":"a"},"b"],"reasoning_content":" r ",
          "function_call":{"name":" legacy ","arguments":" {\"x\":1} "},
          "tool_calls":[{"id":"c1","function":{"name":"f","arguments":{"o":1}}}]}}],
        "usage":{"prompt_tokens":3,"completion_tokens":4}})"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->content, QStringLiteral("a\nb"));
    EXPECT_EQ(response->reasoning, QStringLiteral("r"));
    ASSERT_TRUE(response->toolCalls);
    ASSERT_EQ(response->toolCalls->size(), 1);
    EXPECT_EQ(response->toolCalls->front().id, std::nullopt);
    EXPECT_EQ(response->toolCalls->front().name, QStringLiteral("legacy"));
    EXPECT_EQ(response->toolCalls->front().arguments, QStringLiteral("{\"x\":1}"));
    EXPECT_EQ(response->finishReason, PluginAIProviderFinishReason::toolCalls);
    EXPECT_EQ(response->usage->totalTokens, 7);

    const auto calls = PluginAIOpenAIChatCompletionsTransport::parseChatToolCalls(
        transportJson(R"({"tool_calls":[{"id":" c1 ","function":{"name":"f","arguments":{"o":1}}},{"function":{}}]})"));
    ASSERT_TRUE(calls);
    ASSERT_EQ(calls->size(), 1);
    EXPECT_EQ(calls->front().id, QStringLiteral("c1"));
    EXPECT_EQ(calls->front().arguments, QStringLiteral("{}"));
}

TEST(PluginAIAnthropicMessagesTransport, SeparatesTheSystemTextAndMergesTurns)
{
    const Json body = anthropicSent(
        R"({"messages":[{"role":"system","content":"S"},{"role":"developer","content":[{"type":"image_url"}]},
        {"role":"system","content":"T"},{"role":"user","content":"U1"},{"role":"tool","content":"U2"},
        {"role":"assistant","content":[{"type":"text","text":"A"},{"type":"image_url","image_url":{"url":"u"}}]},
        {"role":"user","content":[{"type":"image_url","image_url":{"url":" http://i "}}]}],
        "stop":"END","topK":3,"temperature":"warm","extraBody":{"system":"X","top_k":5},"maxTokens":1000})");
    const Json expected = transportJson(R"({"model":"claude","max_tokens":1000,"system":"S\n\nT","stop_sequences":"END",
        "top_k":5,"temperature":"warm","messages":[{"role":"user","content":"U1\nU2"},
        {"role":"assistant","content":"A"},{"role":"user","content":[{"type":"text","text":"http://i"}]}]})");
    EXPECT_EQ(body, expected) << body.dump();
    EXPECT_EQ(anthropicSent(R"({"messages":[{"role":"user","content":"a"}]})")["max_tokens"], 4096);
    EXPECT_EQ(
        anthropicSent(R"({"messages":[{"role":"user","content":"a"}],"max_tokens":"x","maxTokens":9})")["max_tokens"],
        4096);
    EXPECT_EQ(anthropicSent(R"({"messages":[{"role":"user","content":"a"}]})", true)["stream"], true);
    EXPECT_FALSE(anthropicSent(R"({"messages":[{"role":"user","content":"a"}]})").contains("stream"));
    // Blocks of the provider's own kinds pass unchanged when the turn has no plain text.
    const Json blocks = anthropicSent(
        R"({"messages":[{"role":"user","content":[{"type":"tool_result","tool_use_id":"t","content":[]}]}]})");
    EXPECT_EQ(blocks["messages"][0]["content"][0]["type"], "tool_result");

    const std::pair<const char*, const char*> cases[] = {
        {R"({"messages":[{"role":"user","content":""}]})", "Anthropic Messages messages[0] has empty content."},
        {R"({"messages":[{"role":"user","content":"a"},{"role":"assistant","content":null,"tool_calls":[]}]})",
         "Anthropic Messages messages[1] has empty content."},
        {R"({"messages":[{"role":"bot","content":"a"}]})",
         "Anthropic Messages messages[0] has unsupported role 'bot'."},
        {R"({"messages":[{"role":"system","content":"a"}]})",
         "Anthropic Messages request requires at least one user or assistant message."},
        {R"({"messages":[{"role":"user","content":"a"}],"max_tokens":0})",
         "Anthropic Messages 'max_tokens' must be greater than zero."},
        {R"({"messages":[{"role":"user","content":"a"}],"top_k":0})",
         "Anthropic Messages 'top_k' must be greater than zero."},
        {R"({"messages":[{"role":"user","content":"a"}],"tools":{}})", "Anthropic Messages 'tools' must be an array."},
    };
    for (const auto& [options, message] : cases)
        EXPECT_EQ(transportRefusal([&] { anthropicSent(options); }), QString::fromUtf8(message)) << options;
}

TEST(PluginAIAnthropicMessagesTransport, ReadsTextThinkingAndToolUseBlocks)
{
    PluginAIAnthropicMessagesTransport transport;
    const Json answer = transportJson(R"({"id":"m1","type":"message","stop_reason":"end_turn","other":1,
        "content":[{"type":"thinking","thinking":" hmm "},{"type":"text","text":"T"},
          {"type":"tool_use","id":"t1","name":"f","input":{"b":1,"a":[2]}},{"type":"tool_use","name":"g"},
          {"type":"tool_use","name":"h","input":" raw "}],
        "usage":{"input_tokens":1,"output_tokens":2}})");
    const auto response = transport.normalizedResponse(answer);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->content, QStringLiteral("T"));
    EXPECT_EQ(response->reasoning, QStringLiteral("hmm"));
    ASSERT_EQ(response->toolCalls->size(), 3);
    EXPECT_EQ(response->toolCalls->at(0).arguments, QStringLiteral(R"({"a":[2],"b":1})"));
    EXPECT_EQ(response->toolCalls->at(1).arguments, QStringLiteral("{}"));
    EXPECT_EQ(response->toolCalls->at(2).arguments, QStringLiteral("raw"));
    EXPECT_EQ(response->finishReason, PluginAIProviderFinishReason::stop);
    EXPECT_EQ(response->providerData->keys(), (QList<QString>{"id", "stop_reason", "type"}));

    const Json compatible = *transport.compatibleResponse(answer);
    EXPECT_EQ(compatible["choices"][0],
              transportJson(R"({"index":0,"message":{"role":"assistant","content":"T"},"finish_reason":"end_turn"})"));
    const Json already = transportJson(R"({"choices":[],"content":[{"text":"x"}]})");
    EXPECT_EQ(*transport.compatibleResponse(already), already);
    EXPECT_FALSE(transport.compatibleResponse(transportJson(R"({"content":[]})"))->contains("choices"));
    EXPECT_EQ(transport.normalizedResponse(transportJson(R"({"stop_reason":"max_tokens"})"))->finishReason,
              PluginAIProviderFinishReason::length);
}

TEST(PluginAIJSONValues, ReadsLooseValues)
{
    const Json values = transportJson(R"({"t":"  x\n","b":" \n","n":5,"d":" 2.5 ","p":"2.5x","i":"inf"})");
    EXPECT_EQ(trimmedNonEmptyString(values, "t"), QStringLiteral("x"));
    EXPECT_EQ(trimmedNonEmptyString(values, "b"), std::nullopt);
    EXPECT_EQ(trimmedNonEmptyString(values, "n"), std::nullopt);
    EXPECT_EQ(coerceDoubleValue(jsonMember(values, "d")), 2.5);
    EXPECT_EQ(coerceDoubleValue(jsonMember(values, "p")), std::nullopt);
    EXPECT_TRUE(std::isinf(*coerceDoubleValue(jsonMember(values, "i"))));
    EXPECT_EQ(coerceDoubleValue(QVariant(QStringLiteral("30"))), 30.0);
    EXPECT_EQ(encodeJSONBody(Json{{"a", 100.0}, {"b", 0.5}, {"c", "/"}}), QByteArray(R"({"a":100,"b":0.5,"c":"/"})"));

    // Nesting past the bound is refused before parsing; at the bound it is read.
    EXPECT_TRUE(parseProviderJSON(QByteArray(128, '[') + QByteArray(128, ']'), false));
    EXPECT_FALSE(parseProviderJSON(QByteArray(129, '[') + QByteArray(129, ']'), false));
    EXPECT_FALSE(parseProviderJSON("42", false));
    EXPECT_TRUE(parseProviderJSON("42", true));
    EXPECT_FALSE(parseProviderJSON("{\"a\":\"\xff\"}", true));
    Json deep = Json::array();
    for (int i = 0; i < 200; ++i) deep = Json::array({deep});
    EXPECT_FALSE(isValidJSONValue(deep));
}
