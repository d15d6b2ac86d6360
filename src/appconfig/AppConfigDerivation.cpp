#include "appconfig/AppConfigDerivation.h"

#include <QCoreApplication>
#include <QSet>

#include "appconfig/ShortcutMatching.h"
#include "foundation/Localization.h"
#include "foundation/Scheduler.h"

namespace {

ShortcutRecord singleModifier(quint16 keyCode, quint64 flags)
{
    return ShortcutRecord(keyCode, flags, QList<quint16>{keyCode}, false, 1);
}

template <typename T>
void takeIfSet(std::optional<T>& result, const std::optional<T>& over)
{
    if (over) result = over;
}

std::optional<ClipboardHistoryMixedCombinedPasteFileMode> readingResourceAsName(
    std::optional<ClipboardHistoryMixedCombinedPasteFileMode> mode)
{
    if (mode == ClipboardHistoryMixedCombinedPasteFileMode::fileResource)
        return ClipboardHistoryMixedCombinedPasteFileMode::fileName;
    return mode;
}

std::optional<QList<ClipboardHistoryCombinedPasteAction>> normalized(
    const std::optional<QList<ClipboardHistoryCombinedPasteAction>>& actions)
{
    if (!actions) return std::nullopt;
    return normalizeClipboardHistoryCombinedPasteActions(*actions);
}

}  // namespace

const ShortcutRecord& defaultSwipeRightTriggerShortcut()
{
    static const ShortcutRecord shortcut = singleModifier(55, ShortcutRecord::commandFlag);
    return shortcut;
}

const AppBehaviorConfig& defaultGlobalBehavior()
{
    static const AppBehaviorConfig behavior = [] {
        AppBehaviorConfig b;
        b.isDoubleClickDisabled = true;
        b.isSlideSelectionDisabled = true;
        b.isSwipeLeftSelectionDisabled = true;
        b.isSwipeRightSelectionDisabled = false;
        b.isClipboardTriggerDisabled = false;
        b.isClipboardHistoryIgnored = false;
        b.isQuickTriggersDisabled = false;
        b.isQuickPasteTriggerDisabled = false;
        b.triggerBypassShortcutMode = TriggerBypassShortcutMode::none;
        b.quickPasteTriggerShortcutMode = QuickPasteTriggerShortcutMode::none;
        b.quickPasteTriggerActionKind = QuickPasteTriggerActionKind::quickPasteActions;
        b.doubleClickTriggerKey = ToolbarTriggerKey::none;
        b.slideSelectionTriggerKey = ToolbarTriggerKey::none;
        b.swipeLeftTriggerKey = ToolbarTriggerKey::none;
        b.swipeRightTriggerKey = ToolbarTriggerKey::command;
        b.swipeRightTriggerShortcut = defaultSwipeRightTriggerShortcut();
        b.enhancedTriggerTiming = QuickTriggerTiming::before;
        b.legacyDefaultEnhancedTriggerTimingMigrationCompleted = true;
        return b;
    }();
    return behavior;
}

QList<QuickTriggerConfig> defaultGlobalQuickTriggers()
{
    const double now = Scheduler::shared().now().toMSecsSinceEpoch() / 1000.0;
    auto make = [](const char* id, const char* titleKey, const char* extensionID, ShortcutRecord shortcut, double at) {
        QuickTriggerConfig t;
        t.id = QString::fromLatin1(id);
        t.displayName = localized(titleKey);
        t.extensionID = QString::fromLatin1(extensionID);
        t.targetKind = QuickTriggerTargetKind::builtInAction;
        t.shortcut = shortcut;
        t.timing = QuickTriggerTiming::after;
        t.gestures = {QuickTriggerGesture::swipeRight};
        t.isEnabled = true;
        t.createdAt = at;
        return t;
    };
    return {
        make("com.quivyx.default.quicktrigger.translate.swipeRight.leftOption", "Quivyx Translation",
             "com.Quivyx.actions.translate", singleModifier(58, ShortcutRecord::optionFlag), now),
        make("com.quivyx.default.quicktrigger.search.swipeRight.rightCommand", "Search",
             "com.Quivyx.actions.multisearch", singleModifier(54, ShortcutRecord::commandFlag), now + 0.001),
    };
}

AppConfig makeGlobalDefaultAppConfig()
{
    AppConfig c;
    c.bundleID = AppConfig::globalBundleID;
    c.displayName = localized("Global Default Settings");
    c.behavior = defaultGlobalBehavior();
    c.toolbar = AppToolbarConfig{std::nullopt, true};
    c.quickTriggers = orderQuickTriggersByCreation(defaultGlobalQuickTriggers());
    c.isUserCreated = false;
    return c;
}

