#include "input/EventMonitor.h"

#include "access/AXManager.h"
#include "access/AccessibilityManager.h"
#include "appconfig/AppConfigManager.h"
#include "diagnostics/events/InputDiagnostics.h"
#include "diagnostics/events/TriggerRoutingDiagnostics.h"
#include "foundation/Queues.h"
#include "input/EventMonitorSupport.h"
#include "input/VisualOverlayRuntimeState.h"
#include "ocr/model/OCRSelectionTrigger.h"
#include "platform/Platform.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"

EventMonitor::EventMonitor() : EventMonitor(Dependencies{}) {}

EventMonitor::EventMonitor(Dependencies dependencies)
    : m_dependencies(std::move(dependencies)),
      m_gestureClassifier(std::make_unique<SandboxGestureClassifier>(m_dependencies.configs))
{}

EventMonitor::~EventMonitor()
{
    stop();
}

void EventMonitor::setGestureClassifier(std::unique_ptr<SandboxGestureClassifier> classifier)
{
    m_gestureClassifier = std::move(classifier);
}

// --- environment ---

AppConfigManager& EventMonitor::configs() const
{
    return m_dependencies.configs ? *m_dependencies.configs : AppConfigManager::shared();
}

PreferencesManager& EventMonitor::preferences() const
{
    return m_dependencies.preferences ? *m_dependencies.preferences : PreferencesManager::shared();
}

AXManager& EventMonitor::ax() const
{
    return m_dependencies.ax ? *m_dependencies.ax : AXManager::shared();
}

VisualOverlayRuntimeState& EventMonitor::overlayState() const
{
    return m_dependencies.overlayState ? *m_dependencies.overlayState : VisualOverlayRuntimeState::shared();
}

bool EventMonitor::isTrusted() const
{
    return m_dependencies.isTrusted ? m_dependencies.isTrusted() : AccessibilityManager::shared().isTrusted();
}

bool EventMonitor::isSandboxed()
{
    return qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
}

std::optional<RunningApplication> EventMonitor::frontmostApplication() const
{
    if (m_frontmostDuringEvent) return *m_frontmostDuringEvent;
    Workspace* workspace = Platform::current().workspace;
    std::optional<RunningApplication> front = workspace ? workspace->frontmostApplication() : std::nullopt;
    if (m_eventScopes > 0) m_frontmostDuringEvent = front;
    return front;
}

std::optional<RunningApplication> EventMonitor::routedApplication() const
{
    return m_gestureVisualOverlayApplication ? m_gestureVisualOverlayApplication : frontmostApplication();
}

std::optional<QString> EventMonitor::routedBundleID() const
{
    const std::optional<RunningApplication> app = routedApplication();
    return app ? app->bundleIdentifier : std::nullopt;
}

bool EventMonitor::isOCRSlideActive() const
{
    return isOCRSlideSelectionTriggerActive(preferences().userDefaults);
}

QList<quint16> EventMonitor::activeModifierKeyCodes(quint64 flags) const
{
    QList<quint16> held;
    for (quint16 code : m_activeModifierKeyCodes) {
        const std::optional<quint64> flag = modifierFlagForKeyCode(code);
        if (flag && (flags & *flag)) held.append(code);
    }
    return held;
}

TriggerModifierSnapshot EventMonitor::snapshotOf(quint64 eventFlags) const
{
    const quint64 flags = eventFlags & EventMonitorSupport::keyboardFlagsMask;
    return {flags, activeModifierKeyCodes(flags)};
}

QList<TriggerModifierSnapshot> EventMonitor::observedTaps() const
{
    QList<TriggerModifierSnapshot> taps = m_completedGestureModifierTapSnapshots;
    if (m_activeGestureModifierSequence) taps.append(m_activeGestureModifierSequence->peakSnapshot);
    return taps;
}

// --- lifecycle ---

