#include "ai/model/PluginAIProviderNormalizedResponse.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace {

std::optional<qint64> normalizedResponseIntegerFromDouble(double d)
{
    // Out of range or not finite: no integer, rather than an undefined conversion.
    if (!std::isfinite(d) || d <= -9.2233720368547758e18 || d >= 9.2233720368547758e18) return std::nullopt;
    return qint64(d);
}

std::optional<qint64> normalizedResponseIntegerFromText(const QString& raw)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = raw.trimmed();
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<double> normalizedResponseDoubleFromText(const QString& raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty()) return std::nullopt;
    for (QChar c : text)
        if (c.unicode() > 127 || c.isSpace()) return std::nullopt;
    const QByteArray bytes = text.toLatin1();
    char* end = nullptr;
    const double value = std::strtod(bytes.constData(), &end);
    if (end != bytes.constData() + bytes.size()) return std::nullopt;
    return value;
}

std::optional<double> normalizedResponseFinite(std::optional<double> value)
{
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

QVariantMap normalizedResponseObjectToVariant(const PluginAIProviderJSONObject& object)
{
    QVariantMap map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        map.insert(it.key(), it.value().foundationValue());
    return map;
}

Json normalizedResponseObjectToJson(const PluginAIProviderJSONObject& object)
{
    Json json = Json::object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        json[it.key().toStdString()] = it.value().toJson();
    return json;
}

// Strict decoding of a stored provider-data object: every value must be a JSON value.
PluginAIProviderJSONObject normalizedResponseObjectFromJson(const Json& json, const char* key)
{
    if (!json.is_object()) JsonCoding::throwTypeMismatch(key, "Dictionary");
    PluginAIProviderJSONObject object;
    for (auto it = json.begin(); it != json.end(); ++it) {
        auto value = PluginAIProviderJSONValue::fromJson(*it);
        if (!value) throw DecodingError(DecodingError::DataCorrupted, QStringLiteral("Unsupported JSON value."));
        object.insert(QString::fromStdString(it.key()), *value);
    }
    return object;
}

}  // namespace

PluginAIProviderJSONValue PluginAIProviderJSONValue::string(QString text)
{
    PluginAIProviderJSONValue v;
    v.m_kind = Kind::string;
    v.m_string = std::move(text);
    return v;
}
PluginAIProviderJSONValue PluginAIProviderJSONValue::number(double value)
{
    PluginAIProviderJSONValue v;
    v.m_kind = Kind::number;
    v.m_number = value;
    return v;
}
PluginAIProviderJSONValue PluginAIProviderJSONValue::boolean(bool value)
{
    PluginAIProviderJSONValue v;
    v.m_kind = Kind::boolean;
    v.m_bool = value;
    return v;
}
PluginAIProviderJSONValue PluginAIProviderJSONValue::object(QMap<QString, PluginAIProviderJSONValue> members)
{
    PluginAIProviderJSONValue v;
    v.m_kind = Kind::object;
    v.m_object = std::move(members);
    return v;
}
PluginAIProviderJSONValue PluginAIProviderJSONValue::array(QList<PluginAIProviderJSONValue> elements)
{
    PluginAIProviderJSONValue v;
    v.m_kind = Kind::array;
    v.m_array = std::move(elements);
    return v;
}

bool operator==(const PluginAIProviderJSONValue& a, const PluginAIProviderJSONValue& b)
{
    if (a.m_kind != b.m_kind) return false;
    switch (a.m_kind) {
    case PluginAIProviderJSONValue::Kind::string: return a.m_string == b.m_string;
    case PluginAIProviderJSONValue::Kind::number: return a.m_number == b.m_number;
    case PluginAIProviderJSONValue::Kind::boolean: return a.m_bool == b.m_bool;
    case PluginAIProviderJSONValue::Kind::object: return a.m_object == b.m_object;
    case PluginAIProviderJSONValue::Kind::array: return a.m_array == b.m_array;
    case PluginAIProviderJSONValue::Kind::null: return true;
    }
    return false;
}

std::optional<PluginAIProviderJSONValue> PluginAIProviderJSONValue::fromFoundationValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Nullptr: return PluginAIProviderJSONValue();
    case QMetaType::Bool: return boolean(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort: return number(value.toDouble());
    case QMetaType::QString: return string(value.toString());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QList<PluginAIProviderJSONValue> elements;
        for (const QVariant& element : value.toList())
            if (auto converted = fromFoundationValue(element)) elements.append(*converted);
        return array(std::move(elements));
    }
    case QMetaType::QVariantMap: {
        QMap<QString, PluginAIProviderJSONValue> members;
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            if (auto converted = fromFoundationValue(it.value())) members.insert(it.key(), *converted);
        return object(std::move(members));
    }
    default: return std::nullopt;
    }
}

