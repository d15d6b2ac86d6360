#include "appconfig/TriggerGestureRouting.h"

#include "appconfig/TriggerDiagnostics.h"

namespace {

bool matches(const ShortcutRecord& s, const TriggerModifierSnapshot& snapshot)
{
    return shortcutMatchesModifierState(s, snapshot.flags, snapshot.keyCodes);
}

bool isAfterTimed(const QuickTriggerConfig& t)
{
    return t.shortcut && (t.timing == QuickTriggerTiming::after || t.shortcut->tapCount >= 2);
}

bool isBeforeTimed(const QuickTriggerConfig& t)
{
    return t.shortcut && !isAfterTimed(t);
}

// The facts about one shortcut over the three views of the modifier keys.
struct ShortcutObservation {
    bool matchedAtStart = false;
    bool matchesCurrent = false;
    bool tapped = false;
};

ShortcutObservation observe(const ShortcutRecord& s, const TriggerModifierSnapshot& start,
                            const TriggerModifierSnapshot& current, const QList<TriggerModifierSnapshot>& taps)
{
    const bool singleTap = s.tapCount < 2;
    return {singleTap && matches(s, start), singleTap && matches(s, current),
            modifierTapSnapshotsSatisfyShortcut(s, taps)};
}

QString flagText(bool v)
{
    return diagnosticText(v);
}

}  // namespace

std::optional<ShortcutRecord> enhancedTriggerShortcutForGesture(const SelectionGestureType& gesture,
                                                                const AppConfig& config)
{
    const AppBehaviorConfig& b = config.behavior;
    if (gesture.isDrag()) {
        const bool rightward = gesture.startPoint.x() <= gesture.endPoint.x();
        const bool swipeDisabled = rightward ? b.swipeRightDisabled() : b.swipeLeftDisabled();
        if (!swipeDisabled)
            return enhancedTriggerShortcut(rightward ? EnhancedTriggerKind::swipeRight : EnhancedTriggerKind::swipeLeft,
                                           config);
        if (isTrue(b.isSlideSelectionDisabled)) return std::nullopt;
        return b.slideSelectionTriggerShortcut ? b.slideSelectionTriggerShortcut
                                               : shortcutFromTriggerKey(b.slideSelectionTriggerKey);
    }
    if (gesture.count < 2 || isTrue(b.isDoubleClickDisabled)) return std::nullopt;
    return b.doubleClickTriggerShortcut ? b.doubleClickTriggerShortcut
                                        : shortcutFromTriggerKey(b.doubleClickTriggerKey);
}

QList<QuickTriggerConfig> quickTriggersMatchingGesture(const SelectionGestureType& gesture, const AppConfig& config)
{
    const auto g = quickTriggerGesture(gesture);
    if (isTrue(config.behavior.isQuickTriggersDisabled) || !g) return {};
    QList<QuickTriggerConfig> enabled;
    for (const QuickTriggerConfig& t : config.quickTriggers)
        if (t.isEnabled) enabled.append(t);
    sortQuickTriggersByCreatedAt(enabled);
    QList<QuickTriggerConfig> result;
    for (const QuickTriggerConfig& t : enabled)
        if (t.gestures.contains(*g)) result.append(t);
    return result;
}

QList<QuickTriggerConfig> routingCandidateQuickTriggers(const SelectionGestureType& gesture, const AppConfig& config,
                                                        bool immediateOnly)
{
    QList<QuickTriggerConfig> result;
    for (const QuickTriggerConfig& t : quickTriggersMatchingGesture(gesture, config))
        if (!immediateOnly || !isAfterTimed(t)) result.append(t);
    return result;
}

