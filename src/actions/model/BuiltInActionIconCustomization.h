#pragma once

#include <QString>

#include <optional>

#include "foundation/Json.h"
#include "plugins/model/PluginIconTypes.h"

// The user's replacement icon of a built-in action.
struct BuiltInActionIconCustomization {
    std::optional<QString> iconName;
    std::optional<PluginIconType> iconType;
    std::optional<PluginLottieStillFrame> iconLottieStillFrame;
    std::optional<double> iconScale;

    bool operator==(const BuiltInActionIconCustomization&) const = default;
    Json toJson() const;
    static std::optional<BuiltInActionIconCustomization> fromJson(const Json& json);

    // The same four keys inside another record's object.
    void encodeFields(Json& json) const;
    // Throws DecodingError.
    static BuiltInActionIconCustomization decodeFields(const Json& json);
};

// Absent for an absent customization or a blank icon name; the kind defaults to sfSymbol, the
// still frame survives only for lottie, the scale is normalised.
std::optional<BuiltInActionIconCustomization> normalizeBuiltInActionIconCustomization(
    const std::optional<BuiltInActionIconCustomization>& customization);
