// The trigger questions the store answers: shortcut resolutions, hot-key registrations,
// combined paste actions and the selection trigger permission tests.
#include "appconfig/AppConfigManager.h"

#include <QHash>

#include <algorithm>

#include "actions/model/ModifierOnlyShortcut.h"
#include "appconfig/AppConfigDerivation.h"
#include "clipboard/model/CombinedPasteActionFilters.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Uuid.h"
#include "foundation/UserDefaults.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"

namespace {

const QString triggerSettingsDidChange = QStringLiteral("com.Quivyx.triggerSettingsDidChange");

bool isEmptyOrGlobal(const std::optional<QString>& bundleID)
{
    return !bundleID || bundleID->isEmpty() || *bundleID == AppConfig::globalBundleID;
}

}  // namespace

// MARK: Shortcut resolutions

std::optional<ShortcutRecord> AppConfigManager::globalQuickPasteShortcut() const
{
    return ShortcutRecord::normalized(globalConfig.behavior.quickPasteTriggerShortcut, 0x1F0000, true);
}

std::optional<ShortcutRecord> AppConfigManager::globalBypassShortcut() const
{
    return asModifierOnlyShortcut(globalConfig.behavior.triggerBypassHoldShortcut);
}

std::pair<AppConfig, AppConfig> AppConfigManager::ownAndEffective(const std::optional<QString>& bundleID,
                                                                  bool bypass) const
{
    if (!bundleID) return {globalConfig, globalConfig};
    const auto resolution = resolveTriggerConfiguration(bundleID);
    if (!resolution) return {globalConfig, globalConfig};
    if (const auto it = localConfigs.constFind(*bundleID); it != localConfigs.constEnd())
        return {*it, resolution->config};
    if (bypass) {
        // Without a local entry the bypass follows the global shortcut, whatever the subscription says.
        AppConfig empty;
        empty.bundleID = *bundleID;
        return {empty, resolution->config};
    }
    return {resolution->config, resolution->config};
}

ClipboardTriggerResolution AppConfigManager::clipboardTriggerResolution(const std::optional<QString>& bundleID) const
{
    const auto [own, effective] = ownAndEffective(bundleID, false);
    return makeClipboardTriggerResolution(own, effective, preferences().clipboardTriggerShortcut());
}

QuickPasteTriggerResolution AppConfigManager::quickPasteTriggerResolution(const std::optional<QString>& bundleID) const
{
    const auto [own, effective] = ownAndEffective(bundleID, false);
    return makeQuickPasteTriggerResolution(own, effective, globalQuickPasteShortcut());
}

TriggerBypassShortcutResolution AppConfigManager::triggerBypassShortcutResolution(
    const std::optional<QString>& bundleID) const
{
    const auto [own, effective] = ownAndEffective(bundleID, true);
    return makeTriggerBypassShortcutResolution(own, effective, globalBypassShortcut());
}

BasicPanelTriggerShortcutResolution AppConfigManager::basicPanelTriggerResolution(
    const std::optional<QString>& bundleID, bool isEnhancedModeAvailable) const
{
    const auto [own, effective] = ownAndEffective(bundleID, false);
    return makeBasicPanelTriggerResolution(own, effective, isEnhancedModeAvailable,
                                           preferences().basicPanelTriggerShortcut());
}

bool AppConfigManager::isQuickPasteTriggerActionAvailable(const std::optional<QString>& bundleID)
{
    const QuickPasteTriggerResolution r = quickPasteTriggerResolution(bundleID);
    switch (r.actionKind) {
    case QuickPasteTriggerActionKind::none: return false;
    case QuickPasteTriggerActionKind::quickPasteActions:
        return preferences().isActionEnabled(QStringLiteral("com.Quivyx.actions.paste")) ||
               hasEnabledCombinedPasteActions(bundleID);
    case QuickPasteTriggerActionKind::openQuivyxClipboard: return true;
    case QuickPasteTriggerActionKind::launchApplication:
        return r.applicationBundleID && !r.applicationBundleID->trimmed().isEmpty();
    case QuickPasteTriggerActionKind::sendShortcut: return r.customShortcut.has_value();
    }
    return false;
}