AppConfig makeInheritedAppConfig(const QString& bundleID, const AppConfig& globalConfig)
{
    AppConfig c;
    c.bundleID = bundleID;
    c.behavior = globalConfig.behavior;
    c.regions = globalConfig.regions;
    c.toolbar = globalConfig.toolbar;
    c.quickTriggers = orderQuickTriggersByCreation(globalConfig.quickTriggers);
    c.isUserCreated = false;
    return c;
}

AppBehaviorConfig deriveBehavior(const AppBehaviorConfig& B, const AppBehaviorConfig& O)
{
    AppBehaviorConfig r;
    // Outside the groups (and the default inside a group): the override's value when set.
    AppBehaviorConfig::forEachField(
        [](const char*, auto& result, const auto& base, const auto& over) { result = over ? over : base; }, r, B, O);

    // Tied pairs: the override's value is taken, even unset, when it sets either member.
    auto tie = [](auto& result, const auto& overValue, const auto& baseValue, bool overrideSetsPair) {
        result = overrideSetsPair ? overValue : baseValue;
    };
    tie(r.doubleClickTriggerShortcut, O.doubleClickTriggerShortcut, B.doubleClickTriggerShortcut,
        O.doubleClickTriggerKey || O.doubleClickTriggerShortcut);
    tie(r.slideSelectionTriggerShortcut, O.slideSelectionTriggerShortcut, B.slideSelectionTriggerShortcut,
        O.slideSelectionTriggerKey || O.slideSelectionTriggerShortcut);
    tie(r.swipeLeftTriggerShortcut, O.swipeLeftTriggerShortcut, B.swipeLeftTriggerShortcut,
        O.swipeLeftTriggerKey || O.swipeLeftTriggerShortcut);
    tie(r.swipeRightTriggerShortcut, O.swipeRightTriggerShortcut, B.swipeRightTriggerShortcut,
        O.swipeRightTriggerKey || O.swipeRightTriggerShortcut);
    tie(r.basicPanelTriggerShortcut, O.basicPanelTriggerShortcut, B.basicPanelTriggerShortcut,
        O.basicPanelTriggerShortcutMode || O.basicPanelTriggerShortcut);
    tie(r.quickPasteTriggerShortcut, O.quickPasteTriggerShortcut, B.quickPasteTriggerShortcut,
        O.quickPasteTriggerShortcutMode || O.quickPasteTriggerShortcut);
    const bool overrideSetsQuickPasteTarget =
        O.quickPasteTriggerActionKind || O.quickPasteTriggerApplicationBundleID || O.quickPasteTriggerCustomShortcut;
    tie(r.quickPasteTriggerApplicationBundleID, O.quickPasteTriggerApplicationBundleID,
        B.quickPasteTriggerApplicationBundleID, overrideSetsQuickPasteTarget);
    tie(r.quickPasteTriggerCustomShortcut, O.quickPasteTriggerCustomShortcut, B.quickPasteTriggerCustomShortcut,
        overrideSetsQuickPasteTarget);

    // Groups whose inherit flag the override sets take every field from the base, set or unset.
    if (isTrue(O.inheritsEnhancedTriggerConfig)) {
        r.isDoubleClickDisabled = B.isDoubleClickDisabled;
        r.isSlideSelectionDisabled = B.isSlideSelectionDisabled;
        r.isSwipeLeftSelectionDisabled = B.isSwipeLeftSelectionDisabled;
        r.isSwipeRightSelectionDisabled = B.isSwipeRightSelectionDisabled;
        r.isQuickTriggersDisabled = B.isQuickTriggersDisabled;
        r.triggerBypassShortcutMode = B.triggerBypassShortcutMode;
        r.triggerBypassHoldShortcut = B.triggerBypassHoldShortcut;
        r.doubleClickTriggerKey = B.doubleClickTriggerKey;
        r.slideSelectionTriggerKey = B.slideSelectionTriggerKey;
        r.swipeLeftTriggerKey = B.swipeLeftTriggerKey;
        r.swipeRightTriggerKey = B.swipeRightTriggerKey;
        r.doubleClickTriggerShortcut = B.doubleClickTriggerShortcut;
        r.slideSelectionTriggerShortcut = B.slideSelectionTriggerShortcut;
        r.swipeLeftTriggerShortcut = B.swipeLeftTriggerShortcut;
        r.swipeRightTriggerShortcut = B.swipeRightTriggerShortcut;
        r.enhancedTriggerTiming = B.enhancedTriggerTiming;
    }
    if (isTrue(O.inheritsBasicTriggerConfig)) {
        r.isClipboardTriggerDisabled = B.isClipboardTriggerDisabled;
        r.basicPanelTriggerShortcutMode = B.basicPanelTriggerShortcutMode;
        r.basicPanelTriggerShortcut = B.basicPanelTriggerShortcut;
        r.clipboardTriggerShortcutMode = B.clipboardTriggerShortcutMode;
        r.clipboardTriggerShortcut = B.clipboardTriggerShortcut;
    }
    if (isTrue(O.inheritsQuickPasteTriggerConfig)) {
        r.isQuickPasteTriggerDisabled = B.isQuickPasteTriggerDisabled;
        r.quickPasteTriggerShortcutMode = B.quickPasteTriggerShortcutMode;
        r.quickPasteTriggerShortcut = B.quickPasteTriggerShortcut;
        r.quickPasteTriggerActionKind = B.quickPasteTriggerActionKind;
        r.quickPasteTriggerApplicationBundleID = B.quickPasteTriggerApplicationBundleID;
        r.quickPasteTriggerCustomShortcut = B.quickPasteTriggerCustomShortcut;
    }
    return r;
}

