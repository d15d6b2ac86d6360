#include "input/EventMonitor.h"

#include <QLineF>

#include "access/AXManager.h"
#include "appconfig/AppConfigManager.h"
#include "diagnostics/events/InputDiagnostics.h"
#include "diagnostics/events/VisualOverlayDiagnostics.h"
#include "input/EventMonitorSupport.h"
#include "input/VisualApplicationResolver.h"
#include "input/VisualOverlayRuntimeState.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"

void EventMonitor::handleMouseDown(const MouseEvent& event)
{
    const EventMonitorEventScope scope(*this);
    InputDiagnostics::mouseDown(event.clickCount, event.modifierFlags, m_pendingGestureResolution.has_value());
    if (shouldProcessEvent && !shouldProcessEvent(event)) {
        InputDiagnostics::mouseDownIgnoredByDelegateFilter();
        return;
    }

    m_gestureVisualOverlayApplication.reset();
    const QPointF point = convertToDisplayCoordinates(event.locationInWindow);
    VisualOverlayRuntimeState& state = overlayState();
    if (state.runningCandidateCount() == 0) {
        VisualOverlayDiagnostics::skipNoRunningCandidate(point, [&state] { return state.diagnosticDescription(); });
    } else {
        const VisualApplicationResolver resolver(m_dependencies.configs, &state);
        if (auto candidate = resolver.resolveOverlayCandidate(point))
            m_gestureVisualOverlayApplication = candidate->application;
    }
    const std::optional<RunningApplication> frontmost = frontmostApplication();
    InputDiagnostics::visualOverlayMouseDown(
        point, m_gestureVisualOverlayApplication ? m_gestureVisualOverlayApplication->bundleIdentifier : std::nullopt,
        m_gestureVisualOverlayApplication ? std::optional<QString>(m_gestureVisualOverlayApplication->localizedName)
                                          : std::nullopt,
        frontmost ? frontmost->bundleIdentifier : std::nullopt);

    const std::optional<RunningApplication> routed =
        m_gestureVisualOverlayApplication ? m_gestureVisualOverlayApplication : frontmost;
    const std::optional<QString> routedBundle = routed ? routed->bundleIdentifier : std::nullopt;
    ax().enableElectronAccessibilityIfNeeded(routed);

    const TriggerModifierSnapshot press = snapshotOf(event.modifierFlags);
    if (checkTriggerBypassShortcut(press.flags, press.keyCodes, routedBundle)) {
        dropPressAtMouseDown();
        return;
    }
    if (routedBundle && !configs().hasActiveSelectionTriggers(routedBundle) && !isOCRSlideActive()) {
        dropPressAtMouseDown();
        return;
    }
    if (!m_isGestureInProgress) {
        if (onSelectionGestureWillBegin) onSelectionGestureWillBegin();
        m_isGestureInProgress = true;
    }
    clearPendingGestureShortcutTapSequence();
    clearPendingGestureResolution();
    m_pendingOCRSelectionTrigger.reset();
    m_activeGestureModifierSequence.reset();
    m_completedGestureModifierTapSnapshots.clear();
    m_gestureModifierTapTrackingSuppressed = false;
    resetInFlightSelectionState();

    m_gestureStartModifierSnapshot = press;
    m_isDragging = false;
    m_mouseDownPoint = event.locationInWindow;
    m_lastPressServerTime = event.serverTime;

    if (m_gestureClassifier->beginGesture(point, frontmost) != ScreenRegion::outsideFrontmostAppWindow) return;
    m_gestureClassifier->reset();
    m_isGestureInProgress = false;
    m_isDragging = false;
    m_mouseDownPoint.reset();
    m_gestureStartModifierSnapshot.reset();
    m_gestureVisualOverlayApplication.reset();
    m_activeGestureModifierSequence.reset();
    m_completedGestureModifierTapSnapshots.clear();
    m_gestureModifierTapTrackingSuppressed = false;
    resetInFlightSelectionState();
    InputDiagnostics::outsideFrontmostAppWindowCleared(routedBundle);
}

void EventMonitor::dropPressAtMouseDown()
{
    m_gestureClassifier->reset();
    m_isGestureInProgress = false;
    m_gestureStartModifierSnapshot.reset();
    m_gestureVisualOverlayApplication.reset();
}