bool AppConfigManager::isClipboardHistoryIgnored(const std::optional<QString>& bundleID) const
{
    if (isEmptyOrGlobal(bundleID)) return isTrue(globalConfig.behavior.isClipboardHistoryIgnored);
    const auto resolution = resolveTriggerConfiguration(bundleID);
    return isTrue((resolution ? resolution->config : globalConfig).behavior.isClipboardHistoryIgnored);
}

// MARK: Registrations

QString quickTriggerShortcutHandlerID(const ShortcutRecord& shortcut)
{
    return QStringLiteral("com.Quivyx.quickTrigger.shortcut.") + shortcut.identityKey();
}

QList<ShortcutRecord> AppConfigManager::basicPanelTriggerRegistrations(bool isEnhancedModeAvailable) const
{
    if (!isEnhancedModeAvailable) return {};
    QMap<QString, ShortcutRecord> byHandler;
    auto add = [&](const BasicPanelTriggerShortcutResolution& r) {
        if (!isSingleTapCommandC(r.effectiveShortcut))
            byHandler.insert(basicPanelTriggerHandlerPrefix + r.effectiveShortcut.identityKey(), r.effectiveShortcut);
    };
    add(basicPanelTriggerResolution(std::nullopt, true));
    for (const AppConfig& config : configuredAppsByName()) add(basicPanelTriggerResolution(config.bundleID, true));
    return byHandler.values();
}

QList<ShortcutRecord> AppConfigManager::quickPasteTriggerRegistrations() const
{
    QMap<QString, ShortcutRecord> byHandler;
    auto add = [&](const QuickPasteTriggerResolution& r) {
        if (r.actionKind != QuickPasteTriggerActionKind::none && r.effectiveShortcut)
            byHandler.insert(quickPasteTriggerHandlerPrefix + r.effectiveShortcut->identityKey(), *r.effectiveShortcut);
    };
    add(quickPasteTriggerResolution(std::nullopt));
    for (const AppConfig& config : configuredAppsByName()) add(quickPasteTriggerResolution(config.bundleID));
    return byHandler.values();
}

QList<ShortcutRecord> AppConfigManager::directCombinedPasteRegistrations()
{
    migrateGlobalCombinedPasteSettings();
    QMap<QString, ShortcutRecord> byHandler;
    auto add = [&](const QList<ClipboardHistoryCombinedPasteAction>& actions) {
        for (const auto& action : enabledDirectShortcutPasteActions(actions))
            byHandler.insert(directCombinedPasteHandlerPrefix + action.shortcut->identityKey(), *action.shortcut);
    };
    add(preferences().clipboardHistoryCombinedPasteActions());
    for (const AppConfig& config : configuredAppsByName()) add(combinedPasteActions(config.bundleID));
    return byHandler.values();
}

