#include "ai/model/PluginAICodexResponsesTransport.h"

#include "ai/model/PluginAIJSONValues.h"
#include "ai/model/PluginAIResponsesInputItems.h"

#include <algorithm>

namespace {
const char* const responsesDefaultInstructions = "You are a helpful assistant.";

[[noreturn]] void responsesFail(const QString& message)
{
    throw pluginAIRequestError(message);
}

const std::initializer_list<const char*> responsesAcceptedCodexFields = {"model",
                                                                         "instructions",
                                                                         "input",
                                                                         "tools",
                                                                         "tool_choice",
                                                                         "parallel_tool_calls",
                                                                         "previous_response_id",
                                                                         "include",
                                                                         "truncation",
                                                                         "reasoning",
                                                                         "text",
                                                                         "max_output_tokens",
                                                                         "max_tool_calls",
                                                                         "metadata",
                                                                         "temperature",
                                                                         "top_p",
                                                                         "prompt_cache_key",
                                                                         "service_tier",
                                                                         "stream",
                                                                         "store"};
}  // namespace

bool PluginAICodexResponsesTransport::isCodexAccount(const PluginAIProviderProfile& profile)
{
    return profile.credentialProviderIdentifier == QLatin1String("openai-codex");
}

QString PluginAICodexResponsesTransport::messagePrefix() const
{
    return m_apiMode == PluginAIProviderAPIMode::codexResponses ? QStringLiteral("Codex Responses")
                                                                : QStringLiteral("Responses API");
}

Json PluginAICodexResponsesTransport::buildRequestBody(const Json& options, const QString& model, bool stream,
                                                       const PluginAIProviderProfile& profile) const
{
    const bool codexAccount = isCodexAccount(profile);
    const bool codexMode = profile.apiMode == PluginAIProviderAPIMode::codexResponses;
    const Json* messages = jsonMember(options, "messages");
    if (messages && !messages->is_array()) messages = nullptr;

    Json input;
    if (const Json* given = jsonMember(options, "input")) {
        input = *given;
    } else {
        if (!messages || messages->empty())
            responsesFail(QStringLiteral("aiChat requires a non-empty 'messages' array or Responses 'input'."));
        input = chatMessagesToInputItems(*messages);
    }
    Json body{
        {"model", model.toStdString()}, {"input", std::move(input)}, {"stream", stream || (codexMode && codexAccount)}};
    for (const char* key : {"instructions",
                            "temperature",
                            "top_p",
                            "max_output_tokens",
                            "max_tool_calls",
                            "metadata",
                            "tools",
                            "tool_choice",
                            "parallel_tool_calls",
                            "previous_response_id",
                            "include",
                            "truncation",
                            "reasoning",
                            "text",
                            "store",
                            "background",
                            "conversation",
                            "prompt",
                            "prompt_cache_key",
                            "service_tier",
                            "safety_identifier",
                            "user"}) {
        if (codexAccount && (qstrcmp(key, "temperature") == 0 || qstrcmp(key, "top_p") == 0)) continue;
        if (const Json* value = jsonMember(options, key)) body[key] = *value;
    }
    static const std::pair<const char*, const char*> aliases[] = {
        {"topP", "top_p"},
        {"maxTokens", "max_output_tokens"},
        {"maxCompletionTokens", "max_output_tokens"},
        {"maxToolCalls", "max_tool_calls"},
        {"toolChoice", "tool_choice"},
        {"previousResponseID", "previous_response_id"},
        {"safetyIdentifier", "safety_identifier"},
    };
    for (const auto& [alias, key] : aliases) {
        if (codexAccount && qstrcmp(key, "top_p") == 0) continue;
        if (const Json* value = jsonMember(options, alias); value && !body.contains(key)) body[key] = *value;
    }
    if (!body.contains("reasoning")) {
        const Json* effort = jsonMember(options, "reasoning_effort");
        if (!effort) effort = jsonMember(options, "reasoningEffort");
        if (effort) body["reasoning"] = Json{{"effort", *effort}};
    }
    const Json* extra = jsonMember(options, "extraBody");
    if (!extra || !extra->is_object()) extra = jsonMember(options, "extra_body");
    if (extra && extra->is_object())
        mergeExtraRequestFields(*extra, body,
                                {QStringLiteral("model"), QStringLiteral("input"), QStringLiteral("messages"),
                                 QStringLiteral("stream"), QStringLiteral("store")});
    if (codexMode && codexAccount) body["store"] = false;
    if (!trimmedNonEmptyString(body, "instructions"))
        body["instructions"] = resolveResponsesInstructions(options, messages).toStdString();
    if (!isValidJSONObject(body))
        responsesFail(QStringLiteral("aiChat options contain values that cannot be encoded as JSON."));
    return body;
}