void EventMonitor::handleMouseDragged(const MouseEvent& event)
{
    if (!m_mouseDownPoint || m_isDragging) return;
    if (QLineF(event.locationInWindow, *m_mouseDownPoint).length() > dragThreshold) m_isDragging = true;
}

void EventMonitor::clearReleasedPress()
{
    m_mouseDownPoint.reset();
    m_isDragging = false;
    m_gestureStartModifierSnapshot.reset();
    m_gestureVisualOverlayApplication.reset();
    resetInFlightSelectionState();
}

void EventMonitor::postDidResolve(const SelectionGestureType& gesture, const MouseEvent& event)
{
    post(0, [this, gesture, event] {
        if (onSelectionGestureDidResolve) onSelectionGestureDidResolve(gesture, event);
    });
}

OCRSelectionTriggerRoute EventMonitor::ocrRouteForDrag(const SelectionGestureType& drag,
                                                       const TriggerModifierSnapshot& current,
                                                       const QList<TriggerModifierSnapshot>& taps) const
{
    if (!isOCRSlideActive() || !isOCRSlideRegionLargeEnough(drag.startPoint, drag.endPoint))
        return OCRSelectionTriggerRoute::inactive();
    const OCRSelectionTriggerActivation activation{ocrSlideCaptureRect(drag.startPoint, drag.endPoint), drag.endPoint};
    if (!preferences().value(Settings::isOCRSlideSelectionTriggerEnabled)) return OCRSelectionTriggerRoute::inactive();
    const ShortcutRecord shortcut = preferences().ocrTriggerShortcut();
    if (shortcut.tapCount >= 2) return OCRSelectionTriggerRoute::pending(shortcut, activation);
    if (shortcutMatchesModifierState(shortcut, current.flags, current.keyCodes) ||
        modifierTapSnapshotsSatisfyShortcut(shortcut, taps))
        return OCRSelectionTriggerRoute::immediate(shortcut, activation);
    return OCRSelectionTriggerRoute::pending(shortcut, activation);
}

bool EventMonitor::passesDragGate(const SelectionGestureType& drag, const std::optional<QString>& bundleID,
                                  const TriggerModifierSnapshot& start, const TriggerModifierSnapshot& current,
                                  const QList<TriggerModifierSnapshot>& taps, bool ocrActive)
{
    const std::optional<ShortcutRecord> basicPanel = customBasicPanelShortcut(bundleID);
    const bool basicPanelMatched =
        basicPanel &&
        ((basicPanel->tapCount < 2 && (shortcutMatchesModifierState(*basicPanel, start.flags, start.keyCodes) ||
                                       shortcutMatchesModifierState(*basicPanel, current.flags, current.keyCodes))) ||
         modifierTapSnapshotsSatisfyShortcut(*basicPanel, taps));
    if (const auto resolution = configs().resolveTriggerConfiguration(bundleID)) {
        const AppConfig& config = resolution->config;
        if (!disablesAllSelectionTriggers(config) &&
            (isAllowedByBehavior(drag, config) || hasQuickTriggerUsingGesture(drag, config)))
            return true;
    }
    return basicPanelMatched || ocrActive;
}