QList<ScopedPureQuickTrigger> AppConfigManager::scopedPureQuickTriggers() const
{
    auto pureTriggers = [](const AppConfig& config) {
        QList<QuickTriggerConfig> triggers;
        for (const QuickTriggerConfig& t : config.quickTriggers)
            if (t.isEnabled && t.gestures.isEmpty() && t.shortcut) triggers.append(t);
        sortQuickTriggersByCreatedAt(triggers);
        QList<ScopedPureQuickTrigger> scoped;
        for (const QuickTriggerConfig& t : triggers) scoped.append({config, t});
        return scoped;
    };
    QList<ScopedPureQuickTrigger> result;
    if (!isTrue(globalConfig.behavior.isQuickTriggersDisabled)) result += pureTriggers(globalConfig);

    QStringList ids = configuredBundleIDs();
    std::sort(ids.begin(), ids.end());
    for (const QString& id : ids) {
        const auto localIt = localConfigs.constFind(id);
        const auto subscriptionIt = subscriptionConfigs.constFind(id);
        const AppConfig* L = localIt != localConfigs.constEnd() ? &*localIt : nullptr;
        const AppConfig* S = subscriptionIt != subscriptionConfigs.constEnd() ? &*subscriptionIt : nullptr;
        const bool contributes = (L && !L->quickTriggers.isEmpty()) || (S && !S->quickTriggers.isEmpty()) ||
                                 (L && L->behavior.isQuickTriggersDisabled) ||
                                 (S && S->behavior.isQuickTriggersDisabled);
        if (!contributes) continue;
        if (L && !isTrue(L->behavior.inheritsEnhancedTriggerConfig) && L->quickTriggers.isEmpty() && isSensitiveApp(id))
            continue;
        AppConfig config = makeInheritedAppConfig(id, globalConfig);
        if (S) config = deriveAppConfig(config, *S);
        if (L) config = deriveAppConfig(config, *L);
        if (isTrue(config.behavior.isQuickTriggersDisabled)) continue;
        result += pureTriggers(config);
    }
    return result;
}

std::optional<SelectionModifierPrefixConflict> AppConfigManager::selectionModifierPrefixConflict(
    bool isEnhancedModeAvailable) const
{
    if (!isEnhancedModeAvailable) return std::nullopt;
    QList<std::pair<BasicPanelTriggerShortcutResolution, AppConfig>> candidates;
    candidates.append({basicPanelTriggerResolution(std::nullopt, true), globalConfig});
    for (const AppConfig& config : configuredAppsByName())
        candidates.append({basicPanelTriggerResolution(config.bundleID, true), config});

    for (const auto& [resolution, config] : candidates) {
        if (!resolution.isEnhancedModeAvailable || isSingleTapCommandC(resolution.effectiveShortcut) ||
            isTrue(config.behavior.isQuickTriggersDisabled))
            continue;
        const ShortcutRecord& single = resolution.effectiveShortcut;
        if (single.tapCount > 1 || !isModifierKeyCode(single.keyCode) || isCapsLockOnlyShortcut(single)) continue;
        const QList<quint16> singleKeys =
            deduplicateKeyCodes(single.modifierKeyCodes ? *single.modifierKeyCodes : QList<quint16>{single.keyCode});
        QList<QuickTriggerConfig> triggers = config.quickTriggers;
        sortQuickTriggersByCreatedAt(triggers);
        for (const QuickTriggerConfig& t : triggers) {
            if (!t.isEnabled || t.gestures.isEmpty() || !t.shortcut || t.shortcut->tapCount >= 2 ||
                !isModifierKeyCode(t.shortcut->keyCode) || t.timing != QuickTriggerTiming::after)
                continue;
            if (isModifierChordInProgress(*t.shortcut, single.modifierFlags, singleKeys))
                return SelectionModifierPrefixConflict{single, *t.shortcut, t.displayName};
        }
    }
    return std::nullopt;
}

bool AppConfigManager::anyAppEnablesFileDragTrigger() const
{
    for (const QString& id : configuredBundleIDs()) {
        const auto r = resolveTriggerConfiguration(id);
        if (r && r->config.behavior.isFileDragTriggerDisabled == false &&
            !isTrue(r->config.behavior.inheritsFileDragTriggerConfig))
            return true;
    }
    return false;
}

bool AppConfigManager::anyAppEnablesFileDragCustomActions() const
{
    for (const QString& id : configuredBundleIDs()) {
        const auto r = resolveTriggerConfiguration(id);
        if (r && r->config.behavior.isFileDragCustomActionsDisabled == false &&
            !isTrue(r->config.behavior.inheritsFileDragTriggerConfig))
            return true;
    }
    return false;
}

// MARK: Combined paste

