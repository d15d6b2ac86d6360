#pragma once

#include "foundation/QuivyxError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// QString and QStringList convert to and from JSON strings / arrays of strings.
namespace nlohmann {
template <>
struct adl_serializer<QString> {
    static void to_json(json& j, const QString& s) { j = s.toStdString(); }
    static void to_json(ordered_json& j, const QString& s) { j = s.toStdString(); }
    template <typename BasicJson>
    static void from_json(const BasicJson& j, QString& s)
    {
        s = QString::fromStdString(j.template get<std::string>());
    }
};
template <>
struct adl_serializer<QStringList> {
    template <typename BasicJson>
    static void to_json(BasicJson& j, const QStringList& list)
    {
        j = BasicJson::array();
        for (const QString& s : list) j.push_back(s.toStdString());
    }
    template <typename BasicJson>
    static void from_json(const BasicJson& j, QStringList& list)
    {
        list.clear();
        for (const auto& e : j) list.append(QString::fromStdString(e.template get<std::string>()));
    }
};
}  // namespace nlohmann

// A document or value that does not decode. The message names the key path, as Swift's
// DecodingError does.
class DecodingError : public QuivyxError {
public:
    enum Kind { KeyNotFound = 1, TypeMismatch = 2, ValueNotFound = 3, DataCorrupted = 4 };
    DecodingError(Kind kind, QString description)
        : QuivyxError(QStringLiteral("Swift.DecodingError"), kind, std::move(description)), kind(kind)
    {}
    Kind kind;
};

