#pragma once

#include <optional>

#include "appconfig/AppConfigEnums.h"
#include "foundation/Json.h"
#include "settings/ShortcutRecord.h"
#include "settings/ToolbarTriggerKey.h"

// How the triggers behave in one scope. Every field is optional: unset means the level below applies.
struct AppBehaviorConfig {
    std::optional<bool> isDoubleClickDisabled;
    std::optional<bool> isSlideSelectionDisabled;
    std::optional<bool> isSwipeLeftSelectionDisabled;
    std::optional<bool> isSwipeRightSelectionDisabled;
    std::optional<bool> isClipboardTriggerDisabled;
    std::optional<bool> isClipboardHistoryIgnored;
    std::optional<bool> isQuickTriggersDisabled;
    std::optional<bool> isQuickPasteTriggerDisabled;
    std::optional<bool> isFileDragTriggerDisabled;
    std::optional<bool> isFileDragCustomActionsDisabled;
    std::optional<bool> inheritsEnhancedTriggerConfig;
    std::optional<bool> inheritsBasicTriggerConfig;
    std::optional<bool> inheritsQuickPasteTriggerConfig;
    std::optional<bool> inheritsFileDragTriggerConfig;
    std::optional<TriggerBypassShortcutMode> triggerBypassShortcutMode;
    std::optional<ShortcutRecord> triggerBypassHoldShortcut;
    std::optional<BasicPanelTriggerShortcutMode> basicPanelTriggerShortcutMode;
    std::optional<ShortcutRecord> basicPanelTriggerShortcut;
    std::optional<ClipboardTriggerShortcutMode> clipboardTriggerShortcutMode;
    std::optional<ShortcutRecord> clipboardTriggerShortcut;
    std::optional<QuickPasteTriggerShortcutMode> quickPasteTriggerShortcutMode;
    std::optional<ShortcutRecord> quickPasteTriggerShortcut;
    std::optional<QuickPasteTriggerActionKind> quickPasteTriggerActionKind;
    std::optional<QString> quickPasteTriggerApplicationBundleID;
    std::optional<ShortcutRecord> quickPasteTriggerCustomShortcut;
    std::optional<ToolbarTriggerKey> doubleClickTriggerKey;
    std::optional<ToolbarTriggerKey> slideSelectionTriggerKey;
    std::optional<ToolbarTriggerKey> swipeLeftTriggerKey;
    std::optional<ToolbarTriggerKey> swipeRightTriggerKey;
    std::optional<ShortcutRecord> doubleClickTriggerShortcut;
    std::optional<ShortcutRecord> slideSelectionTriggerShortcut;
    std::optional<ShortcutRecord> swipeLeftTriggerShortcut;
    std::optional<ShortcutRecord> swipeRightTriggerShortcut;
    std::optional<QuickTriggerTiming> enhancedTriggerTiming;
    std::optional<bool> legacyDefaultEnhancedTriggerTimingMigrationCompleted;

    bool operator==(const AppBehaviorConfig&) const = default;

    // Calls f(jsonKey, member of each record...) for every field, in declaration order.
    template <typename F, typename... Records>
    static void forEachField(F&& f, Records&... b)
    {
        f("isDoubleClickDisabled", b.isDoubleClickDisabled...);
        f("isSlideSelectionDisabled", b.isSlideSelectionDisabled...);
        f("isSwipeLeftSelectionDisabled", b.isSwipeLeftSelectionDisabled...);
        f("isSwipeRightSelectionDisabled", b.isSwipeRightSelectionDisabled...);
        f("isClipboardTriggerDisabled", b.isClipboardTriggerDisabled...);
        f("isClipboardHistoryIgnored", b.isClipboardHistoryIgnored...);
        f("isQuickTriggersDisabled", b.isQuickTriggersDisabled...);
        f("isQuickPasteTriggerDisabled", b.isQuickPasteTriggerDisabled...);
        f("isFileDragTriggerDisabled", b.isFileDragTriggerDisabled...);
        f("isFileDragCustomActionsDisabled", b.isFileDragCustomActionsDisabled...);
        f("inheritsEnhancedTriggerConfig", b.inheritsEnhancedTriggerConfig...);
        f("inheritsBasicTriggerConfig", b.inheritsBasicTriggerConfig...);
        f("inheritsQuickPasteTriggerConfig", b.inheritsQuickPasteTriggerConfig...);
        f("inheritsFileDragTriggerConfig", b.inheritsFileDragTriggerConfig...);
        f("triggerBypassShortcutMode", b.triggerBypassShortcutMode...);
        f("triggerBypassHoldShortcut", b.triggerBypassHoldShortcut...);
        f("basicPanelTriggerShortcutMode", b.basicPanelTriggerShortcutMode...);
        f("basicPanelTriggerShortcut", b.basicPanelTriggerShortcut...);
        f("clipboardTriggerShortcutMode", b.clipboardTriggerShortcutMode...);
        f("clipboardTriggerShortcut", b.clipboardTriggerShortcut...);
        f("quickPasteTriggerShortcutMode", b.quickPasteTriggerShortcutMode...);
        f("quickPasteTriggerShortcut", b.quickPasteTriggerShortcut...);
        f("quickPasteTriggerActionKind", b.quickPasteTriggerActionKind...);
        f("quickPasteTriggerApplicationBundleID", b.quickPasteTriggerApplicationBundleID...);
        f("quickPasteTriggerCustomShortcut", b.quickPasteTriggerCustomShortcut...);
        f("doubleClickTriggerKey", b.doubleClickTriggerKey...);
        f("slideSelectionTriggerKey", b.slideSelectionTriggerKey...);
        f("swipeLeftTriggerKey", b.swipeLeftTriggerKey...);
        f("swipeRightTriggerKey", b.swipeRightTriggerKey...);
        f("doubleClickTriggerShortcut", b.doubleClickTriggerShortcut...);
        f("slideSelectionTriggerShortcut", b.slideSelectionTriggerShortcut...);
        f("swipeLeftTriggerShortcut", b.swipeLeftTriggerShortcut...);
        f("swipeRightTriggerShortcut", b.swipeRightTriggerShortcut...);
        f("enhancedTriggerTiming", b.enhancedTriggerTiming...);
        f("legacyDefaultEnhancedTriggerTimingMigrationCompleted",
          b.legacyDefaultEnhancedTriggerTimingMigrationCompleted...);
    }

    // True when any field is set besides isClipboardHistoryIgnored and the timing-migration mark.
    bool hasTriggerOverrides() const;

    // The swipe flags fall back to the slide flag when unset; a flag counts only when set and true.
    bool swipeLeftDisabled() const
    {
        return isSwipeLeftSelectionDisabled.value_or(isSlideSelectionDisabled.value_or(false));
    }
    bool swipeRightDisabled() const
    {
        return isSwipeRightSelectionDisabled.value_or(isSlideSelectionDisabled.value_or(false));
    }

    Json toJson() const;
    // Strict: a value of the wrong type or an unknown case throws DecodingError.
    static AppBehaviorConfig fromJson(const Json& json);
};

// Optional flags count as true only when present and true.
inline bool isTrue(const std::optional<bool>& flag)
{
    return flag.value_or(false);
}