QList<ClipboardHistoryCombinedPasteAction> combinedPasteActionsWithFormat(
    const QList<ClipboardHistoryCombinedPasteAction>& actions, ClipboardHistoryCombinedPasteFormat format)
{
    QList<ClipboardHistoryCombinedPasteAction> result;
    for (ClipboardHistoryCombinedPasteAction a : actions) {
        if (a.id.trimmed().isEmpty()) a.id = Uuid::make();
        if (a.name) {
            const QString trimmed = a.name->trimmed();
            a.name = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        }
        a.format = format;
        if (a.triggerMode == ClipboardPasteActionTriggerMode::shortcutWithNumber)
            a.triggerDigit = std::clamp<qint64>(a.triggerDigit.value_or(1), 0, 9);
        else
            a.triggerDigit.reset();
        a.fixedCount = std::clamp<qint64>(a.fixedCount.value_or(3), 1, 50000);
        if (a.itemPosition == ClipboardPasteActionItemPosition::custom)
            a.customItemIndex = std::clamp<qint64>(a.customItemIndex.value_or(1), 1, 999);
        else
            a.customItemIndex.reset();
        if (a.triggerMode == ClipboardPasteActionTriggerMode::editableDoubleTap) {
            if (!a.gestureShortcutTiming && a.shortcut)
                a.gestureShortcutTiming = ClipboardPasteActionGestureShortcutTiming::after;
        } else {
            a.gestureShortcutTiming.reset();
        }
        if (a.sourceFilter != ClipboardPasteActionSourceFilter::tag) a.sourceTagID.reset();
        result.append(a);
    }
    return normalizeClipboardHistoryCombinedPasteActions(result);
}

QList<ClipboardHistoryCombinedPasteAction> AppConfigManager::combinedPasteActions(
    const std::optional<QString>& bundleID)
{
    migrateGlobalCombinedPasteSettings();
    const QList<ClipboardHistoryCombinedPasteAction> global = preferences().clipboardHistoryCombinedPasteActions();
    if (isEmptyOrGlobal(bundleID)) return global;
    // Local list or format, then the per-application format rule, then the subscription.
    auto fromLayer =
        [&](const AppClipboardHistoryConfig& h) -> std::optional<QList<ClipboardHistoryCombinedPasteAction>> {
        if (isTrue(h.inheritsCombinedPasteActions) || isTrue(h.inheritsCombinedPasteFormat)) return global;
        if (h.combinedPasteActions) return normalizeClipboardHistoryCombinedPasteActions(*h.combinedPasteActions);
        if (h.combinedPasteFormat) return combinedPasteActionsWithFormat(global, *h.combinedPasteFormat);
        return std::nullopt;
    };
    if (const auto it = localConfigs.constFind(*bundleID); it != localConfigs.constEnd())
        if (auto list = fromLayer(it->clipboardHistory)) return *list;
    if (const auto format = preferences().clipboardHistoryCombinedPasteFormatForApp(bundleID))
        return combinedPasteActionsWithFormat(global, *format);
    if (const auto it = subscriptionConfigs.constFind(*bundleID); it != subscriptionConfigs.constEnd())
        if (auto list = fromLayer(it->clipboardHistory)) return *list;
    return global;
}

QList<ClipboardHistoryCombinedPasteAction> AppConfigManager::allCombinedPasteActions()
{
    migrateGlobalCombinedPasteSettings();
    QList<ClipboardHistoryCombinedPasteAction> merged;
    QHash<QString, qsizetype> indexByID;
    auto add = [&](const QList<ClipboardHistoryCombinedPasteAction>& list) {
        for (const auto& action : effectiveCombinedPasteActions(list)) {
            if (const auto it = indexByID.constFind(action.id); it != indexByID.constEnd()) {
                merged[*it] = action;
            } else {
                indexByID.insert(action.id, merged.size());
                merged.append(action);
            }
        }
    };
    add(preferences().clipboardHistoryCombinedPasteActions());
    for (const AppConfig& config : configuredAppsByName()) add(combinedPasteActions(config.bundleID));
    return effectiveCombinedPasteActions(merged);
}

