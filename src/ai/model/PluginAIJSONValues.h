#pragma once

#include "ai/model/PluginAIProxyError.h"
#include "foundation/Json.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <optional>

// Loose reading of plug-in options and provider JSON, shared by the chat transports.

// Provider answers nest no deeper than this; deeper documents are refused unread.
inline constexpr int pluginAIMaximumJSONDepth = 128;

// The member of an object, or nullptr when the value is no object or lacks the key.
const Json* jsonMember(const Json& object, const char* key);
inline bool jsonHas(const Json& object, const char* key)
{
    return jsonMember(object, key) != nullptr;
}
QString jsonText(const Json& string);

// A text value, trimmed of white space and line breaks, when something remains; nothing for blank
// texts and for every other kind (numbers are never turned into text).
std::optional<QString> trimmedNonEmptyString(const Json* value);
inline std::optional<QString> trimmedNonEmptyString(const Json& object, const char* key)
{
    return trimmedNonEmptyString(jsonMember(object, key));
}

// A number as is, or a trimmed text read whole in the C locale; infinities and NaN are kept.
std::optional<double> coerceDoubleValue(const Json* value);
std::optional<double> coerceDoubleValue(const QVariant& value);

// What a JSON writer accepts: finite numbers, UTF-8 texts and keys, at most the maximum depth.
bool isValidJSONValue(const Json& value);
inline bool isValidJSONObject(const Json& value)
{
    return value.is_object() && isValidJSONValue(value);
}

// A stable text for a non-text value (compact JSON); a text stays itself.
QString textualDescription(const Json& value);

// Compact JSON bytes; whole numbers from scripts are written as integers.
QByteArray encodeJSONBody(const Json& value);

// Provider JSON with bounded nesting; nothing for malformed text, bad UTF-8 or deeper documents.
// Without fragments the top level must be an object or an array.
std::optional<Json> parseProviderJSON(QByteArrayView bytes, bool allowFragments);

// The refusal of a request the transports or the proxy will not send: kind unknown, no code.
PluginAIProxyError pluginAIRequestError(const QString& message);
