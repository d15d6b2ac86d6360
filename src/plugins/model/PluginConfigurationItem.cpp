#include "plugins/model/PluginConfigurationItem.h"

#include "core/CoreCoding.h"

Json ConfigurationOption::toJson() const
{
    Json json = Json::object();
    json["label"] = label.toJson();
    json["value"] = value.toStdString();
    return json;
}

ConfigurationOption ConfigurationOption::fromJson(const Json& json, const QString& path)
{
    using namespace QuivyxCore::Coding;
    ConfigurationOption option;
    option.label = QuivyxCore::TranslatableString::fromJson(required(json, "label", path), join(path, "label"));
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

PluginConfigurationValue PluginConfigurationValue::fromJson(const Json& json)
{
    using namespace QuivyxCore::Coding;
    if (json.is_boolean()) return {json.get<bool>()};
    if (isInteger(json)) return {qint64(json.is_number_float() ? qint64(json.get<double>()) : json.get<qint64>())};
    if (json.is_number()) return {json.get<double>()};
    if (json.is_string()) return {QString::fromStdString(json.get<std::string>())};
    throw DecodingError(DecodingError::TypeMismatch, QStringLiteral("Wrong type for PluginConfigurationValue"));
}

Json PluginConfigurationItem::toJson() const
{
    using namespace QuivyxCore::Coding;
    Json json = Json::object();
    json["key"] = key.toStdString();
    json["label"] = label.toJson();
    json["type"] = encodeEnum(type);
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

PluginConfigurationItem PluginConfigurationItem::fromJson(const Json& json, const QString& path)
{
    using namespace QuivyxCore::Coding;
    using QuivyxCore::TranslatableString;
    PluginConfigurationItem item;
    item.key = requiredString(json, "key", path);
    item.label = TranslatableString::fromJson(required(json, "label", path), join(path, "label"));
    item.type = decodeEnum<ConfigurationType>(required(json, "type", path), join(path, "type"));
    if (const Json* v = optional(json, "placeholder"))
        item.placeholder = TranslatableString::fromJson(*v, join(path, "placeholder"));
    if (const Json* v = optional(json, "description"))
        item.description = TranslatableString::fromJson(*v, join(path, "description"));
    if (const Json* v = optional(json, "defaultValue")) item.defaultValue = PluginConfigurationValue::fromJson(*v);
    if (const Json* v = optional(json, "options"))
        item.options = decodeList<ConfigurationOption>(*v, join(path, "options"), [](const Json& e, const QString& p) {
            return ConfigurationOption::fromJson(e, p);
        });
    if (const Json* v = optional(json, "group")) item.group = TranslatableString::fromJson(*v, join(path, "group"));
    return item;
}
