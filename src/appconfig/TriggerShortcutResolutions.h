#pragma once

#include <optional>

#include "appconfig/AppConfig.h"

// Which shortcut is in force for the copy trigger, the quick-paste trigger, the hold-to-bypass
// shortcut and the basic panel trigger of one application, and where it comes from.

struct ClipboardTriggerResolution {
    std::optional<QString> bundleID;
    ClipboardTriggerShortcutMode mode = ClipboardTriggerShortcutMode::none;
    std::optional<ShortcutRecord> storedShortcut;
    std::optional<ShortcutRecord> effectiveShortcut;
    bool isEnabled = true;
    bool usesGlobalShortcut = false;
    bool operator==(const ClipboardTriggerResolution&) const = default;
    QString diagnosticDescription() const;
};

struct QuickPasteTriggerResolution {
    std::optional<QString> bundleID;
    QuickPasteTriggerShortcutMode mode = QuickPasteTriggerShortcutMode::none;
    std::optional<ShortcutRecord> storedShortcut;
    std::optional<ShortcutRecord> effectiveShortcut;
    QuickPasteTriggerActionKind actionKind = QuickPasteTriggerActionKind::none;
    std::optional<QString> applicationBundleID;
    std::optional<ShortcutRecord> customShortcut;
    bool usesGlobalShortcut = false;
    bool operator==(const QuickPasteTriggerResolution&) const = default;
    bool hasConfiguredAction() const;
};

struct TriggerBypassShortcutResolution {
    std::optional<QString> bundleID;
    TriggerBypassShortcutMode mode = TriggerBypassShortcutMode::none;
    std::optional<ShortcutRecord> storedShortcut;
    std::optional<ShortcutRecord> effectiveShortcut;
    bool usesGlobalShortcut = false;
    bool operator==(const TriggerBypassShortcutResolution&) const = default;
    QString diagnosticDescription() const;
};

struct BasicPanelTriggerShortcutResolution {
    std::optional<QString> bundleID;
    BasicPanelTriggerShortcutMode mode = BasicPanelTriggerShortcutMode::defaultCommandC;
    std::optional<ShortcutRecord> storedShortcut;
    ShortcutRecord effectiveShortcut;
    bool isEnhancedModeAvailable = false;
    bool usesGlobalShortcut = false;
    bool operator==(const BasicPanelTriggerShortcutResolution&) const = default;
    QString diagnosticDescription() const;
};

// Key 8 with Command, nothing else.
const ShortcutRecord& plainCommandCShortcut();
// A one-tap shortcut that is physically Command-C (a lone Command key counts too).
bool isSingleTapCommandC(const ShortcutRecord& shortcut);

ClipboardTriggerShortcutMode effectiveClipboardTriggerShortcutMode(const AppConfig& config,
                                                                   const std::optional<ShortcutRecord>& globalShortcut);
QuickPasteTriggerShortcutMode effectiveQuickPasteTriggerShortcutMode(
    const AppConfig& config, const std::optional<ShortcutRecord>& globalShortcut);
TriggerBypassShortcutMode effectiveTriggerBypassShortcutMode(const AppConfig& config,
                                                             const std::optional<ShortcutRecord>& globalShortcut);
BasicPanelTriggerShortcutMode effectiveBasicPanelTriggerShortcutMode(
    const AppConfig& config, const std::optional<ShortcutRecord>& globalShortcut);
ShortcutRecord effectiveBasicPanelTriggerShortcut(const AppConfig& config,
                                                  const std::optional<ShortcutRecord>& globalShortcut);

ClipboardTriggerResolution makeClipboardTriggerResolution(const AppConfig& own, const AppConfig& effective,
                                                          const std::optional<ShortcutRecord>& globalShortcut);
QuickPasteTriggerResolution makeQuickPasteTriggerResolution(const AppConfig& own, const AppConfig& effective,
                                                            const std::optional<ShortcutRecord>& globalShortcut);
TriggerBypassShortcutResolution makeTriggerBypassShortcutResolution(
    const AppConfig& own, const AppConfig& effective, const std::optional<ShortcutRecord>& globalShortcut);
// Reads the global basic panel shortcut from the settings store.
BasicPanelTriggerShortcutResolution makeBasicPanelTriggerResolution(const AppConfig& own, const AppConfig& effective,
                                                                    bool isEnhancedModeAvailable);
BasicPanelTriggerShortcutResolution makeBasicPanelTriggerResolution(
    const AppConfig& own, const AppConfig& effective, bool isEnhancedModeAvailable,
    const std::optional<ShortcutRecord>& globalShortcut);

// The shortcut that has to accompany an enhanced selection gesture.
std::optional<ShortcutRecord> enhancedTriggerShortcut(EnhancedTriggerKind kind, const AppConfig& config);
// The shortcut of a legacy trigger key: the last component's key with every component's flag.
std::optional<ShortcutRecord> shortcutFromTriggerKey(const std::optional<ToolbarTriggerKey>& key);
