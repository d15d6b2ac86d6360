#pragma once

#include "core/EnumText.h"
#include "foundation/Json.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>

namespace QuivyxCore {

// Strict readers for the core module's keyed JSON records. A missing required key, a null in
// one, or a value of the wrong kind throws ::DecodingError naming the coding path; optional keys
// that are missing or null read as absent. Nothing is ever defaulted.
namespace Coding {

QString join(const QString& path, const char* key);
QString join(const QString& path, qsizetype index);

[[noreturn]] void throwTypeMismatch(const QString& path, const char* expected);
[[noreturn]] void throwDataCorrupted(const QString& path, const QString& description);

void requireObject(const Json& value, const QString& path);
void requireArray(const Json& value, const QString& path);

// The value under `key`; KeyNotFound when missing, ValueNotFound when null.
const Json& required(const Json& object, const char* key, const QString& path);
// The value under `key`, or nullptr when the key is missing or holds null.
const Json* optional(const Json& object, const char* key);

QString string(const Json& value, const QString& path);
bool boolean(const Json& value, const QString& path);
// Integers as Swift reads them: a number written with a fraction counts when it is exactly integral.
bool isInteger(const Json& value);
qint64 integer(const Json& value, const QString& path);
double number(const Json& value, const QString& path);
QStringList stringArray(const Json& value, const QString& path);
QMap<QString, QString> stringMap(const Json& value, const QString& path);

QString requiredString(const Json& object, const char* key, const QString& path);
std::optional<QString> optionalString(const Json& object, const char* key, const QString& path);

Json toJson(const QString& text);
Json toJson(const QStringList& texts);
Json toJson(const QMap<QString, QString>& map);

// Closed sets coded as their stored text; any other text is DataCorrupted.
template <class E>
E decodeEnum(const Json& value, const QString& path)
{
    const QString text = string(value, path);
    if (auto item = fromString<E>(text)) return *item;
    throwDataCorrupted(path, QStringLiteral("Cannot initialize from invalid String value %1").arg(text));
}

template <class E>
Json encodeEnum(E value)
{
    return Json(toString(value).toStdString());
}

template <class E>
std::set<E> decodeEnumSet(const Json& value, const QString& path)
{
    requireArray(value, path);
    std::set<E> set;
    qsizetype i = 0;
    for (const auto& element : value) set.insert(decodeEnum<E>(element, join(path, i++)));
    return set;
}

template <class E>
Json encodeEnumSet(const std::set<E>& set)
{
    Json array = Json::array();
    for (E item : set) array.push_back(encodeEnum(item));
    return array;
}

// Decodes a JSON array element by element with `decodeOne(element, path)`.
template <class T, class F>
QList<T> decodeList(const Json& value, const QString& path, F decodeOne)
{
    requireArray(value, path);
    QList<T> list;
    list.reserve(qsizetype(value.size()));
    qsizetype i = 0;
    for (const auto& element : value) list.append(decodeOne(element, join(path, i++)));
    return list;
}

}  // namespace Coding
}  // namespace QuivyxCore
