#include "ai/model/PluginAIAnthropicMessagesTransport.h"

#include "ai/model/PluginAIJSONValues.h"

namespace {
[[noreturn]] void anthropicFail(const QString& message)
{
    throw pluginAIRequestError(message);
}

QString anthropicIndexed(qsizetype index, const char* tail)
{
    return QStringLiteral("Anthropic Messages messages[") + QString::number(index) + QLatin1String(tail);
}

Json anthropicTextBlock(const QString& text)
{
    return Json{{"type", "text"}, {"text", text.toStdString()}};
}

std::optional<Json> anthropicContentBlock(const Json& element)
{
    if (element.is_string()) {
        if (auto text = trimmedNonEmptyString(&element)) return anthropicTextBlock(*text);
        return std::nullopt;
    }
    if (!element.is_object() || !isValidJSONValue(element)) return std::nullopt;
    if (trimmedNonEmptyString(element, "type") == QLatin1String("image_url")) {
        const Json* image = jsonMember(element, "image_url");
        if (image && image->is_object())
            if (auto url = trimmedNonEmptyString(*image, "url")) return anthropicTextBlock(*url);
    }
    return element;
}

Json anthropicContentBlocks(const Json* content)
{
    Json blocks = Json::array();
    if (!content) return blocks;
    if (content->is_string()) {
        if (auto text = trimmedNonEmptyString(content)) blocks.push_back(anthropicTextBlock(*text));
    } else if (content->is_array()) {
        for (const auto& element : *content)
            if (auto block = anthropicContentBlock(element)) blocks.push_back(std::move(*block));
    }
    return blocks;
}

std::optional<Json> anthropicMergedContent(const Json& earlier, const Json& later)
{
    const auto earlierText = plainTextOfContent(&earlier);
    const auto laterText = plainTextOfContent(&later);
    if (earlierText && laterText) return Json((*earlierText + QLatin1Char('\n') + *laterText).toStdString());
    Json blocks = anthropicContentBlocks(&earlier);
    for (auto& block : anthropicContentBlocks(&later)) blocks.push_back(block);
    if (blocks.empty()) return std::nullopt;
    return blocks;
}

std::optional<QString> anthropicBlockText(const Json& element)
{
    if (element.is_string()) return trimmedNonEmptyString(&element);
    if (!element.is_object()) return std::nullopt;
    const auto type = trimmedNonEmptyString(element, "type");
    if (type && *type != QLatin1String("text")) return std::nullopt;
    return trimmedNonEmptyString(element, "text");
}

std::optional<QString> anthropicResponseText(const Json& answer)
{
    const Json* content = jsonMember(answer, "content");
    if (!content || !content->is_array()) return trimmedNonEmptyString(answer, "text");
    QStringList texts;
    for (const auto& element : *content)
        if (auto text = anthropicBlockText(element)) texts.append(*text);
    const QString joined = texts.join(QLatin1Char('\n'));
    if (joined.isEmpty()) return std::nullopt;
    return joined;
}

std::optional<QString> anthropicResponseThinking(const Json& answer)
{
    const Json* content = jsonMember(answer, "content");
    if (!content || !content->is_array()) return std::nullopt;
    QStringList texts;
    for (const auto& element : *content) {
        const auto type = trimmedNonEmptyString(element, "type");
        if (type != QLatin1String("thinking") && type != QLatin1String("redacted_thinking")) continue;
        auto text = trimmedNonEmptyString(element, "thinking");
        if (!text) text = trimmedNonEmptyString(element, "text");
        if (text) texts.append(*text);
    }
    const QString joined = texts.join(QLatin1Char('\n'));
    if (joined.isEmpty()) return std::nullopt;
    return joined;
}

std::optional<PluginAIProviderToolCall> parseAnthropicToolUse(const Json& element)
{
    if (trimmedNonEmptyString(element, "type") != QLatin1String("tool_use")) return std::nullopt;
    auto name = trimmedNonEmptyString(element, "name");
    if (!name) return std::nullopt;
    const Json* given = jsonMember(element, "input");
    const Json input = given ? *given : Json::object();
    QString arguments;
    if (input.is_string())
        arguments = trimmedNonEmptyString(&input).value_or(QString());
    else if ((input.is_object() || input.is_array()) && isValidJSONValue(input))
        arguments = QString::fromUtf8(encodeJSONBody(input));
    if (arguments.isEmpty()) arguments = QStringLiteral("{}");
    return PluginAIProviderToolCall{trimmedNonEmptyString(element, "id"), *name, arguments,
                                    convertToJSONValueObject(element)};
}
}  // namespace