void EventMonitor::start()
{
    if (!isTrusted() || m_isPaused) return;
    stop();
    InputMonitor* monitor = Platform::current().inputMonitor;
    if (!monitor) return;
    std::weak_ptr<int> alive = m_lifetime;
    auto handler = [this, alive](void (EventMonitor::*method)(const InputEvent&)) {
        return [this, alive, method](const InputEvent& event) {
            if (alive.expired()) return;
            (this->*method)(event);
        };
    };
    m_mouseDownMonitor =
        monitor->addGlobalMonitor(InputEventMask::leftMouseDown, handler(&EventMonitor::handleMouseDown));
    m_mouseDraggedMonitor =
        monitor->addGlobalMonitor(InputEventMask::leftMouseDragged, handler(&EventMonitor::handleMouseDragged));
    m_mouseUpMonitor = monitor->addGlobalMonitor(InputEventMask::leftMouseUp, handler(&EventMonitor::handleMouseUp));
    m_flagsChangedMonitor =
        monitor->addGlobalMonitor(InputEventMask::flagsChanged, handler(&EventMonitor::handleFlagsChanged));
    m_keyDownMonitor = monitor->addGlobalMonitor(InputEventMask::keyDown, handler(&EventMonitor::handleKeyDown));
    m_installedOn = monitor;
}

void EventMonitor::stop()
{
    // Tokens belong to the monitor they were registered on; a replaced platform has dropped them.
    InputMonitor* monitor = Platform::current().inputMonitor == m_installedOn ? m_installedOn : nullptr;
    for (std::optional<InputMonitor::Token>* token :
         {&m_mouseDownMonitor, &m_mouseUpMonitor, &m_mouseDraggedMonitor, &m_flagsChangedMonitor, &m_keyDownMonitor}) {
        if (*token && monitor) monitor->removeMonitor(**token);
        token->reset();
    }
    m_installedOn = nullptr;
    clearPendingGestureShortcutTapSequence();
    m_activeModifierKeyCodes.clear();
    m_activeModifierFlags = 0;
    clearPendingGestureResolution();
    m_pendingOCRSelectionTrigger.reset();
    m_gestureStartModifierSnapshot.reset();
    m_gestureVisualOverlayApplication.reset();
    m_activeGestureModifierSequence.reset();
    m_completedGestureModifierTapSnapshots.clear();
    m_gestureModifierTapTrackingSuppressed = false;
    resetInFlightSelectionState();
}

// --- work items and emitters ---

Scheduler::Handle EventMonitor::post(double delay, std::function<void()> fn)
{
    std::weak_ptr<int> alive = m_lifetime;
    return Scheduler::shared().after(fromSeconds(delay), [alive, fn = std::move(fn)] {
        if (!alive.expired()) fn();
    });
}

void EventMonitor::cancel(std::optional<Scheduler::Handle>& handle)
{
    if (handle) Scheduler::shared().cancel(*handle);
    handle.reset();
}

template <class F>
void EventMonitor::onMain(F fn)
{
    if (MainQueue::isCurrent()) {
        fn();
        return;
    }
    std::weak_ptr<int> alive = m_lifetime;
    MainQueue::async([alive, fn = std::move(fn)] {
        if (!alive.expired()) fn();
    });
}

void EventMonitor::emitSelectionGesture(const SelectionGestureType& gesture, const InputEvent& event)
{
    onMain([this, gesture, event] {
        if (onSelectionGesture) onSelectionGesture(gesture, event);
    });
}

void EventMonitor::emitQuickTrigger(const QuickTriggerConfig& trigger, const SelectionGestureType& gesture,
                                    const InputEvent& event)
{
    onMain([this, trigger, gesture, event] {
        if (onQuickTrigger) onQuickTrigger(trigger, gesture, event);
    });
}

void EventMonitor::emitEditableDoubleTapCombinedPaste(const ClipboardHistoryCombinedPasteAction& action,
                                                      const SelectionGestureType& gesture, const MouseEvent& event)
{
    onMain([this, action, gesture, event] {
        if (onEditableDoubleTapCombinedPasteAction) onEditableDoubleTapCombinedPasteAction(action, gesture, event);
    });
}

void EventMonitor::emitQuickPasteToolbarTrigger(const SelectionGestureType& gesture, const MouseEvent& event,
                                                const std::optional<QuickPasteToolbarFallbackRoute>& route)
{
    onMain([this, gesture, event, route] {
        if (onQuickPasteToolbarTrigger) onQuickPasteToolbarTrigger(gesture, event, route);
    });
}

// --- helpers ---