QList<QuickTriggerConfig> deriveQuickTriggers(const QList<QuickTriggerConfig>& base,
                                              const QList<QuickTriggerConfig>& override,
                                              const QStringList& suppressedIDs)
{
    const QList<QuickTriggerConfig> orderedBase = orderQuickTriggersByCreation(base);
    const QList<QuickTriggerConfig> orderedOverride = orderQuickTriggersByCreation(override);
    const QStringList cleaned = deduplicateNonEmptyPreservingOrder(suppressedIDs);
    const QSet<QString> suppressed(cleaned.begin(), cleaned.end());
    QHash<QString, QuickTriggerConfig> overrideByID;
    for (const QuickTriggerConfig& t : orderedOverride) overrideByID.insert(t.id, t);

    QList<QuickTriggerConfig> result;
    QSet<QString> used;
    for (const QuickTriggerConfig& t : orderedBase) {
        if (suppressed.contains(t.id)) continue;
        if (const auto it = overrideByID.constFind(t.id); it != overrideByID.constEnd()) {
            result.append(*it);
            used.insert(t.id);
        } else {
            result.append(t);
        }
    }
    for (const QuickTriggerConfig& t : orderedOverride)
        if (!used.contains(t.id)) result.append(t);
    return orderQuickTriggersByCreation(result);
}

std::pair<std::optional<ClipboardHistoryMixedCombinedPasteFileMode>, std::optional<bool>>
deriveMixedCombinedPasteFileMode(std::optional<ClipboardHistoryMixedCombinedPasteFileMode> baseMode,
                                 std::optional<bool> baseInherits,
                                 std::optional<ClipboardHistoryMixedCombinedPasteFileMode> overrideMode,
                                 std::optional<bool> overrideInherits)
{
    if (isTrue(overrideInherits)) return {readingResourceAsName(baseMode), true};
    if (overrideMode) return {readingResourceAsName(overrideMode), false};
    return {readingResourceAsName(baseMode), overrideInherits ? overrideInherits : baseInherits};
}

AppClipboardHistoryConfig deriveClipboardHistoryConfig(const AppClipboardHistoryConfig& B,
                                                       const AppClipboardHistoryConfig& O)
{
    AppClipboardHistoryConfig r;
    std::tie(r.mixedCombinedPasteFileMode, r.inheritsMixedCombinedPasteFileMode) =
        deriveMixedCombinedPasteFileMode(B.mixedCombinedPasteFileMode, B.inheritsMixedCombinedPasteFileMode,
                                         O.mixedCombinedPasteFileMode, O.inheritsMixedCombinedPasteFileMode);
    if (isTrue(O.inheritsCombinedPasteActions) || isTrue(O.inheritsCombinedPasteFormat)) {
        r.combinedPasteFormat = B.combinedPasteFormat;
        r.inheritsCombinedPasteFormat = true;
        r.combinedPasteActions = normalized(B.combinedPasteActions);
        r.inheritsCombinedPasteActions = true;
    } else if (O.combinedPasteActions) {
        r.combinedPasteFormat = O.combinedPasteFormat ? O.combinedPasteFormat : B.combinedPasteFormat;
        r.inheritsCombinedPasteFormat = false;
        r.combinedPasteActions = normalized(O.combinedPasteActions);
        r.inheritsCombinedPasteActions = false;
    } else if (O.combinedPasteFormat) {
        r.combinedPasteFormat = O.combinedPasteFormat;
        r.inheritsCombinedPasteFormat = false;
        r.combinedPasteActions = normalized(B.combinedPasteActions);
        r.inheritsCombinedPasteActions = false;
    } else {
        r.combinedPasteFormat = B.combinedPasteFormat;
        r.inheritsCombinedPasteFormat =
            O.inheritsCombinedPasteFormat ? O.inheritsCombinedPasteFormat : B.inheritsCombinedPasteFormat;
        r.combinedPasteActions = normalized(B.combinedPasteActions);
        r.inheritsCombinedPasteActions =
            O.inheritsCombinedPasteActions ? O.inheritsCombinedPasteActions : B.inheritsCombinedPasteActions;
    }
    return r;
}

