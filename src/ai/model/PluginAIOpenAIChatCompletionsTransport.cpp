#include "ai/model/PluginAIOpenAIChatCompletionsTransport.h"

#include "ai/model/PluginAIAnthropicMessagesTransport.h"
#include "ai/model/PluginAICodexResponsesTransport.h"
#include "ai/model/PluginAIJSONValues.h"

namespace {
const QString chatPrefix = QStringLiteral("Chat Completions");

[[noreturn]] void chatFail(const QString& message)
{
    throw pluginAIRequestError(message);
}

QString chatIndexed(const char* head, qsizetype index, const char* tail)
{
    return QLatin1String(head) + QString::number(index) + QLatin1String(tail);
}

Json chatContentPart(const Json& part, qsizetype i, qsizetype j, bool& keep)
{
    keep = true;
    const QString where = QStringLiteral("Chat Completions messages[%1].content[%2]").arg(i).arg(j);
    if (part.is_string()) {
        keep = !part.get_ref<const std::string&>().empty();
        return Json{{"type", "text"}, {"text", part}};
    }
    if (!part.is_object()) chatFail(where + QStringLiteral(" must be an object or string."));
    const QString type = trimmedNonEmptyString(part, "type").value_or(QString()).toLower();
    if (type == QLatin1String("text") || type == QLatin1String("input_text") || type == QLatin1String("output_text")) {
        Json converted = part;
        converted["type"] = "text";
        const Json* text = jsonMember(part, "text");
        converted["text"] = (!text || text->is_null()) ? std::string() : textualDescription(*text).toStdString();
        return converted;
    }
    if (type == QLatin1String("image_url") || type == QLatin1String("input_image")) {
        Json image;
        const Json* imageURL = jsonMember(part, "image_url");
        if (imageURL && imageURL->is_object())
            image = *imageURL;
        else if (auto url = trimmedNonEmptyString(imageURL))
            image = Json{{"url", url->toStdString()}};
        else
            chatFail(where + QStringLiteral(" image item is missing image_url."));
        if (auto detail = trimmedNonEmptyString(part, "detail")) image["detail"] = detail->toStdString();
        return Json{{"type", "image_url"}, {"image_url", image}};
    }
    chatFail(where + QStringLiteral(" has unsupported type '") + type + QStringLiteral("'."));
}

Json chatMessage(const Json& message, qsizetype i)
{
    if (!message.is_object()) chatFail(chatIndexed("Chat Completions messages[", i, "] must be an object."));
    auto role = trimmedNonEmptyString(message, "role");
    if (!role) chatFail(chatIndexed("Chat Completions messages[", i, "] is missing a role."));
    const QString lower = role->toLower();
    static const QStringList roles{QStringLiteral("system"), QStringLiteral("developer"),
                                   QStringLiteral("user"),   QStringLiteral("assistant"),
                                   QStringLiteral("tool"),   QStringLiteral("function")};
    if (!roles.contains(lower))
        chatFail(chatIndexed("Chat Completions messages[", i, "] has unsupported role '") + lower +
                 QStringLiteral("'."));
    Json result = message;
    result["role"] = lower.toStdString();
    const Json* content = jsonMember(message, "content");
    if (content && content->is_array()) {
        Json parts = Json::array();
        qsizetype j = 0;
        for (const auto& part : *content) {
            bool keep = true;
            Json converted = chatContentPart(part, i, j++, keep);
            if (keep) parts.push_back(std::move(converted));
        }
        result["content"] = std::move(parts);
    } else if (content && content->is_string()) {
    } else if (!content || content->is_null()) {
        if (!jsonHas(message, "tool_calls") && !jsonHas(message, "function_call")) result["content"] = "";
    } else {
        result["content"] = textualDescription(*content).toStdString();
    }
    if (lower == QLatin1String("tool") && !trimmedNonEmptyString(message, "tool_call_id"))
        chatFail(chatIndexed("Chat Completions tool message[", i, "] is missing 'tool_call_id'."));
    return result;
}

std::optional<Json> chatTools(const Json& body)
{
    const Json* tools = jsonMember(body, "tools");
    if (!tools) return std::nullopt;
    if (!tools->is_array()) chatFail(QStringLiteral("Chat Completions 'tools' must be an array."));
    Json result = Json::array();
    qsizetype k = 0;
    for (const auto& tool : *tools) {
        if (!tool.is_object()) chatFail(chatIndexed("Chat Completions tools[", k, "] must be an object."));
        if (trimmedNonEmptyString(tool, "type") != QLatin1String("function"))
            chatFail(chatIndexed("Chat Completions tools[", k, "] has unsupported type."));
        const Json* nested = jsonMember(tool, "function");
        const Json& description = nested && nested->is_object() ? *nested : tool;
        auto name = trimmedNonEmptyString(description, "name");
        if (!name) chatFail(chatIndexed("Chat Completions tools[", k, "] is missing a function name."));
        const Json* given = jsonMember(description, "parameters");
        const Json parameters =
            given && given->is_object() ? *given : Json{{"type", "object"}, {"properties", Json::object()}};
        if (!isValidJSONValue(parameters))
            chatFail(chatIndexed("Chat Completions tools[", k, "] parameters cannot be encoded as JSON."));
        Json function{
            {"name", name->toStdString()},
            {"description", trimmedNonEmptyString(description, "description").value_or(QString()).toStdString()},
            {"parameters", parameters}};
        if (const Json* strict = jsonMember(description, "strict"); strict && strict->is_boolean())
            function["strict"] = *strict;
        else if (const Json* own = jsonMember(tool, "strict"); own && own->is_boolean())
            function["strict"] = *own;
        result.push_back(Json{{"type", "function"}, {"function", std::move(function)}});
        ++k;
    }
    if (result.empty()) return std::nullopt;
    return result;
}
}  // namespace