std::optional<ShortcutRecord> EventMonitor::customBasicPanelShortcut(const std::optional<QString>& bundleID) const
{
    if (!preferences().value(Settings::isQuivyxEnabled) || !preferences().value(Settings::isClipboardTriggerEnabled))
        return std::nullopt;
    if (!configs().clipboardTriggerResolution(bundleID).isEnabled) return std::nullopt;
    const BasicPanelTriggerShortcutResolution q = configs().basicPanelTriggerResolution(bundleID, isTrusted());
    if (!q.isEnhancedModeAvailable) return std::nullopt;
    if (q.effectiveShortcut.matchesPhysicalInput(plainCommandCShortcut()) && q.effectiveShortcut.tapCount == 1)
        return std::nullopt;
    return q.effectiveShortcut;
}

QString EventMonitor::describeShortcut(const std::optional<ShortcutRecord>& shortcut)
{
    return InputDiagnostics::describeShortcut(shortcut);
}

QString EventMonitor::describeKeyCodes(const QList<quint16>& keyCodes)
{
    return InputDiagnostics::describeKeyCodes(keyCodes);
}

QString EventMonitor::describeModifierSnapshot(const TriggerModifierSnapshot& snapshot)
{
    return InputDiagnostics::describeModifierSnapshot(snapshot.flags, snapshot.keyCodes);
}

QString EventMonitor::describeQuickTrigger(const QuickTriggerConfig& trigger)
{
    using Kind = TriggerRoutingDiagnostics::QuickTriggerTargetKind;
    InputDiagnostics::QuickTriggerDescription d;
    d.identifier = trigger.id;
    d.name = trigger.displayName;
    d.timingAfter = trigger.timing == QuickTriggerTiming::after;
    d.shortcut = trigger.shortcut;
    for (QuickTriggerGesture g : trigger.gestures) d.gestures.append(toString(g));
    const Kind kind = trigger.targetKind == QuickTriggerTargetKind::quivyx          ? Kind::quivyx
                      : trigger.targetKind == QuickTriggerTargetKind::builtInAction ? Kind::builtInAction
                                                                                    : Kind::plugin;
    d.targetName = TriggerRoutingDiagnostics::targetKindLabel(kind);
    return InputDiagnostics::describeQuickTrigger(d);
}

QString EventMonitor::describePendingRoute(const std::optional<QuickPasteToolbarFallbackRoute>& route)
{
    if (!route) return QStringLiteral("none");
    switch (route->kind) {
    case QuickPasteToolbarFallbackRoute::Kind::editableDoubleTapCombinedPasteAction:
        return QStringLiteral("editableDoubleTapCombinedPasteAction=") +
               (route->combinedPasteAction ? route->combinedPasteAction->id : QString());
    case QuickPasteToolbarFallbackRoute::Kind::quickTrigger:
        return QStringLiteral("quickTrigger=") +
               (route->quickTrigger ? describeQuickTrigger(*route->quickTrigger) : QString());
    case QuickPasteToolbarFallbackRoute::Kind::standardToolbar: return QStringLiteral("standardToolbar");
    }
    return QStringLiteral("none");
}

bool EventMonitor::isShortcutClaimedByPendingSelectionTrigger(const ShortcutRecord& x) const
{
    if (const auto& sequence = m_pendingGestureShortcutTapSequence) {
        const ShortcutRecord claimed = sequence->quickTrigger && sequence->quickTrigger->shortcut
                                           ? *sequence->quickTrigger->shortcut
                                       : sequence->enhancedShortcut          ? *sequence->enhancedShortcut
                                       : sequence->quickPasteToolbarShortcut ? *sequence->quickPasteToolbarShortcut
                                                                             : sequence->state.shortcut;
        if (shortcutRecordsMatch(claimed, x)) return true;
    }
    if (m_pendingOCRSelectionTrigger && shortcutRecordsMatch(m_pendingOCRSelectionTrigger->shortcut, x)) return true;
    if (const auto& pending = m_pendingGestureResolution) {
        if (pending->enhancedShortcut && shortcutRecordsMatch(*pending->enhancedShortcut, x)) return true;
        if (pending->quickPasteToolbarShortcut && shortcutRecordsMatch(*pending->quickPasteToolbarShortcut, x))
            return true;
        for (const ClipboardHistoryCombinedPasteAction& action : pending->editableDoubleTapCombinedPasteActions)
            if (action.shortcut && shortcutRecordsMatch(*action.shortcut, x)) return true;
        for (const QuickTriggerConfig& trigger : pending->quickTriggers)
            if (trigger.shortcut && shortcutRecordsMatch(*trigger.shortcut, x)) return true;
    }
    return false;
}