std::optional<QuickTriggerConfig> selectImmediateQuickTrigger(const QList<QuickTriggerConfig>& candidates,
                                                              const TriggerModifierSnapshot& start,
                                                              const TriggerModifierSnapshot& current,
                                                              const QList<TriggerModifierSnapshot>& taps,
                                                              bool suppressGestureOnly)
{
    for (const QuickTriggerConfig& t : candidates)
        if (isBeforeTimed(t) && t.shortcut->tapCount < 2 && matches(*t.shortcut, start)) return t;
    for (const QuickTriggerConfig& t : candidates) {
        if (!isAfterTimed(t) || !isModifierKeyCode(t.shortcut->keyCode)) continue;
        const ShortcutObservation o = observe(*t.shortcut, start, current, taps);
        const bool satisfied =
            t.shortcut->tapCount >= 2 ? o.tapped : (!o.matchedAtStart && (o.matchesCurrent || o.tapped));
        if (satisfied) return t;
    }
    if (!suppressGestureOnly)
        for (const QuickTriggerConfig& t : candidates)
            if (!t.shortcut) return t;
    return std::nullopt;
}

QList<QuickTriggerConfig> collectPendingQuickTriggers(const QList<QuickTriggerConfig>& candidates,
                                                      const TriggerModifierSnapshot& start,
                                                      const TriggerModifierSnapshot& current,
                                                      const QList<TriggerModifierSnapshot>& taps)
{
    QList<QuickTriggerConfig> pending;
    for (const QuickTriggerConfig& t : candidates) {
        if (!isAfterTimed(t)) continue;
        if (!isModifierKeyCode(t.shortcut->keyCode)) {
            pending.append(t);
            continue;
        }
        const ShortcutObservation o = observe(*t.shortcut, start, current, taps);
        const bool stillPending =
            t.shortcut->tapCount >= 2 ? !o.tapped : (!o.matchedAtStart && !o.matchesCurrent && !o.tapped);
        if (stillPending) pending.append(t);
    }
    return pending;
}

