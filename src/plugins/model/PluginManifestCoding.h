#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "core/TranslatableString.h"
#include "foundation/Json.h"

// A manifest decoding failure with where it happened: the keys from the document's root (array
// elements as "Index N"), the missing key, and the type that was expected.
class ManifestDecodingError : public DecodingError {
public:
    ManifestDecodingError(Kind kind, QString description, QStringList codingPath, QString key = {},
                          QString expectedType = {})
        : DecodingError(kind, std::move(description)),
          codingPath(std::move(codingPath)),
          key(std::move(key)),
          expectedType(std::move(expectedType))
    {}
    QStringList codingPath;
    QString key;
    QString expectedType;
};

// Strict readers of manifest.json: a missing required key, a null in one or a value of another
// JSON type throws ManifestDecodingError; optional keys that are missing or null read as absent.
namespace ManifestCoding {

using Path = QStringList;

Path join(const Path& path, const char* key);
Path join(const Path& path, qsizetype index);

[[noreturn]] void throwTypeMismatch(const Path& path, const QString& type, const QString& description = {});
[[noreturn]] void throwDataCorrupted(const Path& path, const QString& description);

void requireObject(const Json& value, const Path& path);
const Json& required(const Json& object, const char* key, const Path& path);
const Json* optional(const Json& object, const char* key);

QString string(const Json& value, const Path& path);
double number(const Json& value, const Path& path);
QStringList stringArray(const Json& value, const Path& path);
QuivyxCore::TranslatableString translatable(const Json& value, const Path& path);
Json toJson(const QStringList& texts);

QString requiredString(const Json& object, const char* key, const Path& path);
std::optional<QString> optionalString(const Json& object, const char* key, const Path& path);
std::optional<QStringList> optionalStringArray(const Json& object, const char* key, const Path& path);
std::optional<QuivyxCore::TranslatableString> optionalTranslatable(const Json& object, const char* key,
                                                                   const Path& path);

template <class T, class F>
QList<T> decodeList(const Json& value, const Path& path, F decodeOne)
{
    if (!value.is_array()) throwTypeMismatch(path, QStringLiteral("Array<Any>"));
    QList<T> list;
    list.reserve(qsizetype(value.size()));
    qsizetype i = 0;
    for (const auto& element : value) list.append(decodeOne(element, join(path, i++)));
    return list;
}

}  // namespace ManifestCoding
