#pragma once

#include <utility>

#include "appconfig/AppConfig.h"

// The built-in global default scope and the layering of one configuration over another.

const AppBehaviorConfig& defaultGlobalBehavior();
const ShortcutRecord& defaultSwipeRightTriggerShortcut();
// The two built-in quick triggers, time-stamped at the call (the second 0.001 s later).
QList<QuickTriggerConfig> defaultGlobalQuickTriggers();
AppConfig makeGlobalDefaultAppConfig();
AppConfig makeInheritedAppConfig(const QString& bundleID, const AppConfig& globalConfig);

AppConfig deriveAppConfig(const AppConfig& base, const AppConfig& override);
AppBehaviorConfig deriveBehavior(const AppBehaviorConfig& base, const AppBehaviorConfig& override);
QList<QuickTriggerConfig> deriveQuickTriggers(const QList<QuickTriggerConfig>& base,
                                              const QList<QuickTriggerConfig>& override,
                                              const QStringList& suppressedIDs);
AppClipboardHistoryConfig deriveClipboardHistoryConfig(const AppClipboardHistoryConfig& base,
                                                       const AppClipboardHistoryConfig& override);
std::pair<std::optional<ClipboardHistoryMixedCombinedPasteFileMode>, std::optional<bool>>
deriveMixedCombinedPasteFileMode(std::optional<ClipboardHistoryMixedCombinedPasteFileMode> baseMode,
                                 std::optional<bool> baseInherits,
                                 std::optional<ClipboardHistoryMixedCombinedPasteFileMode> overrideMode,
                                 std::optional<bool> overrideInherits);

// The start-up test of the legacy enhanced-trigger timing migration.
bool matchesLegacyDefaultEnhancedTriggerSetup(const AppBehaviorConfig& behavior);