std::optional<PluginAIProviderJSONValue> PluginAIProviderJSONValue::fromJson(const Json& value)
{
    if (value.is_null()) return PluginAIProviderJSONValue();
    if (value.is_boolean()) return boolean(value.get<bool>());
    if (value.is_number()) return number(value.get<double>());
    if (value.is_string()) return string(QString::fromStdString(value.get<std::string>()));
    if (value.is_array()) {
        QList<PluginAIProviderJSONValue> elements;
        for (const Json& element : value)
            if (auto converted = fromJson(element)) elements.append(*converted);
        return array(std::move(elements));
    }
    if (value.is_object()) {
        QMap<QString, PluginAIProviderJSONValue> members;
        for (auto it = value.begin(); it != value.end(); ++it)
            if (auto converted = fromJson(*it)) members.insert(QString::fromStdString(it.key()), *converted);
        return object(std::move(members));
    }
    return std::nullopt;
}

QVariant PluginAIProviderJSONValue::foundationValue() const
{
    switch (m_kind) {
    case Kind::string: return m_string;
    case Kind::number: return m_number;
    case Kind::boolean: return m_bool;
    case Kind::object: return normalizedResponseObjectToVariant(m_object);
    case Kind::array: {
        QVariantList list;
        for (const auto& element : m_array) list.append(element.foundationValue());
        return list;
    }
    case Kind::null: return QVariant::fromValue(nullptr);
    }
    return {};
}

Json PluginAIProviderJSONValue::toJson() const
{
    switch (m_kind) {
    case Kind::string: return m_string.toStdString();
    case Kind::number: return m_number;
    case Kind::boolean: return m_bool;
    case Kind::object: return normalizedResponseObjectToJson(m_object);
    case Kind::array: {
        Json array = Json::array();
        for (const auto& element : m_array) array.push_back(element.toJson());
        return array;
    }
    case Kind::null: return nullptr;
    }
    return nullptr;
}

QVariantMap PluginAIProviderToolCall::scriptDictionary() const
{
    QVariantMap map{{QStringLiteral("name"), name}, {QStringLiteral("arguments"), arguments}};
    if (id) map.insert(QStringLiteral("id"), *id);
    if (providerData) map.insert(QStringLiteral("provider_data"), normalizedResponseObjectToVariant(*providerData));
    return map;
}

Json PluginAIProviderToolCall::toJson() const
{
    Json json = Json::object();
    if (id) json["id"] = id->toStdString();
    json["name"] = name.toStdString();
    json["arguments"] = arguments.toStdString();
    if (providerData) json["provider_data"] = normalizedResponseObjectToJson(*providerData);
    return json;
}

PluginAIProviderToolCall PluginAIProviderToolCall::fromJson(const Json& json)
{
    PluginAIProviderToolCall call;
    call.id = JsonCoding::requireIfPresent<QString>(json, "id");
    call.name = JsonCoding::require<QString>(json, "name");
    call.arguments = JsonCoding::require<QString>(json, "arguments");
    if (auto it = json.find("provider_data"); it != json.end() && !it->is_null())
        call.providerData = normalizedResponseObjectFromJson(*it, "provider_data");
    return call;
}

std::optional<PluginAIProviderUsage> PluginAIProviderUsage::parse(const Json& answer)
{
    if (!answer.is_object()) return std::nullopt;
    auto usageIt = answer.find("usage");
    if (usageIt == answer.end() || !usageIt->is_object()) return std::nullopt;
    const Json& usage = *usageIt;
    auto field = [&usage](const char* key) -> const Json* {
        auto it = usage.find(key);
        return it == usage.end() ? nullptr : &*it;
    };
    auto firstPresent = [&field](const char* key, const char* fallback) {
        const Json* value = field(key);
        return value ? value : field(fallback);
    };
    PluginAIProviderUsage result;
    result.promptTokens = coerceIntegerValue(firstPresent("prompt_tokens", "input_tokens")).value_or(0);
    result.completionTokens = coerceIntegerValue(firstPresent("completion_tokens", "output_tokens")).value_or(0);
    // A sum past the integer range has no total.
    qint64 sum = 0;
    const bool overflow = __builtin_add_overflow(result.promptTokens, result.completionTokens, &sum);
    result.totalTokens = coerceIntegerValue(field("total_tokens")).value_or(overflow ? 0 : sum);
    result.cachedTokens = coerceIntegerValue(field("cached_tokens"));
    return result;
}