std::optional<ClipboardHistoryCombinedPasteAction> AppConfigManager::combinedPasteAction(
    const QString& actionID, const std::optional<QString>& bundleID)
{
    for (const auto& action : combinedPasteActions(bundleID))
        if (action.id == actionID) return action;
    return std::nullopt;
}

bool AppConfigManager::hasEnabledCombinedPasteActions(const std::optional<QString>& bundleID)
{
    const auto actions = effectiveCombinedPasteActions(combinedPasteActions(bundleID));
    return std::any_of(actions.begin(), actions.end(), [](const auto& a) { return a.isEnabled; });
}

ClipboardHistoryMixedCombinedPasteFileMode AppConfigManager::mixedCombinedPasteFileMode(
    const std::optional<QString>& bundleID) const
{
    using Mode = ClipboardHistoryMixedCombinedPasteFileMode;
    const Mode global = preferences().value(Settings::clipboardHistoryMixedCombinedPasteFileMode) == Mode::filePath
                            ? Mode::filePath
                            : Mode::fileName;
    if (isEmptyOrGlobal(bundleID)) return global;
    auto asName = [](Mode m) { return m == Mode::fileResource ? Mode::fileName : m; };
    if (const auto it = localConfigs.constFind(*bundleID); it != localConfigs.constEnd()) {
        const AppClipboardHistoryConfig& h = it->clipboardHistory;
        if (isTrue(h.inheritsMixedCombinedPasteFileMode)) return global;
        if (h.mixedCombinedPasteFileMode) return asName(*h.mixedCombinedPasteFileMode);
    }
    const auto it = subscriptionConfigs.constFind(*bundleID);
    if (it == subscriptionConfigs.constEnd()) return global;
    const AppClipboardHistoryConfig& h = it->clipboardHistory;
    if (isTrue(h.inheritsMixedCombinedPasteFileMode) || !h.mixedCombinedPasteFileMode) return global;
    return asName(*h.mixedCombinedPasteFileMode);
}

void AppConfigManager::migrateGlobalCombinedPasteSettings()
{
    const AppClipboardHistoryConfig& h = globalConfig.clipboardHistory;
    if (!defaults().hasStoredValue(PreferencesKey::clipboardHistoryCombinedPasteActions)) {
        std::optional<QList<ClipboardHistoryCombinedPasteAction>> moved;
        if (h.combinedPasteActions)
            moved = normalizeClipboardHistoryCombinedPasteActions(*h.combinedPasteActions);
        else if (h.combinedPasteFormat)
            moved = combinedPasteActionsWithFormat(preferences().clipboardHistoryCombinedPasteActions(),
                                                   *h.combinedPasteFormat);
        if (moved) {
            preferences().setClipboardHistoryCombinedPasteActions(*moved);
            preferences().syncLegacyCombinedPasteSettings(normalizeClipboardHistoryCombinedPasteActions(*moved));
            NotificationCenter::defaultCenter().post(triggerSettingsDidChange);
        }
    }
    clearGlobalClipboardHistoryOverrides();
}

void AppConfigManager::clearGlobalClipboardHistoryOverrides()
{
    AppClipboardHistoryConfig& h = globalConfig.clipboardHistory;
    if (!h.combinedPasteActions && !h.combinedPasteFormat && !h.inheritsCombinedPasteActions &&
        !h.inheritsCombinedPasteFormat)
        return;
    h.combinedPasteActions.reset();
    h.combinedPasteFormat.reset();
    h.inheritsCombinedPasteActions.reset();
    h.inheritsCombinedPasteFormat.reset();
    saveGlobalConfig();
}

// MARK: Selection trigger permissions

bool disablesAllSelectionTriggers(const AppConfig& c)
{
    const AppBehaviorConfig& b = c.behavior;
    if (!isTrue(b.isQuickTriggersDisabled) &&
        std::any_of(c.quickTriggers.begin(), c.quickTriggers.end(),
                    [](const QuickTriggerConfig& t) { return t.isEnabled && !t.gestures.isEmpty(); }))
        return false;
    return isTrue(b.isDoubleClickDisabled) && isTrue(b.isClipboardTriggerDisabled) && b.swipeRightDisabled() &&
           b.swipeLeftDisabled();
}