TriggerGestureRoutingEvaluation evaluateTriggerGestureRouting(
    const SelectionGestureType& gesture, const std::optional<TriggerConfigurationResolution>& resolution,
    const TriggerModifierSnapshot& start, const TriggerModifierSnapshot& current,
    const QList<TriggerModifierSnapshot>& taps, const std::optional<ShortcutRecord>& customBasicPanelShortcut)
{
    TriggerGestureRoutingEvaluation e;
    if (!resolution) {
        e.reason = QStringLiteral("noConfigResolution");
        return e;
    }
    const AppConfig& C = resolution->config;
    e.bundleID = resolution->bundleID;
    e.configOrigin = resolution->origin;
    e.customBasicPanelShortcut = customBasicPanelShortcut;
    const std::optional<ShortcutRecord> E = enhancedTriggerShortcutForGesture(gesture, C);
    e.requiredEnhancedShortcut = E;
    e.standardToolbarRouteEnabled = !disablesAllSelectionTriggers(C) && isAllowedByBehavior(gesture, C);
    e.suppressesAfterQuickTriggers = e.standardToolbarRouteEnabled && !E;
    const QList<QuickTriggerConfig> candidates =
        routingCandidateQuickTriggers(gesture, C, e.suppressesAfterQuickTriggers);
    for (const QuickTriggerConfig& t : candidates) e.effectiveQuickTriggerIDs.append(t.id);
    const bool afterTiming = C.behavior.enhancedTriggerTiming == QuickTriggerTiming::after || (E && E->tapCount >= 2);
    e.enhancedTriggerTiming = afterTiming ? QuickTriggerTiming::after : QuickTriggerTiming::before;

    ShortcutObservation eObs;
    if (E) eObs = observe(*E, start, current, taps);
    const bool matchedAtStart = E && eObs.matchedAtStart;
    const bool missingAtStart = E && !afterTiming && !matchedAtStart;
    const bool observed = E && (eObs.matchesCurrent || eObs.tapped);
    bool basicPanelObserved = false;
    if (customBasicPanelShortcut) {
        const ShortcutObservation b = observe(*customBasicPanelShortcut, start, current, taps);
        basicPanelObserved = b.matchedAtStart || b.matchesCurrent || b.tapped;
    }
    const bool suppressGestureOnly = !afterTiming && matchedAtStart;

    // Route summary.
    QStringList entries;
    for (const QuickTriggerConfig& t : candidates) {
        QString route;
        ShortcutObservation o{true, true, false};
        bool afterLabel = false;
        if (!t.shortcut) {
            route = suppressGestureOnly ? QStringLiteral("gestureOnlySuppressedByEnhancedBeforeShortcut")
                                        : QStringLiteral("gestureOnlyImmediate");
            afterLabel = t.timing == QuickTriggerTiming::after;
        } else {
            o = observe(*t.shortcut, start, current, taps);
            if (isAfterTimed(t)) {
                afterLabel = true;
                if (!isModifierKeyCode(t.shortcut->keyCode))
                    route = QStringLiteral("afterPendingKeyDown");
                else if (o.matchedAtStart)
                    route = QStringLiteral("afterBlockedShortcutAlreadyHeldAtStart");
                else if (o.tapped || o.matchesCurrent)
                    route = QStringLiteral("afterImmediateModifier");
                else
                    route = QStringLiteral("afterPendingModifier");
            } else {
                route = o.matchedAtStart ? QStringLiteral("beforeImmediate") : QStringLiteral("beforeBlocked");
            }
        }
        entries.append(t.id + QStringLiteral("{timing=") +
                       (afterLabel ? QStringLiteral("after") : QStringLiteral("before")) +
                       QStringLiteral(",shortcut=") + diagnosticText(t.shortcut) + QStringLiteral("} route=") + route +
                       QStringLiteral(" shortcutMatchedAtStart=") + flagText(o.matchedAtStart) +
                       QStringLiteral(" shortcutMatchesCurrent=") + flagText(o.matchesCurrent) +
                       QStringLiteral(" shortcutObservedDuringGesture=") + flagText(o.tapped));
    }
    e.quickTriggerRouteSummary = entries.isEmpty() ? QStringLiteral("none") : entries.join(QStringLiteral(" | "));

    const std::optional<QuickTriggerConfig> S =
        selectImmediateQuickTrigger(candidates, start, current, taps, suppressGestureOnly);
    auto decide = [&](TriggerRoutingDisposition d, const char* reason) {
        e.disposition = d;
        e.reason = QString::fromLatin1(reason);
        return e;
    };
    if (S && S->shortcut) {
        e.immediateQuickTrigger = S;
        return decide(TriggerRoutingDisposition::immediateQuickTrigger, "quickTriggerImmediateMatch");
    }
    if (basicPanelObserved) {
        e.standardToolbarTriggerShortcut = customBasicPanelShortcut;
        e.shouldOpenStandardToolbarImmediately = true;
        return decide(TriggerRoutingDisposition::immediateStandardToolbar, "customBasicPanelShortcutImmediate");
    }
    if (S) {
        e.immediateQuickTrigger = S;
        return decide(TriggerRoutingDisposition::immediateQuickTrigger, "quickTriggerImmediateMatch");
    }
    const QList<QuickTriggerConfig> P = collectPendingQuickTriggers(candidates, start, current, taps);
    if (E && afterTiming && !matchedAtStart && !(isModifierKeyCode(E->keyCode) && observed)) {
        e.pendingEnhancedShortcut = E;
        e.pendingQuickTriggers = P;
        return decide(TriggerRoutingDisposition::pending, "pendingTriggerResolution");
    }
    if (E && afterTiming && matchedAtStart && P.isEmpty())
        return decide(TriggerRoutingDisposition::ignored, "afterShortcutAlreadyHeldAtGestureStart");
    if (E && !afterTiming && missingAtStart && P.isEmpty())
        return decide(TriggerRoutingDisposition::ignored, "beforeShortcutMissingAtGestureStart");
    if (!P.isEmpty() && e.standardToolbarRouteEnabled && !missingAtStart) {
        e.pendingQuickTriggers = P;
        e.shouldOpenStandardToolbarImmediately = true;
        return decide(TriggerRoutingDisposition::pending, "pendingQuickTriggerWithStandardToolbarImmediate");
    }
    if (!P.isEmpty()) {
        e.pendingQuickTriggers = P;
        return decide(TriggerRoutingDisposition::pending, "pendingTriggerResolution");
    }
    if (!e.standardToolbarRouteEnabled)
        return decide(TriggerRoutingDisposition::ignored, "standardToolbarRouteDisabled");
    e.standardToolbarTriggerShortcut = E;
    e.shouldOpenStandardToolbarImmediately = true;
    return decide(TriggerRoutingDisposition::immediateStandardToolbar, "standardToolbarImmediate");
}