Json PluginAIProviderUsage::toJson() const
{
    Json json{{"prompt_tokens", promptTokens}, {"completion_tokens", completionTokens}, {"total_tokens", totalTokens}};
    if (cachedTokens) json["cached_tokens"] = *cachedTokens;
    return json;
}

PluginAIProviderUsage PluginAIProviderUsage::fromJson(const Json& json)
{
    PluginAIProviderUsage usage;
    usage.promptTokens = JsonCoding::require<qint64>(json, "prompt_tokens");
    usage.completionTokens = JsonCoding::require<qint64>(json, "completion_tokens");
    usage.totalTokens = JsonCoding::require<qint64>(json, "total_tokens");
    usage.cachedTokens = JsonCoding::requireIfPresent<qint64>(json, "cached_tokens");
    return usage;
}

namespace PluginAIProviderFinishReasons {

QString toString(PluginAIProviderFinishReason reason)
{
    switch (reason) {
    case PluginAIProviderFinishReason::stop: return QStringLiteral("stop");
    case PluginAIProviderFinishReason::toolCalls: return QStringLiteral("tool_calls");
    case PluginAIProviderFinishReason::length: return QStringLiteral("length");
    case PluginAIProviderFinishReason::contentFilter: return QStringLiteral("content_filter");
    }
    return QStringLiteral("stop");
}

std::optional<PluginAIProviderFinishReason> fromString(const QString& text)
{
    for (auto reason : {PluginAIProviderFinishReason::stop, PluginAIProviderFinishReason::toolCalls,
                        PluginAIProviderFinishReason::length, PluginAIProviderFinishReason::contentFilter})
        if (toString(reason) == text) return reason;
    return std::nullopt;
}

PluginAIProviderFinishReason fromProviderValue(const Json* value)
{
    if (!value || !value->is_string()) return PluginAIProviderFinishReason::stop;
    const QString text = QString::fromStdString(value->get<std::string>()).trimmed().toLower();
    if (text == QLatin1String("tool_calls") || text == QLatin1String("tool_use"))
        return PluginAIProviderFinishReason::toolCalls;
    if (text == QLatin1String("length") || text == QLatin1String("max_tokens") ||
        text == QLatin1String("max_output_tokens") || text == QLatin1String("incomplete"))
        return PluginAIProviderFinishReason::length;
    if (text == QLatin1String("content_filter") || text == QLatin1String("refusal"))
        return PluginAIProviderFinishReason::contentFilter;
    return PluginAIProviderFinishReason::stop;
}

}  // namespace PluginAIProviderFinishReasons

QVariantMap PluginAIProviderNormalizedResponse::scriptDictionary() const
{
    QVariantMap map{{QStringLiteral("finish_reason"), PluginAIProviderFinishReasons::toString(finishReason)}};
    if (content) map.insert(QStringLiteral("content"), *content);
    if (reasoning) map.insert(QStringLiteral("reasoning"), *reasoning);
    if (toolCalls) {
        QVariantList calls;
        for (const auto& call : *toolCalls) calls.append(call.scriptDictionary());
        map.insert(QStringLiteral("tool_calls"), calls);
    }
    if (usage) {
        QVariantMap usageMap{{QStringLiteral("prompt_tokens"), usage->promptTokens},
                             {QStringLiteral("completion_tokens"), usage->completionTokens},
                             {QStringLiteral("total_tokens"), usage->totalTokens}};
        if (usage->cachedTokens) usageMap.insert(QStringLiteral("cached_tokens"), *usage->cachedTokens);
        map.insert(QStringLiteral("usage"), usageMap);
    }
    if (providerData) map.insert(QStringLiteral("provider_data"), normalizedResponseObjectToVariant(*providerData));
    return map;
}

Json PluginAIProviderNormalizedResponse::toJson() const
{
    Json json = Json::object();
    if (content) json["content"] = content->toStdString();
    if (reasoning) json["reasoning"] = reasoning->toStdString();
    if (toolCalls) {
        json["tool_calls"] = Json::array();
        for (const auto& call : *toolCalls) json["tool_calls"].push_back(call.toJson());
    }
    json["finish_reason"] = PluginAIProviderFinishReasons::toString(finishReason).toStdString();
    if (usage) json["usage"] = usage->toJson();
    if (providerData) json["provider_data"] = normalizedResponseObjectToJson(*providerData);
    return json;
}

