#include "ai/model/PluginAIJSONValues.h"

#include <QLocale>
#include <QUtf8StringView>

#include <cmath>
#include <vector>

namespace {
bool jsonValuesValidUtf8(const std::string& text)
{
    return QUtf8StringView(text).isValidUtf8();
}

bool jsonValuesValid(const Json& value, int depth)
{
    switch (value.type()) {
    case nlohmann::detail::value_t::number_float: return std::isfinite(value.get<double>());
    case nlohmann::detail::value_t::string: return jsonValuesValidUtf8(value.get_ref<const std::string&>());
    case nlohmann::detail::value_t::array:
        if (depth >= pluginAIMaximumJSONDepth) return false;
        for (const auto& element : value)
            if (!jsonValuesValid(element, depth + 1)) return false;
        return true;
    case nlohmann::detail::value_t::object:
        if (depth >= pluginAIMaximumJSONDepth) return false;
        for (auto it = value.begin(); it != value.end(); ++it)
            if (!jsonValuesValidUtf8(it.key()) || !jsonValuesValid(*it, depth + 1)) return false;
        return true;
    case nlohmann::detail::value_t::discarded:
    case nlohmann::detail::value_t::binary: return false;
    default: return true;
    }
}

// Deepest nesting of brackets outside strings; stops counting once past the bound.
bool jsonValuesDepthWithin(QByteArrayView bytes, int bound)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > bound) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Integral doubles as integers, so a script's 100 is not sent as 100.0 by a stricter server.
Json jsonValuesWholeNumbers(const Json& value)
{
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (d == std::trunc(d) && std::fabs(d) < 9.0e15) return Json(qint64(d));
        return value;
    }
    if (value.is_array()) {
        Json copy = Json::array();
        for (const auto& element : value) copy.push_back(jsonValuesWholeNumbers(element));
        return copy;
    }
    if (value.is_object()) {
        Json copy = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) copy[it.key()] = jsonValuesWholeNumbers(*it);
        return copy;
    }
    return value;
}
}  // namespace

const Json* jsonMember(const Json& object, const char* key)
{
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString jsonText(const Json& string)
{
    return QString::fromStdString(string.get_ref<const std::string&>());
}

std::optional<QString> trimmedNonEmptyString(const Json* value)
{
    if (!value || !value->is_string()) return std::nullopt;
    const QString trimmed = jsonText(*value).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

namespace {
std::optional<double> jsonValuesDoubleFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    const double d = QLocale::c().toDouble(trimmed, &ok);
    if (ok) return d;
    const QString lower = trimmed.toLower();
    const QString magnitude =
        lower.startsWith(QLatin1Char('-')) || lower.startsWith(QLatin1Char('+')) ? lower.mid(1) : lower;
    const double sign = lower.startsWith(QLatin1Char('-')) ? -1 : 1;
    if (magnitude == QLatin1String("inf") || magnitude == QLatin1String("infinity"))
        return sign * std::numeric_limits<double>::infinity();
    if (magnitude == QLatin1String("nan")) return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
}
}  // namespace

std::optional<double> coerceDoubleValue(const Json* value)
{
    if (!value) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) return jsonValuesDoubleFromText(jsonText(*value));
    return std::nullopt;
}

std::optional<double> coerceDoubleValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QString: return jsonValuesDoubleFromText(value.toString());
    default: return std::nullopt;
    }
}

bool isValidJSONValue(const Json& value)
{
    return jsonValuesValid(value, 0);
}

QString textualDescription(const Json& value)
{
    if (value.is_string()) return jsonText(value);
    if (!isValidJSONValue(value))
        return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    return QString::fromUtf8(JsonCoding::encode(value, {.escapeSlashes = false}));
}

QByteArray encodeJSONBody(const Json& value)
{
    return JsonCoding::encode(jsonValuesWholeNumbers(value), {.escapeSlashes = false});
}

std::optional<Json> parseProviderJSON(QByteArrayView bytes, bool allowFragments)
{
    if (!jsonValuesDepthWithin(bytes, pluginAIMaximumJSONDepth)) return std::nullopt;
    Json parsed = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    if (!allowFragments && !parsed.is_object() && !parsed.is_array()) return std::nullopt;
    return parsed;
}

PluginAIProxyError pluginAIRequestError(const QString& message)
{
    return PluginAIProxyError(message);
}
