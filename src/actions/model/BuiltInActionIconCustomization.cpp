#include "actions/model/BuiltInActionIconCustomization.h"

#include "settings/RecordCoding.h"
#include "settings/SettingsNormalizers.h"

using namespace JsonCoding;

Json BuiltInActionIconCustomization::toJson() const
{
    Json json = Json::object();
    encodeFields(json);
    return json;
}

void BuiltInActionIconCustomization::encodeFields(Json& json) const
{
    if (iconName) json["iconName"] = *iconName;
    if (iconType) json["iconType"] = RecordCoding::text(*iconType);
    if (iconLottieStillFrame) json["iconLottieStillFrame"] = iconLottieStillFrame->toJson();
    if (iconScale) json["iconScale"] = *iconScale;
}

BuiltInActionIconCustomization BuiltInActionIconCustomization::decodeFields(const Json& json)
{
    BuiltInActionIconCustomization c;
    c.iconName = requireIfPresent<QString>(json, "iconName");
    c.iconType = RecordCoding::enumIfPresent<PluginIconType>(json, "iconType");
    if (const Json* frame = JsonCoding::find(json, {"iconLottieStillFrame"}))
        c.iconLottieStillFrame = PluginLottieStillFrame::fromJsonOrThrow(*frame);
    c.iconScale = requireIfPresent<double>(json, "iconScale");
    return c;
}

std::optional<BuiltInActionIconCustomization> BuiltInActionIconCustomization::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        requireObject(json);
        return decodeFields(json);
    });
}

std::optional<BuiltInActionIconCustomization> normalizeBuiltInActionIconCustomization(
    const std::optional<BuiltInActionIconCustomization>& customization)
{
    if (!customization) return std::nullopt;
    const auto name = SettingsNormalizers::trimmedNonEmpty(customization->iconName);
    if (!name) return std::nullopt;
    BuiltInActionIconCustomization result;
    result.iconName = name;
    result.iconType = customization->iconType.value_or(PluginIconType::sfSymbol);
    if (result.iconType == PluginIconType::lottie) result.iconLottieStillFrame = customization->iconLottieStillFrame;
    result.iconScale = SettingsNormalizers::normalizeIconScale(customization->iconScale);
    return result;
}