PluginAIProviderNormalizedResponse PluginAIProviderNormalizedResponse::fromJson(const Json& json)
{
    PluginAIProviderNormalizedResponse response;
    response.content = JsonCoding::requireIfPresent<QString>(json, "content");
    response.reasoning = JsonCoding::requireIfPresent<QString>(json, "reasoning");
    if (auto it = json.find("tool_calls"); it != json.end() && !it->is_null()) {
        if (!it->is_array()) JsonCoding::throwTypeMismatch("tool_calls", "Array");
        QList<PluginAIProviderToolCall> calls;
        for (const Json& call : *it) calls.append(PluginAIProviderToolCall::fromJson(call));
        response.toolCalls = calls;
    }
    const QString reason = JsonCoding::require<QString>(json, "finish_reason");
    auto finish = PluginAIProviderFinishReasons::fromString(reason);
    if (!finish)
        throw DecodingError(
            DecodingError::DataCorrupted,
            QStringLiteral("Cannot initialize PluginAIProviderFinishReason from invalid String value ") + reason);
    response.finishReason = *finish;
    if (auto it = json.find("usage"); it != json.end() && !it->is_null())
        response.usage = PluginAIProviderUsage::fromJson(*it);
    if (auto it = json.find("provider_data"); it != json.end() && !it->is_null())
        response.providerData = normalizedResponseObjectFromJson(*it, "provider_data");
    return response;
}

std::optional<PluginAIProviderJSONObject> convertToJSONValueObject(const QVariantMap& values)
{
    PluginAIProviderJSONObject object;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (auto converted = PluginAIProviderJSONValue::fromFoundationValue(it.value()))
            object.insert(it.key(), *converted);
    if (object.isEmpty()) return std::nullopt;
    return object;
}

std::optional<PluginAIProviderJSONObject> convertToJSONValueObject(const Json& values)
{
    if (!values.is_object()) return std::nullopt;
    PluginAIProviderJSONObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        if (auto converted = PluginAIProviderJSONValue::fromJson(*it))
            object.insert(QString::fromStdString(it.key()), *converted);
    if (object.isEmpty()) return std::nullopt;
    return object;
}

std::optional<qint64> coerceIntegerValue(const Json* value)
{
    if (!value) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number_unsigned()) {
        const quint64 u = value->get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    if (value->is_number_integer()) return value->get<qint64>();
    if (value->is_number_float()) return normalizedResponseIntegerFromDouble(value->get<double>());
    if (value->is_string()) return normalizedResponseIntegerFromText(QString::fromStdString(value->get<std::string>()));
    return std::nullopt;
}

std::optional<qint64> coerceIntegerValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt: return value.toLongLong();
    case QMetaType::ULongLong: {
        const quint64 u = value.toULongLong();
        if (u > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    case QMetaType::Double:
    case QMetaType::Float: return normalizedResponseIntegerFromDouble(value.toDouble());
    case QMetaType::QString: return normalizedResponseIntegerFromText(value.toString());
    default: return std::nullopt;
    }
}

std::optional<double> coerceFiniteDoubleValue(const Json* value)
{
    if (!value) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>() ? 1.0 : 0.0;
    if (value->is_number()) return normalizedResponseFinite(value->get<double>());
    if (value->is_string())
        return normalizedResponseFinite(
            normalizedResponseDoubleFromText(QString::fromStdString(value->get<std::string>())));
    return std::nullopt;
}

std::optional<double> coerceFiniteDoubleValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? 1.0 : 0.0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: return normalizedResponseFinite(value.toDouble());
    case QMetaType::QString: return normalizedResponseFinite(normalizedResponseDoubleFromText(value.toString()));
    default: return std::nullopt;
    }
}

std::optional<QString> extractSessionIdentifier(const QVariantMap& options)
{
    for (const char* key : {"sessionID", "session_id", "conversationID", "conversation_id"}) {
        const QVariant value = options.value(QLatin1String(key));
        if (value.typeId() != QMetaType::QString) continue;
        const QString trimmed = value.toString().trimmed();
        if (!trimmed.isEmpty()) return trimmed;
    }
    return std::nullopt;
}

void mergeExtraRequestFields(const Json& extraFields, Json& body, const QSet<QString>& reservedKeys)
{
    if (!extraFields.is_object()) return;
    for (auto it = extraFields.begin(); it != extraFields.end(); ++it)
        if (!reservedKeys.contains(QString::fromStdString(it.key()))) body[it.key()] = *it;
}