std::unique_ptr<PluginAIProviderTransport> PluginAIProviderTransport::make(PluginAIProviderAPIMode apiMode)
{
    switch (apiMode) {
    case PluginAIProviderAPIMode::openAIResponses:
    case PluginAIProviderAPIMode::codexResponses: return std::make_unique<PluginAICodexResponsesTransport>(apiMode);
    case PluginAIProviderAPIMode::anthropicMessages:
        return std::make_unique<PluginAIAnthropicMessagesTransport>(apiMode);
    case PluginAIProviderAPIMode::openAIChatCompletions: break;
    }
    return std::make_unique<PluginAIOpenAIChatCompletionsTransport>(apiMode);
}

std::optional<QString> plainTextOfContent(const Json* content)
{
    if (!content) return std::nullopt;
    if (content->is_string()) return trimmedNonEmptyString(content);
    if (!content->is_array()) return std::nullopt;
    QStringList pieces;
    for (const auto& element : *content) {
        std::optional<QString> piece =
            element.is_string() ? trimmedNonEmptyString(&element) : trimmedNonEmptyString(element, "text");
        if (piece) pieces.append(*piece);
    }
    const QString joined = pieces.join(QLatin1Char('\n'));
    if (joined.isEmpty()) return std::nullopt;
    return joined;
}

std::optional<QList<PluginAIProviderToolCall>> collectToolCalls(
    const Json& answer, const char* key,
    const std::function<std::optional<PluginAIProviderToolCall>(const Json&)>& parse)
{
    const Json* list = jsonMember(answer, key);
    if (!list || !list->is_array()) return std::nullopt;
    QList<PluginAIProviderToolCall> calls;
    for (const auto& element : *list)
        if (auto call = parse(element)) calls.append(std::move(*call));
    if (calls.isEmpty()) return std::nullopt;
    return calls;
}

Json PluginAIOpenAIChatCompletionsTransport::buildRequestBody(const Json& options, const QString& model, bool stream,
                                                              const PluginAIProviderProfile&) const
{
    const Json* messages = jsonMember(options, "messages");
    if (!messages || !messages->is_array() || messages->empty())
        chatFail(QStringLiteral("aiChat requires a non-empty 'messages' array."));
    Json body{{"model", model.toStdString()}, {"messages", *messages}, {"stream", stream}};
    for (const char* key :
         {"temperature", "top_p", "max_tokens", "max_completion_tokens", "presence_penalty", "frequency_penalty",
          "stop", "tools", "tool_choice", "response_format", "seed", "reasoning_effort", "metadata"})
        if (const Json* value = jsonMember(options, key)) body[key] = *value;
    static const std::pair<const char*, const char*> aliases[] = {
        {"topP", "top_p"},
        {"maxTokens", "max_tokens"},
        {"maxCompletionTokens", "max_completion_tokens"},
        {"presencePenalty", "presence_penalty"},
        {"frequencyPenalty", "frequency_penalty"},
        {"toolChoice", "tool_choice"},
        {"responseFormat", "response_format"},
        {"reasoningEffort", "reasoning_effort"},
    };
    for (const auto& [alias, key] : aliases)
        if (const Json* value = jsonMember(options, alias); value && !body.contains(key)) body[key] = *value;
    const Json* extra = jsonMember(options, "extraBody");
    if (!extra || !extra->is_object()) extra = jsonMember(options, "extra_body");
    if (extra && extra->is_object())
        mergeExtraRequestFields(*extra, body,
                                {QStringLiteral("model"), QStringLiteral("messages"), QStringLiteral("stream")});
    if (!isValidJSONObject(body))
        chatFail(QStringLiteral("aiChat options contain values that cannot be encoded as JSON."));
    return body;
}

