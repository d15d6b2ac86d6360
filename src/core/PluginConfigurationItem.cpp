#include "core/PluginConfigurationItem.h"

#include "core/CoreCoding.h"

namespace QuivyxCore {

using namespace Coding;

Json ConfigurationOption::toJson() const
{
    Json json = Json::object();
    json["label"] = label.toJson();
    json["value"] = value.toStdString();
    return json;
}

ConfigurationOption ConfigurationOption::fromJson(const Json& json, const QString& path)
{
    ConfigurationOption option;
    option.label = TranslatableString::fromJson(required(json, "label", path), join(path, "label"));
    option.value = requiredString(json, "value", path);
    return option;
}

PluginConfigurationValue PluginConfigurationValue::fromJson(const Json& json, const QString& path)
{
    if (json.is_boolean()) return boolean(json.get<bool>());
    if (isInteger(json)) return integer(Coding::integer(json, path));
    if (json.is_number()) return number(json.get<double>());
    if (json.is_string()) return string(QString::fromStdString(json.get_ref<const std::string&>()));
    throw ::DecodingError(::DecodingError::TypeMismatch,
                          path.isEmpty() ? QStringLiteral("Wrong type for PluginConfigurationValue")
                                         : path + QStringLiteral(": Wrong type for PluginConfigurationValue"));
}

Json PluginConfigurationValue::toJson() const
{
    switch (kind()) {
    case Case::string: return Json(stringValue().toStdString());
    case Case::boolean: return Json(boolValue());
    case Case::integer: return Json(std::int64_t(intValue()));
    case Case::number: return Json(doubleValue());
    }
    return Json();
}

Json PluginConfigurationItem::toJson() const
{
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
    PluginConfigurationItem item;
    item.key = requiredString(json, "key", path);
    item.label = TranslatableString::fromJson(required(json, "label", path), join(path, "label"));
    item.type = decodeEnum<ConfigurationType>(required(json, "type", path), join(path, "type"));
    if (const Json* v = optional(json, "placeholder"))
        item.placeholder = TranslatableString::fromJson(*v, join(path, "placeholder"));
    if (const Json* v = optional(json, "description"))
        item.description = TranslatableString::fromJson(*v, join(path, "description"));
    if (const Json* v = optional(json, "defaultValue"))
        item.defaultValue = PluginConfigurationValue::fromJson(*v, join(path, "defaultValue"));
    if (const Json* v = optional(json, "options"))
        item.options = decodeList<ConfigurationOption>(*v, join(path, "options"), [](const Json& e, const QString& p) {
            return ConfigurationOption::fromJson(e, p);
        });
    if (const Json* v = optional(json, "group")) item.group = TranslatableString::fromJson(*v, join(path, "group"));
    return item;
}

}  // namespace QuivyxCore