bool hasEnabledEnhancedGesture(const AppConfig& c)
{
    const AppBehaviorConfig& b = c.behavior;
    return !isTrue(b.isDoubleClickDisabled) || !b.swipeLeftDisabled() || !b.swipeRightDisabled() ||
           !isTrue(b.isSlideSelectionDisabled);
}

bool hasEnabledQuickTriggers(const AppConfig& c)
{
    return !isTrue(c.behavior.isQuickTriggersDisabled) &&
           std::any_of(c.quickTriggers.begin(), c.quickTriggers.end(), [](const auto& t) { return t.isEnabled; });
}

std::optional<QuickTriggerGesture> quickTriggerGesture(const SelectionGestureType& gesture)
{
    if (gesture.isDrag())
        return gesture.startPoint.x() <= gesture.endPoint.x() ? QuickTriggerGesture::swipeRight
                                                              : QuickTriggerGesture::swipeLeft;
    if (gesture.count >= 2) return QuickTriggerGesture::doubleTap;
    return std::nullopt;
}

bool isAllowedByBehavior(const SelectionGestureType& gesture, const AppConfig& c)
{
    const AppBehaviorConfig& b = c.behavior;
    if (gesture.isDrag()) {
        const bool rightward = gesture.startPoint.x() <= gesture.endPoint.x();
        const bool swipeDisabled = rightward ? b.swipeRightDisabled() : b.swipeLeftDisabled();
        return !swipeDisabled || !isTrue(b.isSlideSelectionDisabled);
    }
    return gesture.count >= 2 && !isTrue(b.isDoubleClickDisabled);
}

bool matchesEnabledQuickTrigger(const SelectionGestureType& gesture, const AppConfig& c)
{
    const auto g = quickTriggerGesture(gesture);
    if (isTrue(c.behavior.isQuickTriggersDisabled) || !g) return false;
    return std::any_of(c.quickTriggers.begin(), c.quickTriggers.end(),
                       [&](const QuickTriggerConfig& t) { return t.isEnabled && t.gestures.contains(*g); });
}

bool AppConfigManager::hasActiveSelectionTriggers(const std::optional<QString>& bundleID)
{
    const auto resolution = resolveTriggerConfiguration(bundleID);
    if (!resolution) return false;
    const AppConfig& c = resolution->config;
    const bool quickPasteAvailable = isQuickPasteTriggerActionAvailable(bundleID);
    const bool allDisabled = disablesAllSelectionTriggers(c);
    if (allDisabled && !quickPasteAvailable) return false;
    if (!allDisabled && (hasEnabledEnhancedGesture(c) ||
                         (!isTrue(c.behavior.isQuickTriggersDisabled) &&
                          std::any_of(c.quickTriggers.begin(), c.quickTriggers.end(),
                                      [](const auto& t) { return t.isEnabled && !t.gestures.isEmpty(); }))))
        return true;
    if (quickPasteAvailable) return true;
    return !enabledEditableDoubleTapPasteActions(combinedPasteActions(bundleID)).isEmpty();
}

bool AppConfigManager::shouldHandleSelectionGesture(const SelectionGestureType& gesture,
                                                    const std::optional<QString>& bundleID)
{
    const auto resolution = resolveTriggerConfiguration(bundleID);
    if (!resolution) return false;
    const AppConfig& c = resolution->config;
    if (disablesAllSelectionTriggers(c)) return false;
    if (isAllowedByBehavior(gesture, c) || matchesEnabledQuickTrigger(gesture, c)) return true;
    if (gesture.isDrag() || gesture.count < 2) return false;
    return !enabledEditableDoubleTapPasteActions(combinedPasteActions(bundleID)).isEmpty();
}