QString PluginAICodexResponsesTransport::resolveResponsesInstructions(const Json& options, const Json* messages)
{
    for (const char* key :
         {"instructions", "systemPrompt", "system_prompt", "developerInstructions", "developer_instructions"})
        if (auto text = trimmedNonEmptyString(options, key)) return *text;
    if (!messages || !messages->is_array()) return QLatin1String(responsesDefaultInstructions);
    QStringList texts;
    for (const auto& message : *messages)
        if (auto text = systemMessageText(message); text && !text->isEmpty()) texts.append(*text);
    const QString joined = texts.join(QStringLiteral("\n\n"));
    return joined.isEmpty() ? QLatin1String(responsesDefaultInstructions) : joined;
}

std::optional<QString> PluginAICodexResponsesTransport::systemMessageText(const Json& message)
{
    const Json* role = jsonMember(message, "role");
    if (!role) return std::nullopt;
    const auto text = trimmedNonEmptyString(role);
    if (!text) return std::nullopt;
    const QString lower = text->toLower();
    if (lower != QLatin1String("system") && lower != QLatin1String("developer")) return std::nullopt;
    return flattenContentText(jsonMember(message, "content"));
}

QString PluginAICodexResponsesTransport::flattenContentText(const Json* content)
{
    if (!content) return {};
    if (content->is_string()) return trimmedNonEmptyString(content).value_or(QString());
    if (content->is_array()) {
        QStringList pieces;
        for (const auto& element : *content) pieces.append(flattenContentText(&element));
        return pieces.join(QLatin1Char('\n'));
    }
    if (content->is_object()) {
        for (const char* key : {"text", "content", "value"})
            if (auto text = trimmedNonEmptyString(*content, key)) return *text;
    }
    return {};
}

Json PluginAICodexResponsesTransport::chatMessagesToInputItems(const Json& messages)
{
    Json items = Json::array();
    for (const auto& message : messages) {
        if (!message.is_object()) continue;
        QString role = trimmedNonEmptyString(message, "role").value_or(QStringLiteral("user"));
        if (role == QLatin1String("system")) role = QStringLiteral("developer");
        const Json* content = jsonMember(message, "content");
        Json converted;
        if (!content)
            converted = "";
        else if (content->is_string() || content->is_array())
            converted = *content;
        else
            converted = textualDescription(*content).toStdString();
        items.push_back(Json{{"role", role.toStdString()}, {"content", std::move(converted)}});
    }
    return items;
}

bool PluginAICodexResponsesTransport::isStoreDisabled(const Json* value)
{
    return !value || (value->is_boolean() && !value->get<bool>());
}

std::optional<Json> PluginAICodexResponsesTransport::normalizeResponsesTools(const Json* tools,
                                                                             PluginAIProviderAPIMode mode)
{
    if (!tools) return std::nullopt;
    const QString prefix = mode == PluginAIProviderAPIMode::codexResponses ? QStringLiteral("Codex Responses")
                                                                           : QStringLiteral("Responses API");
    if (!tools->is_array()) responsesFail(prefix + QStringLiteral(" 'tools' must be an array."));
    Json result = Json::array();
    qsizetype k = 0;
    for (const auto& tool : *tools) result.push_back(normalizeResponsesTool(k++, tool, mode));
    if (result.empty()) return std::nullopt;
    return result;
}

