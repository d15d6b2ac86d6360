#include "plugins/model/PluginConfigurationItem.h"

#include "plugins/model/PluginManifestCoding.h"

Json ConfigurationOption::toJson() const
{
    Json json = Json::object();
    json["label"] = label.toJson();
    json["value"] = value.toStdString();
    return json;
}

ConfigurationOption ConfigurationOption::fromJson(const Json& json, const QStringList& path)
{
    using namespace ManifestCoding;
    ConfigurationOption option;
    option.label = translatable(required(json, "label", path), join(path, "label"));
    option.value = requiredString(json, "value", path);
    return option;
}

Json PluginConfigurationValue::toJson() const
{
    switch (value.index()) {
    case 0: return std::get<QString>(value).toStdString();
    case 1: return std::get<bool>(value);
    case 2: return std::int64_t(std::get<qint64>(value));
    default: return std::get<double>(value);
    }
}

PluginConfigurationValue PluginConfigurationValue::fromJson(const Json& json, const QStringList& path)
{
    using namespace ManifestCoding;
    if (json.is_boolean()) return {json.get<bool>()};
    if (JsonCoding::isKind<qint64>(json))
        return {qint64(json.is_number_float() ? qint64(json.get<double>()) : json.get<qint64>())};
    if (json.is_number()) return {json.get<double>()};
    if (json.is_string()) return {QString::fromStdString(json.get<std::string>())};
    throwTypeMismatch(path, QStringLiteral("PluginConfigurationValue"),
                      QStringLiteral("Wrong type for PluginConfigurationValue"));
}

Json PluginConfigurationItem::toJson() const
{
    using namespace ManifestCoding;
    Json json = Json::object();
    json["key"] = key.toStdString();
    json["label"] = label.toJson();
    json["type"] = QuivyxCore::toString(type).toStdString();
    if (placeholder) json["placeholder"] = placeholder->toJson();
    if (description) json["description"] = description->toJson();
    if (defaultValue) json["defaultValue"] = defaultValue->toJson();
    if (options) {
        Json array = Json::array();
        for (const auto& option : *options) array.push_back(option.toJson());
        json["options"] = array;
    }
    if (group) json["group"] = group->toJson();
    return json;
}

PluginConfigurationItem PluginConfigurationItem::fromJson(const Json& json, const QStringList& path)
{
    using namespace ManifestCoding;
    using QuivyxCore::TranslatableString;
    PluginConfigurationItem item;
    item.key = requiredString(json, "key", path);
    item.label = translatable(required(json, "label", path), join(path, "label"));
    const QString type = string(required(json, "type", path), join(path, "type"));
    if (const auto known = QuivyxCore::fromString<ConfigurationType>(type))
        item.type = *known;
    else
        throwDataCorrupted(
            join(path, "type"),
            QStringLiteral("Cannot initialize ConfigurationType from invalid String value %1").arg(type));
    if (const Json* v = optional(json, "placeholder")) item.placeholder = translatable(*v, join(path, "placeholder"));
    if (const Json* v = optional(json, "description")) item.description = translatable(*v, join(path, "description"));
    if (const Json* v = optional(json, "defaultValue"))
        item.defaultValue = PluginConfigurationValue::fromJson(*v, join(path, "defaultValue"));
    if (const Json* v = optional(json, "options"))
        item.options =
            decodeList<ConfigurationOption>(*v, join(path, "options"), [](const Json& e, const QStringList& p) {
                return ConfigurationOption::fromJson(e, p);
            });
    if (const Json* v = optional(json, "group")) item.group = translatable(*v, join(path, "group"));
    return item;
}