bool canStillCompleteModifierQuickTrigger(const SelectionGestureType& gesture,
                                          const std::optional<TriggerConfigurationResolution>& resolution,
                                          const TriggerModifierSnapshot& start, const TriggerModifierSnapshot& current,
                                          const QList<TriggerModifierSnapshot>& taps)
{
    if (!resolution) return false;
    const AppConfig& C = resolution->config;
    const auto E = enhancedTriggerShortcutForGesture(gesture, C);
    const bool routeEnabled = !disablesAllSelectionTriggers(C) && isAllowedByBehavior(gesture, C);
    for (const QuickTriggerConfig& t : routingCandidateQuickTriggers(gesture, C, routeEnabled && !E)) {
        if (!t.shortcut || t.shortcut->tapCount >= 2 || !isModifierKeyCode(t.shortcut->keyCode) ||
            t.timing != QuickTriggerTiming::after)
            continue;
        if (matches(*t.shortcut, start) || matches(*t.shortcut, current) ||
            modifierTapSnapshotsSatisfyShortcut(*t.shortcut, taps))
            continue;
        if (isModifierChordInProgress(*t.shortcut, current.flags, current.keyCodes)) return true;
    }
    return false;
}

QString TriggerGestureRoutingEvaluation::diagnosticDescription() const
{
    QStringList pendingIDs;
    for (const QuickTriggerConfig& t : pendingQuickTriggers) pendingIDs.append(t.id);
    return QStringList{
        QStringLiteral("bundle=") + bundleID.value_or(QStringLiteral("nil")),
        QStringLiteral("origin=") + (configOrigin ? ::toString(*configOrigin) : QStringLiteral("none")),
        QStringLiteral("enhancedTiming=") +
            (enhancedTriggerTiming ? ::toString(*enhancedTriggerTiming) : QStringLiteral("none")),
        QStringLiteral("standardToolbar=") + diagnosticText(standardToolbarRouteEnabled),
        QStringLiteral("enhancedShortcut=") + diagnosticText(requiredEnhancedShortcut),
        QStringLiteral("basicPanelShortcut=") + diagnosticText(customBasicPanelShortcut),
        QStringLiteral("standardToolbarTriggerShortcut=") + diagnosticText(standardToolbarTriggerShortcut),
        QStringLiteral("suppressAfterQuick=") + diagnosticText(suppressesAfterQuickTriggers),
        QStringLiteral("effectiveQuickTriggers=") + effectiveQuickTriggerIDs.join(QLatin1Char(',')),
        QStringLiteral("quickRoutes=") + quickTriggerRouteSummary,
        QStringLiteral("immediateQuickTrigger=") +
            (immediateQuickTrigger ? immediateQuickTrigger->id : QStringLiteral("none")),
        QStringLiteral("pendingQuickTriggers=") + pendingIDs.join(QLatin1Char(',')),
        QStringLiteral("pendingEnhancedShortcut=") + diagnosticText(pendingEnhancedShortcut),
        QStringLiteral("openToolbarImmediately=") + diagnosticText(shouldOpenStandardToolbarImmediately),
        QStringLiteral("disposition=") + ::toString(disposition),
        QStringLiteral("reason=") + reason,
    }
        .join(QLatin1Char(' '));
}