Json PluginAIOpenAIChatCompletionsTransport::validateRequestBody(const Json& body, bool isStreamingRequest) const
{
    Json result = body;
    auto model = trimmedNonEmptyString(body, "model");
    if (!model) chatFail(QStringLiteral("Chat Completions request requires a non-empty 'model'."));
    result["model"] = model->toStdString();

    const Json* messages = jsonMember(body, "messages");
    if (!messages || !messages->is_array() || messages->empty())
        chatFail(QStringLiteral("Chat Completions request requires a non-empty 'messages' array."));
    Json rewritten = Json::array();
    qsizetype i = 0;
    for (const auto& message : *messages) rewritten.push_back(chatMessage(message, i++));
    result["messages"] = std::move(rewritten);

    if (const Json* stream = jsonMember(body, "stream")) {
        if (!stream->is_boolean()) chatFail(QStringLiteral("Chat Completions 'stream' must be a boolean."));
        if (stream->get<bool>() && !isStreamingRequest)
            chatFail(QStringLiteral("Chat Completions 'stream' is only allowed for streaming requests."));
    }
    for (const char* key : {"temperature", "top_p", "presence_penalty", "frequency_penalty"}) {
        const Json* value = jsonMember(body, key);
        if (!value) continue;
        auto number = coerceFiniteDoubleValue(value);
        if (!number)
            chatFail(chatPrefix + QStringLiteral(" '") + QLatin1String(key) +
                     QStringLiteral("' must be a finite number."));
        result[key] = *number;
    }
    for (const char* key : {"max_tokens", "max_completion_tokens"}) {
        const Json* value = jsonMember(body, key);
        if (!value) continue;
        auto number = coerceIntegerValue(value);
        if (!number || *number < 1)
            chatFail(chatPrefix + QStringLiteral(" '") + QLatin1String(key) +
                     QStringLiteral("' must be greater than zero."));
        result[key] = *number;
    }
    if (const Json* stop = jsonMember(body, "stop"); stop && !stop->is_string() && !stop->is_array())
        chatFail(QStringLiteral("Chat Completions 'stop' must be a string or array."));
    if (auto tools = chatTools(body))
        result["tools"] = std::move(*tools);
    else
        result.erase("tools");
    for (const char* key : {"tool_choice", "response_format"})
        if (const Json* value = jsonMember(body, key); value && !value->is_string() && !value->is_object())
            chatFail(chatPrefix + QStringLiteral(" '") + QLatin1String(key) +
                     QStringLiteral("' must be a string or object."));
    if (const Json* metadata = jsonMember(body, "metadata"); metadata && !metadata->is_object())
        chatFail(QStringLiteral("Chat Completions 'metadata' must be an object."));
    if (const Json* seed = jsonMember(body, "seed")) {
        auto number = coerceIntegerValue(seed);
        if (!number) chatFail(QStringLiteral("Chat Completions 'seed' must be an integer."));
        result["seed"] = *number;
    }
    if (const Json* effort = jsonMember(body, "reasoning_effort")) {
        auto text = trimmedNonEmptyString(effort);
        if (!text) chatFail(QStringLiteral("Chat Completions 'reasoning_effort' must be a string."));
        result["reasoning_effort"] = text->toStdString();
    }
    if (!isValidJSONObject(result))
        chatFail(QStringLiteral("Chat Completions request contains values that cannot be encoded as JSON."));
    return result;
}

std::optional<QList<PluginAIProviderToolCall>> PluginAIOpenAIChatCompletionsTransport::parseChatToolCalls(
    const Json& message)
{
    if (const Json* legacy = jsonMember(message, "function_call"); legacy && legacy->is_object()) {
        if (auto name = trimmedNonEmptyString(*legacy, "name")) {
            return QList<PluginAIProviderToolCall>{
                {std::nullopt, *name, trimmedNonEmptyString(*legacy, "arguments").value_or(QStringLiteral("{}")),
                 convertToJSONValueObject(*legacy)}};
        }
    }
    return collectToolCalls(message, "tool_calls", [](const Json& element) -> std::optional<PluginAIProviderToolCall> {
        const Json* function = jsonMember(element, "function");
        if (!function || !function->is_object()) return std::nullopt;
        auto name = trimmedNonEmptyString(*function, "name");
        if (!name) return std::nullopt;
        return PluginAIProviderToolCall{trimmedNonEmptyString(element, "id"), *name,
                                        trimmedNonEmptyString(*function, "arguments").value_or(QStringLiteral("{}")),
                                        convertToJSONValueObject(element)};
    });
}

std::optional<PluginAIProviderNormalizedResponse> PluginAIOpenAIChatCompletionsTransport::normalizedResponse(
    const Json& answer) const
{
    const Json* choices = jsonMember(answer, "choices");
    if (!choices || !choices->is_array() || choices->empty() || !choices->front().is_object()) return std::nullopt;
    const Json& choice = choices->front();
    PluginAIProviderNormalizedResponse response;
    if (const Json* message = jsonMember(choice, "message"); message && message->is_object()) {
        response.content = plainTextOfContent(jsonMember(*message, "content"));
        response.reasoning = trimmedNonEmptyString(*message, "reasoning");
        if (!response.reasoning) response.reasoning = trimmedNonEmptyString(*message, "reasoning_content");
        response.toolCalls = parseChatToolCalls(*message);
    }
    response.finishReason = PluginAIProviderFinishReasons::fromProviderValue(jsonMember(choice, "finish_reason"));
    response.usage = PluginAIProviderUsage::parse(answer);
    return response;
}