void EventMonitor::handleMouseUp(const MouseEvent& event)
{
    const EventMonitorEventScope scope(*this);
    InputDiagnostics::mouseUp(event.clickCount, m_isDragging, event.modifierFlags);
    if (!m_mouseDownPoint) return;

    SelectionGestureType gesture;
    OCRSelectionTriggerRoute ocrRoute = OCRSelectionTriggerRoute::inactive();
    if (!m_isDragging) {
        const ScreenRegion region = m_gestureClassifier->initialScreenRegion();
        m_gestureClassifier->reset();
        if (region != ScreenRegion::contentArea && region != ScreenRegion::unknown) {
            clearReleasedPress();
            return;
        }
        gesture = SelectionGestureType::click(event.clickCount, *m_mouseDownPoint);
        if (event.clickCount >= 2) {
            postDidResolve(gesture, event);
            const std::optional<QString> bundle = routedBundleID();
            if (bundle && !configs().shouldHandleSelectionGesture(gesture, bundle) &&
                !configs().isQuickPasteTriggerActionAvailable(bundle)) {
                clearReleasedPress();
                return;
            }
        }
    } else {
        const ScreenRegion region = m_gestureClassifier->initialScreenRegion();
        const bool usable = region == ScreenRegion::contentArea || region == ScreenRegion::unknown;
        // The release's region would not be used: end the gesture without asking the window list.
        m_gestureClassifier->stopObservingActivation();
        m_gestureClassifier->reset();
        gesture = SelectionGestureType::drag(*m_mouseDownPoint, event.locationInWindow);
        const TriggerModifierSnapshot start = m_gestureStartModifierSnapshot.value_or(TriggerModifierSnapshot{});
        const TriggerModifierSnapshot current = snapshotOf(event.modifierFlags);
        ocrRoute = ocrRouteForDrag(gesture, current, observedTaps());
        if (!usable) {
            clearReleasedPress();
            return;
        }
        postDidResolve(gesture, event);
        const std::optional<QString> bundle = routedBundleID();
        if (bundle && !passesDragGate(gesture, bundle, start, current, observedTaps(),
                                      ocrRoute.kind != OCRSelectionTriggerRoute::Kind::inactive)) {
            clearReleasedPress();
            return;
        }
    }

    m_mouseDownPoint.reset();
    m_isDragging = false;
    const std::optional<QString> bundle = routedBundleID();
    const QList<TriggerModifierSnapshot> taps = observedTaps();
    if (m_pendingInFlightSelectionTriggerDispatch)
        commitInFlightSelectionTrigger(std::nullopt, QStringLiteral("mouseUp before compatible modifier wait elapsed"));
    const bool dispatchedInFlight = m_didDispatchInFlightSelectionTrigger;
    const bool cancelledForChord = m_didCancelInFlightSelectionTriggerForChord;
    m_activeGestureModifierSequence.reset();
    m_completedGestureModifierTapSnapshots.clear();
    m_gestureModifierTapTrackingSuppressed = false;
    resetInFlightSelectionState();
    m_gestureVisualOverlayApplication.reset();
    post(gestureEndDelay, [this] {
        if (!m_mouseDownPoint) m_isGestureInProgress = false;
    });

    const TriggerModifierSnapshot current = snapshotOf(event.modifierFlags);
    const TriggerModifierSnapshot start = m_gestureStartModifierSnapshot.value_or(TriggerModifierSnapshot{});
    if (checkTriggerBypassShortcut(current.flags, current.keyCodes)) {
        m_gestureStartModifierSnapshot.reset();
        return;
    }
    if (ocrRoute.kind == OCRSelectionTriggerRoute::Kind::immediate) {
        m_gestureStartModifierSnapshot.reset();
        dispatchOCRSelectionTrigger({*ocrRoute.shortcut, *ocrRoute.activation, gesture, event});
        return;
    }
    if (ocrRoute.kind == OCRSelectionTriggerRoute::Kind::pending)
        m_pendingOCRSelectionTrigger =
            PendingOCRSelectionTrigger{*ocrRoute.shortcut, *ocrRoute.activation, gesture, event};
    if (cancelledForChord) {
        InputDiagnostics::selectionTriggerIgnoredAfterChord();
        m_pendingOCRSelectionTrigger.reset();
        m_gestureStartModifierSnapshot.reset();
        return;
    }
    if (dispatchedInFlight) {
        InputDiagnostics::mouseUpSkippedAlreadyCommitted(gesture);
        m_gestureStartModifierSnapshot.reset();
        return;
    }
    selectRoute(gesture, event, bundle, start, current, taps);
}

void EventMonitor::dispatchOCRSelectionTrigger(PendingOCRSelectionTrigger trigger)
{
    m_pendingOCRSelectionTrigger.reset();
    if (onSelectionTriggerRouteActivated) onSelectionTriggerRouteActivated(trigger.gesture);
    if (onSelectionTriggerShortcutMatched) onSelectionTriggerShortcutMatched(trigger.shortcut, trigger.gesture);
    post(0, [this, trigger] {
        if (onOCRSelectionGesture) onOCRSelectionGesture(trigger.activation, trigger.gesture, trigger.event);
    });
}
