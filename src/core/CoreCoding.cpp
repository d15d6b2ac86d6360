#include "core/CoreCoding.h"

#include <limits>

namespace QuivyxCore::Coding {

QString join(const QString& path, const char* key)
{
    return path.isEmpty() ? QString::fromUtf8(key) : path + QLatin1Char('.') + QString::fromUtf8(key);
}

QString join(const QString& path, qsizetype index)
{
    return path + QStringLiteral("[%1]").arg(index);
}

static QString located(const QString& path, const QString& description)
{
    return path.isEmpty() ? description : path + QStringLiteral(": ") + description;
}

void throwTypeMismatch(const QString& path, const char* expected)
{
    throw ::DecodingError(
        ::DecodingError::TypeMismatch,
        located(path,
                QStringLiteral("Expected to decode %1 but found another value instead.").arg(QLatin1String(expected))));
}

void throwDataCorrupted(const QString& path, const QString& description)
{
    throw ::DecodingError(::DecodingError::DataCorrupted, located(path, description));
}

void requireObject(const Json& value, const QString& path)
{
    if (value.is_null())
        throw ::DecodingError(::DecodingError::ValueNotFound,
                              located(path, QStringLiteral("Expected an object but found null.")));
    if (!value.is_object()) throwTypeMismatch(path, "a keyed object");
}

void requireArray(const Json& value, const QString& path)
{
    if (value.is_null())
        throw ::DecodingError(::DecodingError::ValueNotFound,
                              located(path, QStringLiteral("Expected an array but found null.")));
    if (!value.is_array()) throwTypeMismatch(path, "an array");
}

const Json& required(const Json& object, const char* key, const QString& path)
{
    requireObject(object, path);
    auto it = object.find(key);
    if (it == object.end())
        throw ::DecodingError(
            ::DecodingError::KeyNotFound,
            located(join(path, key),
                    QStringLiteral("No value associated with key \"%1\".").arg(QString::fromUtf8(key))));
    if (it->is_null())
        throw ::DecodingError(
            ::DecodingError::ValueNotFound,
            located(join(path, key),
                    QStringLiteral("Expected a value for key \"%1\" but found null.").arg(QString::fromUtf8(key))));
    return *it;
}

const Json* optional(const Json& object, const char* key)
{
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

QString string(const Json& value, const QString& path)
{
    if (!value.is_string()) throwTypeMismatch(path, "a string");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

bool boolean(const Json& value, const QString& path)
{
    if (!value.is_boolean()) throwTypeMismatch(path, "a boolean");
    return value.get<bool>();
}

bool isInteger(const Json& value)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max());
    if (value.is_number_integer()) return true;
    if (value.is_number_float()) {
        const double d = value.get<double>();
        return d >= -9223372036854775808.0 && d < 9223372036854775808.0 && double(qint64(d)) == d;
    }
    return false;
}

qint64 integer(const Json& value, const QString& path)
{
    if (!isInteger(value)) throwTypeMismatch(path, "an integer");
    if (value.is_number_float()) return qint64(value.get<double>());
    return value.get<qint64>();
}

double number(const Json& value, const QString& path)
{
    if (!value.is_number()) throwTypeMismatch(path, "a number");
    return value.get<double>();
}

QStringList stringArray(const Json& value, const QString& path)
{
    requireArray(value, path);
    QStringList list;
    list.reserve(qsizetype(value.size()));
    qsizetype i = 0;
    for (const auto& element : value) list.append(string(element, join(path, i++)));
    return list;
}

QMap<QString, QString> stringMap(const Json& value, const QString& path)
{
    requireObject(value, path);
    QMap<QString, QString> map;
    for (auto it = value.begin(); it != value.end(); ++it)
        map.insert(QString::fromStdString(it.key()), string(it.value(), join(path, it.key().c_str())));
    return map;
}

QString requiredString(const Json& object, const char* key, const QString& path)
{
    return string(required(object, key, path), join(path, key));
}

std::optional<QString> optionalString(const Json& object, const char* key, const QString& path)
{
    if (const Json* value = optional(object, key)) return string(*value, join(path, key));
    return std::nullopt;
}

Json toJson(const QString& text)
{
    return Json(text.toStdString());
}

Json toJson(const QStringList& texts)
{
    Json array = Json::array();
    for (const auto& text : texts) array.push_back(text.toStdString());
    return array;
}

Json toJson(const QMap<QString, QString>& map)
{
    Json object = Json::object();
    for (auto it = map.begin(); it != map.end(); ++it) object[it.key().toStdString()] = it.value().toStdString();
    return object;
}

}  // namespace QuivyxCore::Coding