// Keyed-coding helpers. Lenient decoding (a missing key or a value of the wrong type takes the
// fallback; several key names may be given, the first present one is read — legacy names after
// the current one) and strict decoding (a missing or mistyped key throws DecodingError).
namespace JsonCoding {

using Keys = std::initializer_list<const char*>;

// A string as JSON text, quoted, as nlohmann::json writes it (control characters as \u00xx in
// lower case), '/' escaped too when asked.
void appendString(std::string& out, std::string_view utf8, bool escapeSlashes = false);

// Parse; nullopt on malformed text (never throws). Duplicate keys keep the last value.
std::optional<Json> parse(const QByteArray& data);
std::optional<OrderedJson> parseOrdered(const QByteArray& data);
// Parse; throws DecodingError(DataCorrupted) on malformed text.
Json parseOrThrow(const QByteArray& data);

// JSON value kinds as Swift's Codable sees them.
template <typename T>
bool isKind(const Json& v);
template <>
inline bool isKind<bool>(const Json& v)
{
    return v.is_boolean();
}
// Integers: integer numbers in range, or floating-point numbers with an integral value in range.
template <>
inline bool isKind<qint64>(const Json& v)
{
    if (v.is_number_unsigned()) return v.get<quint64>() <= quint64(std::numeric_limits<qint64>::max());
    if (v.is_number_integer()) return true;
    if (!v.is_number_float()) return false;
    const double d = v.get<double>();
    return d >= -9.2233720368547758e18 && d < 9.2233720368547758e18 && d == double(qint64(d));
}
template <>
inline bool isKind<int>(const Json& v)
{
    if (!isKind<qint64>(v)) return false;
    const qint64 i = v.is_number_float() ? qint64(v.get<double>()) : v.get<qint64>();
    return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max();
}
template <>
inline bool isKind<double>(const Json& v)
{
    return v.is_number();
}
template <>
inline bool isKind<QString>(const Json& v)
{
    return v.is_string();
}
template <>
inline bool isKind<QStringList>(const Json& v)
{
    if (!v.is_array()) return false;
    for (const auto& e : v)
        if (!e.is_string()) return false;
    return true;
}
template <>
inline bool isKind<Json>(const Json&)
{
    return true;
}

template <typename T>
T as(const Json& v)
{
    return v.get<T>();
}
template <>
inline int as<int>(const Json& v)
{
    return v.is_number_integer() ? v.get<int>() : int(v.get<double>());
}
template <>
inline qint64 as<qint64>(const Json& v)
{
    return v.is_number_integer() ? v.get<qint64>() : qint64(v.get<double>());
}
template <>
inline Json as<Json>(const Json& v)
{
    return v;
}

// The first of keys present in obj with a non-null value, or nullptr.
const Json* find(const Json& obj, Keys keys);

// Lenient: value of the first present key when it has the right kind, else fallback.
template <typename T>
T value(const Json& obj, Keys keys, T fallback)
{
    if (const Json* v = find(obj, keys); v && isKind<T>(*v)) return as<T>(*v);
    return fallback;
}
template <typename T>
T value(const Json& obj, const char* key, T fallback)
{
    return value<T>(obj, Keys{key}, std::move(fallback));
}

// Lenient optional: nullopt when absent, null or of the wrong kind.
template <typename T>
std::optional<T> optional(const Json& obj, Keys keys)
{
    if (const Json* v = find(obj, keys); v && isKind<T>(*v)) return as<T>(*v);
    return std::nullopt;
}
template <typename T>
std::optional<T> optional(const Json& obj, const char* key)
{
    return optional<T>(obj, Keys{key});
}

// Strict: throws DecodingError when obj is not an object, the key is absent (KeyNotFound), null
// (ValueNotFound) or of another kind (TypeMismatch).
[[noreturn]] void throwKeyNotFound(const char* key);
[[noreturn]] void throwValueNotFound(const char* key);
[[noreturn]] void throwTypeMismatch(const char* key, const char* expected);
void requireObject(const Json& obj);
template <typename T>
const char* kindName();
template <>
inline const char* kindName<bool>()
{
    return "Bool";
}
template <>
inline const char* kindName<int>()
{
    return "Int";
}
template <>
inline const char* kindName<qint64>()
{
    return "Int";
}
template <>
inline const char* kindName<double>()
{
    return "Double";
}
template <>
inline const char* kindName<QString>()
{
    return "String";
}
template <>
inline const char* kindName<QStringList>()
{
    return "Array<String>";
}
template <>
inline const char* kindName<Json>()
{
    return "JSON";
}

template <typename T>
T require(const Json& obj, const char* key)
{
    requireObject(obj);
    auto it = obj.find(key);
    if (it == obj.end()) throwKeyNotFound(key);
    if (it->is_null()) throwValueNotFound(key);
    if (!isKind<T>(*it)) throwTypeMismatch(key, kindName<T>());
    return as<T>(*it);
}
// Strict decodeIfPresent: nullopt when absent or null, throws on a wrong kind.
template <typename T>
std::optional<T> requireIfPresent(const Json& obj, const char* key)
{
    requireObject(obj);
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (!isKind<T>(*it)) throwTypeMismatch(key, kindName<T>());
    return as<T>(*it);
}

// Dates as Swift's JSONEncoder writes them by default: seconds since 2001-01-01 00:00:00 UTC.
double toReferenceSeconds(const QDateTime& date);
QDateTime fromReferenceSeconds(double seconds);
// ISO 8601 as Swift's .iso8601 strategy writes it ("2024-05-01T10:20:30Z", UTC, no fraction);
// the parser also accepts fractional seconds and offsets.
QString toIso8601(const QDateTime& date);
std::optional<QDateTime> fromIso8601(const QString& text);

// Data as Swift writes it: base64 text.
QString toBase64(const QByteArray& data);
std::optional<QByteArray> fromBase64(const QString& text);  // nullopt on invalid base64

// Text as Swift's JSONEncoder formats it. compact: no spaces; pretty: two-space indent and
// "key" : value. sortedKeys sorts object keys (by UTF-16 code units as Swift does); escapeSlashes
// writes "/" as "\/" (Swift's default unless .withoutEscapingSlashes).
struct Format {
    bool pretty = false;
    bool sortedKeys = false;
    bool escapeSlashes = true;
};
QByteArray encode(const OrderedJson& value, Format format = {});
QByteArray encode(const Json& value, Format format = {});

// QVariant (QVariantMap/List, strings, numbers, bools, null) <-> JSON, as JSONSerialization does.
Json fromVariant(const QVariant& value);
QVariant toVariant(const Json& value);

}  // namespace JsonCoding