Json PluginAIAnthropicMessagesTransport::buildRequestBody(const Json& options, const QString& model, bool stream,
                                                          const PluginAIProviderProfile&) const
{
    const Json* messages = jsonMember(options, "messages");
    if (!messages || !messages->is_array() || messages->empty())
        anthropicFail(QStringLiteral("aiChat requires a non-empty 'messages' array."));

    QStringList systemTexts;
    Json converted = Json::array();
    qsizetype i = 0;
    for (const auto& element : *messages) {
        if (!element.is_object()) anthropicFail(anthropicIndexed(i, "] must be an object."));
        auto role = trimmedNonEmptyString(element, "role");
        if (!role) anthropicFail(anthropicIndexed(i, "] is missing a role."));
        const QString lower = role->toLower();
        const Json* content = jsonMember(element, "content");
        if (lower == QLatin1String("system") || lower == QLatin1String("developer")) {
            if (auto text = plainTextOfContent(content)) systemTexts.append(*text);
            ++i;
            continue;
        }
        std::string target;
        if (lower == QLatin1String("assistant"))
            target = "assistant";
        else if (lower == QLatin1String("user") || lower == QLatin1String("tool") || lower == QLatin1String("function"))
            target = "user";
        else
            anthropicFail(anthropicIndexed(i, "] has unsupported role '") + lower + QStringLiteral("'."));
        Json messageContent;
        if (auto text = plainTextOfContent(content)) {
            messageContent = text->toStdString();
        } else {
            messageContent = anthropicContentBlocks(content);
            if (messageContent.empty()) anthropicFail(anthropicIndexed(i, "] has empty content."));
        }
        bool merged = false;
        if (!converted.empty() && converted.back()["role"] == target) {
            if (auto mergedContent = anthropicMergedContent(converted.back()["content"], messageContent)) {
                converted.back()["content"] = std::move(*mergedContent);
                merged = true;
            }
        }
        if (!merged) converted.push_back(Json{{"role", target}, {"content", std::move(messageContent)}});
        ++i;
    }
    if (converted.empty())
        anthropicFail(QStringLiteral("Anthropic Messages request requires at least one user or assistant message."));

    qint64 limit = 4096;
    for (const char* key : {"max_tokens", "maxTokens", "max_completion_tokens", "maxCompletionTokens",
                            "max_output_tokens", "maxOutputTokens"}) {
        if (const Json* value = jsonMember(options, key)) {
            limit = coerceIntegerValue(value).value_or(4096);
            break;
        }
    }
    if (limit <= 0) anthropicFail(QStringLiteral("Anthropic Messages 'max_tokens' must be greater than zero."));

    Json body{{"model", model.toStdString()}, {"messages", std::move(converted)}, {"max_tokens", limit}};
    if (!systemTexts.isEmpty()) body["system"] = systemTexts.join(QStringLiteral("\n\n")).toStdString();
    if (stream) body["stream"] = true;
    for (const char* key : {"temperature", "top_p", "top_k", "metadata", "tools", "tool_choice", "thinking"})
        if (const Json* value = jsonMember(options, key)) body[key] = *value;
    static const std::pair<const char*, const char*> aliases[] = {
        {"topP", "top_p"}, {"topK", "top_k"}, {"toolChoice", "tool_choice"}};
    for (const auto& [alias, key] : aliases)
        if (const Json* value = jsonMember(options, alias); value && !body.contains(key)) body[key] = *value;
    for (const char* key : {"stop_sequences", "stopSequences", "stop"}) {
        if (const Json* value = jsonMember(options, key)) {
            body["stop_sequences"] = *value;
            break;
        }
    }
    const Json* extra = jsonMember(options, "extraBody");
    if (!extra || !extra->is_object()) extra = jsonMember(options, "extra_body");
    if (extra && extra->is_object())
        mergeExtraRequestFields(*extra, body,
                                {QStringLiteral("model"), QStringLiteral("messages"), QStringLiteral("system"),
                                 QStringLiteral("stream"), QStringLiteral("max_tokens")});
    if (!isValidJSONObject(body))
        anthropicFail(QStringLiteral("aiChat options contain values that cannot be encoded as JSON."));
    return body;
}