Json PluginAICodexResponsesTransport::normalizeResponsesTool(qsizetype index, const Json& tool,
                                                             PluginAIProviderAPIMode mode)
{
    const bool codexMode = mode == PluginAIProviderAPIMode::codexResponses;
    const QString where = (codexMode ? QStringLiteral("Codex Responses") : QStringLiteral("Responses API")) +
                          QStringLiteral(" tools[") + QString::number(index);
    if (!tool.is_object()) responsesFail(where + QStringLiteral("] must be an object."));
    std::optional<QString> type = trimmedNonEmptyString(tool, "type");
    if (type) type = type->toLower();
    if (type == QLatin1String("x_search") || (!codexMode && type != QLatin1String("function"))) {
        if (!isValidJSONObject(tool)) responsesFail(where + QStringLiteral("] options cannot be encoded as JSON."));
        return tool;
    }
    if (type != QLatin1String("function")) responsesFail(where + QStringLiteral("] has unsupported type."));
    const Json* nested = jsonMember(tool, "function");
    const Json& fn = nested && nested->is_object() ? *nested : tool;
    auto name = trimmedNonEmptyString(fn, "name");
    if (!name) responsesFail(where + QStringLiteral("] is missing a function name."));
    const Json* given = jsonMember(fn, "parameters");
    const Json parameters =
        given && given->is_object() ? *given : Json{{"type", "object"}, {"properties", Json::object()}};
    if (!isValidJSONObject(parameters))
        responsesFail(where + QStringLiteral("] parameters cannot be encoded as JSON."));
    bool strict = false;
    if (const Json* s = jsonMember(fn, "strict"); s && s->is_boolean())
        strict = s->get<bool>();
    else if (const Json* own = jsonMember(tool, "strict"); own && own->is_boolean())
        strict = own->get<bool>();
    return Json{{"type", "function"},
                {"name", name->toStdString()},
                {"description", trimmedNonEmptyString(fn, "description").value_or(QString()).toStdString()},
                {"strict", strict},
                {"parameters", parameters}};
}

