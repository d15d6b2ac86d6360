#pragma once

#include <QByteArray>

#include <optional>

#include "foundation/Json.h"
#include "settings/StoredEnum.h"

// The toolbar's corner shape: a preset or a custom radius in points. Stored as {"preset": name}
// or {"custom": radius}.
struct ToolbarCornerStyle {
    enum class Preset { square, rounded, pill };

    bool isCustom = false;
    Preset preset = Preset::rounded;
    double customRadius = 0;

    static ToolbarCornerStyle makePreset(Preset p) { return {false, p, 0}; }
    static ToolbarCornerStyle makeCustom(double radius) { return {true, Preset::rounded, radius}; }

    bool operator==(const ToolbarCornerStyle& other) const
    {
        return isCustom == other.isCustom && (isCustom ? customRadius == other.customRadius : preset == other.preset);
    }

    Json toJson() const;
    // "preset" wins over "custom"; an object with neither is the rounded preset. None when the
    // preset names no case or a value has the wrong type.
    static std::optional<ToolbarCornerStyle> fromJson(const Json& json);
    static std::optional<ToolbarCornerStyle> decode(const QByteArray& data);
};

QUIVYX_STORED_ENUM(ToolbarCornerStyle::Preset, {ToolbarCornerStyle::Preset::square, "square"},
                   {ToolbarCornerStyle::Preset::rounded, "rounded"}, {ToolbarCornerStyle::Preset::pill, "pill"});
