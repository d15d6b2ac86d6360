#include "settings/ToolbarCornerStyle.h"

Json ToolbarCornerStyle::toJson() const
{
    Json json = Json::object();
    if (isCustom)
        json["custom"] = customRadius;
    else
        json["preset"] = toString(preset).toStdString();
    return json;
}

std::optional<ToolbarCornerStyle> ToolbarCornerStyle::fromJson(const Json& json)
{
    if (!json.is_object()) return std::nullopt;
    if (const auto it = json.find("preset"); it != json.end() && !it->is_null()) {
        if (!it->is_string()) return std::nullopt;
        const auto p = fromString<Preset>(QString::fromStdString(it->get<std::string>()));
        if (!p) return std::nullopt;
        return makePreset(*p);
    }
    if (const auto it = json.find("custom"); it != json.end() && !it->is_null()) {
        if (!it->is_number()) return std::nullopt;
        return makeCustom(it->get<double>());
    }
    return makePreset(Preset::rounded);
}

std::optional<ToolbarCornerStyle> ToolbarCornerStyle::decode(const QByteArray& data)
{
    const auto json = JsonCoding::parse(data);
    if (!json) return std::nullopt;
    return fromJson(*json);
}