Json PluginAICodexResponsesTransport::validateRequestBody(const Json& body, bool isStreamingRequest) const
{
    const bool codexMode = m_apiMode == PluginAIProviderAPIMode::codexResponses;
    const QString prefix = messagePrefix();
    if (codexMode && body.is_object()) {
        QStringList unsupported;
        for (auto it = body.begin(); it != body.end(); ++it) {
            const bool accepted = std::any_of(responsesAcceptedCodexFields.begin(), responsesAcceptedCodexFields.end(),
                                              [&](const char* field) { return it.key() == field; });
            if (!accepted) unsupported.append(QString::fromStdString(it.key()));
        }
        if (!unsupported.isEmpty()) {
            std::sort(unsupported.begin(), unsupported.end());
            responsesFail(prefix + QStringLiteral(" request has unsupported field(s): ") +
                          unsupported.join(QStringLiteral(", ")) + QStringLiteral("."));
        }
    }
    auto model = trimmedNonEmptyString(body, "model");
    if (!model) responsesFail(prefix + QStringLiteral(" request requires a non-empty 'model'."));
    const QString instructions =
        trimmedNonEmptyString(body, "instructions").value_or(QLatin1String(responsesDefaultInstructions));
    Json input = PluginAIResponsesInputItems::normalizeResponsesInput(jsonMember(body, "input"), m_apiMode);
    if (codexMode && !isStoreDisabled(jsonMember(body, "store")))
        responsesFail(QStringLiteral("Codex Responses request requires 'store' to be false."));
    Json result{
        {"model", model->toStdString()}, {"instructions", instructions.toStdString()}, {"input", std::move(input)}};
    auto mustBe = [&](const char* key, bool (Json::*test)() const noexcept, const char* kind) {
        const Json* value = jsonMember(body, key);
        if (!value) return;
        if (!(value->*test)())
            responsesFail(prefix + QStringLiteral(" '") + QLatin1String(key) + QStringLiteral("' must be ") +
                          QLatin1String(kind) + QStringLiteral("."));
        result[key] = *value;
    };
    auto trimmedCopy = [&](const char* key) {
        if (auto text = trimmedNonEmptyString(body, key)) result[key] = text->toStdString();
    };
    if (codexMode) {
        result["store"] = false;
    } else if (const Json* store = jsonMember(body, "store")) {
        if (!store->is_boolean()) responsesFail(QStringLiteral("Responses API 'store' must be a boolean."));
        result["store"] = *store;
    }
    if (const Json* stream = jsonMember(body, "stream")) {
        if (!stream->is_boolean()) responsesFail(prefix + QStringLiteral(" 'stream' must be a boolean."));
        if (stream->get<bool>() && !isStreamingRequest)
            responsesFail(prefix + QStringLiteral(" 'stream' is only allowed for streaming requests."));
        result["stream"] = *stream;
    }
    if (auto tools = normalizeResponsesTools(jsonMember(body, "tools"), m_apiMode)) result["tools"] = std::move(*tools);
    if (const Json* choice = jsonMember(body, "tool_choice")) result["tool_choice"] = *choice;
    mustBe("parallel_tool_calls", &Json::is_boolean, "a boolean");
    trimmedCopy("previous_response_id");
    mustBe("include", &Json::is_array, "an array");
    trimmedCopy("truncation");
    mustBe("reasoning", &Json::is_object, "an object");
    mustBe("text", &Json::is_object, "an object");
    mustBe("metadata", &Json::is_object, "an object");
    for (const char* key : {"max_output_tokens", "max_tool_calls"}) {
        if (auto n = coerceIntegerValue(jsonMember(body, key))) {
            if (*n < 1)
                responsesFail(prefix + QStringLiteral(" '") + QLatin1String(key) +
                              QStringLiteral("' must be greater than zero."));
            result[key] = *n;
        }
    }
    const QString lowerModel = model->toLower();
    const bool reasoningModel =
        lowerModel.contains(QLatin1String("codex")) || lowerModel.contains(QLatin1String("gpt-5"));
    for (const char* key : {"temperature", "top_p"})
        if (auto x = coerceFiniteDoubleValue(jsonMember(body, key)); x && !reasoningModel) result[key] = *x;
    for (const char* key : {"prompt_cache_key", "service_tier", "safety_identifier", "user"}) trimmedCopy(key);
    mustBe("background", &Json::is_boolean, "a boolean");
    if (const Json* conversation = jsonMember(body, "conversation")) {
        if (!conversation->is_string() && !conversation->is_object())
            responsesFail(prefix + QStringLiteral(" 'conversation' must be a string or object."));
        result["conversation"] = *conversation;
    }
    mustBe("prompt", &Json::is_object, "an object");
    if (!codexMode) {
        for (auto it = body.begin(); it != body.end(); ++it)
            if (it.key() != "messages" && !result.contains(it.key())) result[it.key()] = *it;
    }
    if (!isValidJSONObject(result))
        responsesFail(prefix + QStringLiteral(" request contains values that cannot be encoded as JSON."));
    return result;
}

QStringList PluginAICodexResponsesTransport::collectItemTexts(const Json& value)
{
    QStringList texts;
    if (!value.is_object()) return texts;
    if (const Json* text = jsonMember(value, "text"); text && text->is_string()) texts.append(jsonText(*text));
    if (const Json* text = jsonMember(value, "output_text"); text && text->is_string()) texts.append(jsonText(*text));
    for (const char* key : {"content", "items"})
        if (const Json* nested = jsonMember(value, key); nested && nested->is_array())
            for (const auto& element : *nested) texts += collectItemTexts(element);
    return texts;
}