AppConfig deriveAppConfig(const AppConfig& B, const AppConfig& O)
{
    AppConfig r;
    r.bundleID = O.bundleID;
    r.displayName = O.displayName ? O.displayName : B.displayName;
    r.behavior = deriveBehavior(B.behavior, O.behavior);
    r.regions = B.regions;
    takeIfSet(r.regions.titleBarHeight, O.regions.titleBarHeight);
    takeIfSet(r.regions.leftSidebarWidth, O.regions.leftSidebarWidth);
    takeIfSet(r.regions.rightSidebarWidth, O.regions.rightSidebarWidth);
    takeIfSet(r.regions.statusBarHeight, O.regions.statusBarHeight);

    const bool overrideInheritsToolbar = isTrue(O.toolbar.inheritsGlobal);
    r.toolbar.actionIDs = (overrideInheritsToolbar || !O.toolbar.actionIDs) ? B.toolbar.actionIDs : O.toolbar.actionIDs;
    if (overrideInheritsToolbar)
        r.toolbar.inheritsGlobal = true;
    else if (O.toolbar.actionIDs)
        r.toolbar.inheritsGlobal = false;
    else if (O.toolbar.inheritsGlobal)
        r.toolbar.inheritsGlobal = O.toolbar.inheritsGlobal;
    else
        r.toolbar.inheritsGlobal = B.toolbar.inheritsGlobal;

    r.clipboardHistory = deriveClipboardHistoryConfig(B.clipboardHistory, O.clipboardHistory);
    const bool inheritsEnhanced = isTrue(O.behavior.inheritsEnhancedTriggerConfig);
    r.quickTriggers = orderQuickTriggersByCreation(
        inheritsEnhanced ? B.quickTriggers
                         : deriveQuickTriggers(B.quickTriggers, O.quickTriggers, O.suppressedInheritedQuickTriggerIDs));
    r.suppressedInheritedQuickTriggerIDs = deduplicateNonEmptyPreservingOrder(
        inheritsEnhanced ? B.suppressedInheritedQuickTriggerIDs : O.suppressedInheritedQuickTriggerIDs);
    r.isUserCreated = O.isUserCreated;
    r.dragTriggerConfig = O.dragTriggerConfig ? O.dragTriggerConfig : B.dragTriggerConfig;
    return r;
}

bool matchesLegacyDefaultEnhancedTriggerSetup(const AppBehaviorConfig& b)
{
    if (b.enhancedTriggerTiming != QuickTriggerTiming::after) return false;
    if (b.isDoubleClickDisabled != true || b.isSlideSelectionDisabled != true ||
        b.isSwipeLeftSelectionDisabled != true || b.isSwipeRightSelectionDisabled != false)
        return false;
    if (b.doubleClickTriggerKey != ToolbarTriggerKey::none || b.slideSelectionTriggerKey != ToolbarTriggerKey::none ||
        b.swipeLeftTriggerKey != ToolbarTriggerKey::none || b.swipeRightTriggerKey != ToolbarTriggerKey::command)
        return false;
    if (b.doubleClickTriggerShortcut || b.slideSelectionTriggerShortcut || b.swipeLeftTriggerShortcut) return false;
    if (!b.swipeRightTriggerShortcut) return true;
    return isModifierKeyCode(b.swipeRightTriggerShortcut->keyCode) &&
           shortcutRecordsMatch(*b.swipeRightTriggerShortcut, defaultSwipeRightTriggerShortcut());
}
