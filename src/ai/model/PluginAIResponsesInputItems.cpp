#include "ai/model/PluginAIResponsesInputItems.h"

#include "ai/model/PluginAIJSONValues.h"

namespace PluginAIResponsesInputItems {
namespace {
[[noreturn]] void inputFail(const QString& message)
{
    throw pluginAIRequestError(message);
}

QString inputAt(qsizetype index, const char* tail)
{
    return QStringLiteral("Codex Responses input[") + QString::number(index) + QLatin1String(tail);
}

// A content or output value that is neither a list nor null, as text.
Json inputTextOf(const Json& value)
{
    if (value.is_string()) return value;
    return textualDescription(value).toStdString();
}
}  // namespace

Json normalizeResponsesInput(const Json* input, PluginAIProviderAPIMode)
{
    if (auto text = trimmedNonEmptyString(input))
        return Json::array({Json{{"role", "user"}, {"content", text->toStdString()}}});
    if (!input || !input->is_array())
        inputFail(QStringLiteral("Codex Responses request requires 'input' to be an array of items."));
    Json items = Json::array();
    QSet<QString> seen;
    qsizetype i = 0;
    for (const auto& element : *input) {
        const qsizetype index = i++;
        if (!element.is_object()) inputFail(inputAt(index, "] must be an object."));
        const QString type = trimmedNonEmptyString(element, "type").value_or(QString());
        if (type == QLatin1String("function_call")) {
            items.push_back(normalizeFunctionCallItem(element, index));
            continue;
        }
        if (type == QLatin1String("function_call_output")) {
            items.push_back(normalizeFunctionCallOutputItem(element, index));
            continue;
        }
        if (type == QLatin1String("reasoning")) {
            if (auto item = normalizeReasoningItem(element, seen)) items.push_back(std::move(*item));
            continue;
        }
        if (type == QLatin1String("message")) {
            items.push_back(normalizeAssistantMessageItem(element, index));
            continue;
        }
        const QString role = trimmedNonEmptyString(element, "role").value_or(QString()).toLower();
        if (role == QLatin1String("system") || role == QLatin1String("developer")) continue;
        if (role != QLatin1String("user") && role != QLatin1String("assistant"))
            inputFail(inputAt(index, "] has unsupported item shape."));
        items.push_back(normalizeRoleMessageItem(element, role, index));
    }
    if (items.empty()) inputFail(QStringLiteral("Codex Responses request requires at least one input item."));
    return items;
}

Json normalizeFunctionCallItem(const Json& item, qsizetype index)
{
    auto callID = trimmedNonEmptyString(item, "call_id");
    if (!callID) inputFail(inputAt(index, "] function_call is missing 'call_id'."));
    auto name = trimmedNonEmptyString(item, "name");
    if (!name) inputFail(inputAt(index, "] function_call is missing 'name'."));
    const Json* arguments = jsonMember(item, "arguments");
    return Json{{"type", "function_call"},
                {"call_id", callID->toStdString()},
                {"name", name->toStdString()},
                {"arguments", encodeFunctionCallArguments(arguments ? *arguments : Json("{}")).toStdString()}};
}

QString encodeFunctionCallArguments(const Json& value)
{
    if (value.is_string()) {
        const QString trimmed = jsonText(value).trimmed();
        return trimmed.isEmpty() ? QStringLiteral("{}") : trimmed;
    }
    if ((value.is_array() || value.is_object()) && isValidJSONValue(value)) {
        const QString text = QString::fromUtf8(encodeJSONBody(value));
        return text.isEmpty() ? QStringLiteral("{}") : text;
    }
    inputFail(QStringLiteral("Codex Responses function_call arguments cannot be encoded as JSON."));
}

Json normalizeFunctionCallOutputItem(const Json& item, qsizetype index)
{
    auto callID = trimmedNonEmptyString(item, "call_id");
    if (!callID) inputFail(inputAt(index, "] function_call_output is missing 'call_id'."));
    const Json* output = jsonMember(item, "output");
    Json normalized;
    if (!output)
        normalized = "";
    else if (output->is_array())
        normalized = normalizeResponsesContentParts(*output, QStringLiteral("user"), index);
    else if (output->is_null())
        normalized = "";
    else
        normalized = inputTextOf(*output);
    return Json{
        {"type", "function_call_output"}, {"call_id", callID->toStdString()}, {"output", std::move(normalized)}};
}

std::optional<Json> normalizeReasoningItem(const Json& item, QSet<QString>& seenIdentifiers)
{
    auto encrypted = trimmedNonEmptyString(item, "encrypted_content");
    if (!encrypted) return std::nullopt;
    if (auto id = trimmedNonEmptyString(item, "id")) {
        if (seenIdentifiers.contains(*id)) return std::nullopt;
        seenIdentifiers.insert(*id);
    }
    const Json* summary = jsonMember(item, "summary");
    return Json{{"type", "reasoning"},
                {"encrypted_content", encrypted->toStdString()},
                {"summary", summary && summary->is_array() ? *summary : Json::array()}};
}

Json normalizeAssistantMessageItem(const Json& item, qsizetype index)
{
    if (trimmedNonEmptyString(item, "role") != QLatin1String("assistant"))
        inputFail(inputAt(index, "] message item must have role='assistant'."));
    const Json* content = jsonMember(item, "content");
    if (!content || !content->is_array()) inputFail(inputAt(index, "] message item requires a content array."));
    Json parts = normalizeResponsesContentParts(*content, QStringLiteral("assistant"), index);
    if (parts.empty()) inputFail(inputAt(index, "] message item requires at least one text part."));
    Json result{{"type", "message"},
                {"role", "assistant"},
                {"status", normalizeMessageStatus(jsonMember(item, "status")).toStdString()},
                {"content", std::move(parts)}};
    if (auto id = trimmedNonEmptyString(item, "id")) result["id"] = id->toStdString();
    if (auto phase = trimmedNonEmptyString(item, "phase")) result["phase"] = phase->toStdString();
    return result;
}

QString normalizeMessageStatus(const Json* value)
{
    QString status = trimmedNonEmptyString(value).value_or(QString()).toLower();
    status.replace(QLatin1Char('-'), QLatin1Char('_')).replace(QLatin1Char(' '), QLatin1Char('_'));
    if (status == QLatin1String("completed") || status == QLatin1String("incomplete") ||
        status == QLatin1String("in_progress"))
        return status;
    return QStringLiteral("completed");
}

Json normalizeRoleMessageItem(const Json& item, const QString& role, qsizetype index)
{
    const Json* content = jsonMember(item, "content");
    Json normalized;
    if (!content || content->is_null())
        normalized = "";
    else if (content->is_array())
        normalized = normalizeResponsesContentParts(*content, role, index);
    else
        normalized = inputTextOf(*content);
    return Json{{"role", role.toStdString()}, {"content", std::move(normalized)}};
}

Json normalizeResponsesContentParts(const Json& parts, const QString& role, qsizetype index)
{
    const char* textType = role == QLatin1String("assistant") ? "output_text" : "input_text";
    Json result = Json::array();
    qsizetype j = 0;
    for (const auto& part : parts) {
        const QString where = QStringLiteral("Codex Responses input[%1].content[%2]").arg(index).arg(j++);
        if (part.is_string()) {
            if (!part.get_ref<const std::string&>().empty()) result.push_back(Json{{"type", textType}, {"text", part}});
            continue;
        }
        if (!part.is_object()) inputFail(where + QStringLiteral(" must be an object or string."));
        const QString partType = trimmedNonEmptyString(part, "type").value_or(QString()).toLower();
        if (partType == QLatin1String("text") || partType == QLatin1String("input_text") ||
            partType == QLatin1String("output_text")) {
            const Json* text = jsonMember(part, "text");
            result.push_back(
                Json{{"type", textType}, {"text", !text || text->is_null() ? Json("") : inputTextOf(*text)}});
            continue;
        }
        if (partType == QLatin1String("image_url") || partType == QLatin1String("input_image")) {
            auto detail = trimmedNonEmptyString(part, "detail");
            std::optional<QString> url;
            const Json* image = jsonMember(part, "image_url");
            if (image && image->is_object()) {
                url = trimmedNonEmptyString(*image, "url");
                if (auto inner = trimmedNonEmptyString(*image, "detail")) detail = inner;
            } else {
                url = trimmedNonEmptyString(image);
            }
            if (!url) inputFail(where + QStringLiteral(" image item is missing image_url."));
            Json converted{{"type", "input_image"}, {"image_url", url->toStdString()}};
            if (detail) converted["detail"] = detail->toStdString();
            result.push_back(std::move(converted));
            continue;
        }
        inputFail(where + QStringLiteral(" has unsupported type '") + partType + QStringLiteral("'."));
    }
    return result;
}
}  // namespace PluginAIResponsesInputItems