Json PluginAIAnthropicMessagesTransport::validateRequestBody(const Json& body, bool isStreamingRequest) const
{
    Json result = body;
    auto model = trimmedNonEmptyString(body, "model");
    if (!model) anthropicFail(QStringLiteral("Anthropic Messages request requires a non-empty 'model'."));
    const Json* messages = jsonMember(body, "messages");
    bool messagesOK = messages && messages->is_array() && !messages->empty();
    if (messagesOK)
        for (const auto& message : *messages) messagesOK = messagesOK && message.is_object();
    if (!messagesOK) anthropicFail(QStringLiteral("Anthropic Messages request requires non-empty 'messages'."));
    auto limit = coerceIntegerValue(jsonMember(body, "max_tokens"));
    if (!limit || *limit < 1)
        anthropicFail(QStringLiteral("Anthropic Messages request requires positive 'max_tokens'."));
    result["model"] = model->toStdString();
    result["max_tokens"] = *limit;
    if (const Json* stream = jsonMember(body, "stream")) {
        if (!stream->is_boolean()) anthropicFail(QStringLiteral("Anthropic Messages 'stream' must be a boolean."));
        if (stream->get<bool>() && !isStreamingRequest)
            anthropicFail(QStringLiteral("Anthropic Messages 'stream' is only allowed for streaming requests."));
    }
    for (const char* key : {"temperature", "top_p"})
        if (auto number = coerceFiniteDoubleValue(jsonMember(body, key))) result[key] = *number;
    if (auto topK = coerceIntegerValue(jsonMember(body, "top_k"))) {
        if (*topK < 1) anthropicFail(QStringLiteral("Anthropic Messages 'top_k' must be greater than zero."));
        result["top_k"] = *topK;
    }
    if (const Json* value = jsonMember(body, "metadata"); value && !value->is_object())
        anthropicFail(QStringLiteral("Anthropic Messages 'metadata' must be an object."));
    if (const Json* value = jsonMember(body, "stop_sequences"); value && !value->is_string() && !value->is_array())
        anthropicFail(QStringLiteral("Anthropic Messages 'stop_sequences' must be a string or array."));
    if (const Json* value = jsonMember(body, "tools"); value && !value->is_array())
        anthropicFail(QStringLiteral("Anthropic Messages 'tools' must be an array."));
    if (const Json* value = jsonMember(body, "tool_choice"); value && !value->is_string() && !value->is_object())
        anthropicFail(QStringLiteral("Anthropic Messages 'tool_choice' must be a string or object."));
    if (!isValidJSONObject(result))
        anthropicFail(QStringLiteral("Anthropic Messages request contains values that cannot be encoded as JSON."));
    return result;
}

std::optional<Json> PluginAIAnthropicMessagesTransport::compatibleResponse(const Json& answer) const
{
    if (!answer.is_object() || answer.contains("choices")) return answer;
    auto text = anthropicResponseText(answer);
    if (!text) return answer;
    Json result = answer;
    const Json* stop = jsonMember(answer, "stop_reason");
    result["choices"] = Json::array({Json{{"index", 0},
                                          {"message", Json{{"role", "assistant"}, {"content", text->toStdString()}}},
                                          {"finish_reason", stop ? *stop : Json("stop")}}});
    return result;
}

std::optional<PluginAIProviderNormalizedResponse> PluginAIAnthropicMessagesTransport::normalizedResponse(
    const Json& answer) const
{
    if (!answer.is_object()) return std::nullopt;
    PluginAIProviderNormalizedResponse response;
    response.content = anthropicResponseText(answer);
    response.reasoning = anthropicResponseThinking(answer);
    response.toolCalls = collectToolCalls(answer, "content", parseAnthropicToolUse);
    response.finishReason = PluginAIProviderFinishReasons::fromProviderValue(jsonMember(answer, "stop_reason"));
    response.usage = PluginAIProviderUsage::parse(answer);
    Json data = Json::object();
    for (const char* key : {"id", "type", "role", "model", "stop_reason", "stop_sequence"})
        if (const Json* value = jsonMember(answer, key)) data[key] = *value;
    response.providerData = convertToJSONValueObject(data);
    return response;
}