std::optional<QString> PluginAICodexResponsesTransport::responsesOutputText(const Json& answer)
{
    if (auto text = trimmedNonEmptyString(answer, "output_text")) return text;
    if (const Json* output = jsonMember(answer, "output"); output && output->is_array()) {
        QStringList texts;
        for (const auto& item : *output) texts += collectItemTexts(item);
        const QString joined = texts.join(QString()).trimmed();
        if (joined.isEmpty()) return std::nullopt;
        return joined;
    }
    if (const Json* nested = jsonMember(answer, "response"); nested && nested->is_object())
        return responsesOutputText(*nested);
    return std::nullopt;
}

QStringList PluginAICodexResponsesTransport::reasoningItemTexts(const Json& value)
{
    if (!value.is_object()) return {};
    const QString type = trimmedNonEmptyString(value, "type").value_or(QString());
    if (!type.contains(QLatin1String("reasoning"))) return {};
    const Json* summary = jsonMember(value, "summary");
    if (!summary || !summary->is_array()) return collectItemTexts(value);
    QStringList texts;
    for (const auto& element : *summary) texts += collectItemTexts(element);
    return texts;
}

std::optional<QString> PluginAICodexResponsesTransport::responsesReasoningText(const Json& answer)
{
    const Json* output = jsonMember(answer, "output");
    if (!output || !output->is_array()) return std::nullopt;
    QStringList texts;
    for (const auto& item : *output) texts += reasoningItemTexts(item);
    const QString joined = texts.join(QLatin1Char('\n')).trimmed();
    if (joined.isEmpty()) return std::nullopt;
    return joined;
}

std::optional<PluginAIProviderToolCall> PluginAICodexResponsesTransport::responsesToolCall(const Json& value)
{
    if (!value.is_object()) return std::nullopt;
    if (trimmedNonEmptyString(value, "type") != QLatin1String("function_call") && !value.contains("call_id"))
        return std::nullopt;
    auto name = trimmedNonEmptyString(value, "name");
    if (!name) return std::nullopt;
    auto id = trimmedNonEmptyString(value, "id");
    if (!id) id = trimmedNonEmptyString(value, "call_id");
    return PluginAIProviderToolCall{id, *name, trimmedNonEmptyString(value, "arguments").value_or(QStringLiteral("{}")),
                                    convertToJSONValueObject(value)};
}

std::optional<Json> PluginAICodexResponsesTransport::compatibleResponse(const Json& answer) const
{
    if (!answer.is_object() || answer.contains("choices")) return answer;
    auto text = responsesOutputText(answer);
    if (!text) return answer;
    Json result = answer;
    const Json* status = jsonMember(answer, "status");
    result["choices"] = Json::array({Json{{"index", 0},
                                          {"message", Json{{"role", "assistant"}, {"content", text->toStdString()}}},
                                          {"finish_reason", status ? *status : Json("stop")}}});
    return result;
}

std::optional<PluginAIProviderNormalizedResponse> PluginAICodexResponsesTransport::normalizedResponse(
    const Json& answer) const
{
    if (!answer.is_object()) return std::nullopt;
    PluginAIProviderNormalizedResponse response;
    response.content = responsesOutputText(answer);
    response.reasoning = responsesReasoningText(answer);
    response.toolCalls = collectToolCalls(answer, "output", responsesToolCall);
    response.finishReason = PluginAIProviderFinishReasons::fromProviderValue(jsonMember(answer, "status"));
    response.usage = PluginAIProviderUsage::parse(answer);
    Json data = Json::object();
    for (const char* key : {"id", "status", "previous_response_id", "service_tier", "parallel_tool_calls"})
        if (const Json* value = jsonMember(answer, key)) data[key] = *value;
    response.providerData = convertToJSONValueObject(data);
    return response;
}
