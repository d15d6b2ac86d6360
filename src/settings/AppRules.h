#pragma once

#include <QString>

#include <optional>

#include "foundation/Json.h"

// Legacy per-application switches of the double-click and drag selection gestures.
struct AppRule {
    QString bundleID;
    std::optional<bool> isDoubleClickDisabled;
    std::optional<bool> isDragDisabled;

    bool operator==(const AppRule&) const = default;
    Json toJson() const;
    static std::optional<AppRule> fromJson(const Json& json);
};

// Per-application switch of the gesture firewall.
struct GestureConflictAppRule {
    QString bundleID;
    bool isEnabled = false;

    bool operator==(const GestureConflictAppRule&) const = default;
    Json toJson() const;
    static std::optional<GestureConflictAppRule> fromJson(const Json& json);
};

// Named choices of the single-modifier selection trigger's delay (not stored).
enum class ModifierResponseDelayPreset { fast, balanced, stable };

namespace ModifierResponseDelayPresets {
QString displayName(ModifierResponseDelayPreset preset);
// Seconds: 0.06, 0.08, 0.12.
double delay(ModifierResponseDelayPreset preset);
}  // namespace ModifierResponseDelayPresets
