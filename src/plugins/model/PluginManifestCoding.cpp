#include "plugins/model/PluginManifestCoding.h"

namespace ManifestCoding {

namespace {
QString jsonTypeName(const Json& value)
{
    if (value.is_null()) return QStringLiteral("null");
    if (value.is_boolean()) return QStringLiteral("bool");
    if (value.is_number()) return QStringLiteral("number");
    if (value.is_string()) return QStringLiteral("string");
    if (value.is_array()) return QStringLiteral("array");
    return QStringLiteral("dictionary");
}

[[noreturn]] void throwMismatchFor(const Json& value, const Path& path, const char* type)
{
    throwTypeMismatch(path, QString::fromLatin1(type),
                      QStringLiteral("Expected to decode %1 but found a %2 instead.")
                          .arg(QString::fromLatin1(type), jsonTypeName(value)));
}
}  // namespace

Path join(const Path& path, const char* key)
{
    return path + QStringList{QString::fromUtf8(key)};
}

Path join(const Path& path, qsizetype index)
{
    return path + QStringList{QStringLiteral("Index %1").arg(index)};
}

void throwTypeMismatch(const Path& path, const QString& type, const QString& description)
{
    throw ManifestDecodingError(
        DecodingError::TypeMismatch,
        description.isEmpty() ? QStringLiteral("Expected to decode %1.").arg(type) : description, path, {}, type);
}

void throwDataCorrupted(const Path& path, const QString& description)
{
    throw ManifestDecodingError(DecodingError::DataCorrupted, description, path);
}

void requireObject(const Json& value, const Path& path)
{
    if (!value.is_object()) throwMismatchFor(value, path, "Dictionary<String, Any>");
}

const Json& required(const Json& object, const char* key, const Path& path)
{
    requireObject(object, path);
    const auto it = object.find(key);
    const QString name = QString::fromUtf8(key);
    if (it == object.end())
        throw ManifestDecodingError(DecodingError::KeyNotFound,
                                    QStringLiteral("No value associated with key \"%1\".").arg(name), path, name);
    if (it->is_null())
        throw ManifestDecodingError(DecodingError::ValueNotFound,
                                    QStringLiteral("Expected a value for key \"%1\" but found null.").arg(name),
                                    join(path, key), name, QStringLiteral("Any"));
    return *it;
}

const Json* optional(const Json& object, const char* key)
{
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

QString string(const Json& value, const Path& path)
{
    if (!value.is_string()) throwMismatchFor(value, path, "String");
    return QString::fromStdString(value.get_ref<const std::string&>());
}

double number(const Json& value, const Path& path)
{
    if (!value.is_number()) throwMismatchFor(value, path, "Double");
    return value.get<double>();
}

QStringList stringArray(const Json& value, const Path& path)
{
    return decodeList<QString>(value, path, [](const Json& e, const Path& p) { return string(e, p); });
}

QuivyxCore::TranslatableString translatable(const Json& value, const Path& path)
{
    if (value.is_string()) return QuivyxCore::TranslatableString(string(value, path));
    if (!value.is_object()) throwMismatchFor(value, path, "Dictionary<String, String>");
    QMap<QString, QString> map;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        map.insert(key, string(it.value(), join(path, it.key().c_str())));
    }
    return QuivyxCore::TranslatableString(std::move(map));
}

Json toJson(const QStringList& texts)
{
    Json array = Json::array();
    for (const QString& text : texts) array.push_back(text.toStdString());
    return array;
}

QString requiredString(const Json& object, const char* key, const Path& path)
{
    return string(required(object, key, path), join(path, key));
}

std::optional<QString> optionalString(const Json& object, const char* key, const Path& path)
{
    if (const Json* v = optional(object, key)) return string(*v, join(path, key));
    return std::nullopt;
}

std::optional<QStringList> optionalStringArray(const Json& object, const char* key, const Path& path)
{
    if (const Json* v = optional(object, key)) return stringArray(*v, join(path, key));
    return std::nullopt;
}

std::optional<QuivyxCore::TranslatableString> optionalTranslatable(const Json& object, const char* key,
                                                                   const Path& path)
{
    if (const Json* v = optional(object, key)) return translatable(*v, join(path, key));
    return std::nullopt;
}

}  // namespace ManifestCoding
