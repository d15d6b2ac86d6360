#pragma once

#include <QByteArray>
#include <QMap>

#include <optional>

#include "foundation/Json.h"
#include "settings/StoredEnum.h"

// Strict keyed decoding of stored enumerations and the decode-from-data wrapper of records.
namespace RecordCoding {

template <StoredEnum E>
E requireEnum(const Json& obj, const char* key)
{
    const QString text = JsonCoding::require<QString>(obj, key);
    const auto value = fromString<E>(text);
    if (!value)
        throw DecodingError(
            DecodingError::DataCorrupted,
            QStringLiteral("Cannot initialize %1 from invalid String value %2").arg(QString::fromLatin1(key), text));
    return *value;
}

template <StoredEnum E>
std::optional<E> enumIfPresent(const Json& obj, const char* key)
{
    const auto text = JsonCoding::requireIfPresent<QString>(obj, key);
    if (!text) return std::nullopt;
    const auto value = fromString<E>(*text);
    if (!value)
        throw DecodingError(
            DecodingError::DataCorrupted,
            QStringLiteral("Cannot initialize %1 from invalid String value %2").arg(QString::fromLatin1(key), *text));
    return value;
}

template <StoredEnum E>
std::string text(E value)
{
    return toString(value).toStdString();
}

// Runs a throwing decoder; a DecodingError (or a JSON type error) gives none.
template <typename Fn>
auto attempt(Fn&& fn) -> std::optional<decltype(fn())>
{
    try {
        return fn();
    } catch (const DecodingError&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

// Parses the data and runs the record's fromJson on it.
template <typename Record>
std::optional<Record> decodeData(const QByteArray& data)
{
    const auto json = JsonCoding::parse(data);
    if (!json) return std::nullopt;
    return Record::fromJson(*json);
}

inline QByteArray encode(const Json& json)
{
    return JsonCoding::encode(json);
}

// A JSON array of records, strictly: one bad element fails the list.
template <typename Record>
std::optional<QList<Record>> decodeList(const Json& json)
{
    if (!json.is_array()) return std::nullopt;
    QList<Record> list;
    for (const Json& element : json) {
        auto record = Record::fromJson(element);
        if (!record) return std::nullopt;
        list.append(std::move(*record));
    }
    return list;
}

template <typename Record>
std::optional<QList<Record>> decodeListData(const QByteArray& data)
{
    const auto json = JsonCoding::parse(data);
    if (!json) return std::nullopt;
    return decodeList<Record>(*json);
}

// A JSON object of records keyed by text, strictly: one bad value fails the map.
template <typename Record>
std::optional<QMap<QString, Record>> decodeMap(const Json& json)
{
    if (!json.is_object()) return std::nullopt;
    QMap<QString, Record> map;
    for (auto it = json.begin(); it != json.end(); ++it) {
        auto record = Record::fromJson(it.value());
        if (!record) return std::nullopt;
        map.insert(QString::fromStdString(it.key()), std::move(*record));
    }
    return map;
}

template <typename Record>
Json encodeMap(const QMap<QString, Record>& map)
{
    Json json = Json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it) json[it.key().toStdString()] = it.value().toJson();
    return json;
}

template <typename Record>
Json encodeList(const QList<Record>& list)
{
    Json array = Json::array();
    for (const Record& record : list) array.push_back(record.toJson());
    return array;
}

}  // namespace RecordCoding
