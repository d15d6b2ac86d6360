#include "settings/AppRules.h"

#include "foundation/Localization.h"
#include "settings/RecordCoding.h"

using namespace JsonCoding;

Json AppRule::toJson() const
{
    Json json{{"bundleID", bundleID}};
    if (isDoubleClickDisabled) json["isDoubleClickDisabled"] = *isDoubleClickDisabled;
    if (isDragDisabled) json["isDragDisabled"] = *isDragDisabled;
    return json;
}

std::optional<AppRule> AppRule::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        AppRule rule;
        rule.bundleID = require<QString>(json, "bundleID");
        rule.isDoubleClickDisabled = requireIfPresent<bool>(json, "isDoubleClickDisabled");
        rule.isDragDisabled = requireIfPresent<bool>(json, "isDragDisabled");
        return rule;
    });
}

Json GestureConflictAppRule::toJson() const
{
    return Json{{"bundleID", bundleID}, {"isEnabled", isEnabled}};
}

std::optional<GestureConflictAppRule> GestureConflictAppRule::fromJson(const Json& json)
{
    return RecordCoding::attempt([&] {
        return GestureConflictAppRule{require<QString>(json, "bundleID"), require<bool>(json, "isEnabled")};
    });
}

namespace ModifierResponseDelayPresets {

QString displayName(ModifierResponseDelayPreset preset)
{
    switch (preset) {
    case ModifierResponseDelayPreset::fast: return localized("Fast");
    case ModifierResponseDelayPreset::balanced: return localized("Balanced");
    case ModifierResponseDelayPreset::stable: return localized("Stable");
    }
    return {};
}

double delay(ModifierResponseDelayPreset preset)
{
    switch (preset) {
    case ModifierResponseDelayPreset::fast: return 0.06;
    case ModifierResponseDelayPreset::balanced: return 0.08;
    case ModifierResponseDelayPreset::stable: return 0.12;
    }
    return 0.08;
}

}  // namespace ModifierResponseDelayPresets
