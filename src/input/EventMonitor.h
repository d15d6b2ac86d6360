#pragma once

#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

#include "appconfig/QuickTriggerConfig.h"
#include "appconfig/ShortcutMatching.h"
#include "clipboard/model/CombinedPasteRecords.h"
#include "foundation/Scheduler.h"
#include "input/QuickPasteToolbarFallbackRoute.h"
#include "input/SandboxGestureClassifier.h"
#include "input/model/SelectionGestureType.h"
#include "ocr/model/OCRSelectionTrigger.h"
#include "platform/InputMonitor.h"
#include "platform/Workspace.h"

class AppConfigManager;
class AXManager;
class PreferencesManager;
class VisualOverlayRuntimeState;
struct TriggerConfigurationResolution;

// Watches the global mouse and keyboard of the other applications and turns presses, drags,
// releases, modifier taps and key chords into selection gestures and triggers. Everything leaves
// through the eleven optional callbacks below, which its owner fills in; the monitor shows nothing
// and decides nothing about what is shown. Main thread only; timing runs on Scheduler.
class EventMonitor {
public:
    using MouseEvent = InputEvent;

    // What the monitor reads from outside; absent members take the shared instances.
    struct Dependencies {
        AppConfigManager* configs = nullptr;
        PreferencesManager* preferences = nullptr;
        AXManager* ax = nullptr;
        VisualOverlayRuntimeState* overlayState = nullptr;
        // Whether global input may be watched (the Accessibility permission).
        std::function<bool()> isTrusted;
    };

    struct PendingOCRSelectionTrigger {
        ShortcutRecord shortcut;
        OCRSelectionTriggerActivation activation;
        SelectionGestureType gesture;
        MouseEvent event;
    };

    struct PendingGestureResolution {
        QUuid id;
        Instant createdAt;  // Scheduler uptime
        SelectionGestureType gesture;
        MouseEvent event;
        std::optional<TriggerModifierSnapshot> gestureStartSnapshot;
        std::optional<ShortcutRecord> enhancedShortcut;
        std::optional<ShortcutRecord> quickPasteToolbarShortcut;
        std::optional<QuickPasteToolbarFallbackRoute> quickPasteToolbarFallbackRoute;
        QList<QuickTriggerConfig> quickTriggers;
        QList<ClipboardHistoryCombinedPasteAction> editableDoubleTapCombinedPasteActions;
    };

    struct PendingInFlightSelectionTriggerDispatch {
        QUuid id;
        ShortcutRecord shortcut;
        SelectionGestureType gesture;
        InputEvent event;
        Instant createdAt;  // Scheduler uptime
        double delay = 0;
    };

    struct ClaimedInFlightSelectionShortcut {
        ShortcutRecord shortcut;
        SelectionGestureType gesture;
        QString route;
    };

    struct PendingGestureShortcutTapSequence {
        SelectionGestureType gesture;
        MouseEvent event;
        std::optional<QuickTriggerConfig> quickTrigger;
        std::optional<ShortcutRecord> enhancedShortcut;
        std::optional<ShortcutRecord> quickPasteToolbarShortcut;
        std::optional<QuickPasteToolbarFallbackRoute> quickPasteToolbarFallbackRoute;
        ShortcutTapSequenceState state;
    };

    struct GestureModifierSequenceObservation {
        TriggerModifierSnapshot peakSnapshot;
    };

    static constexpr double dragThreshold = 5.0;
    static constexpr double pendingResolutionWindow = 0.8;
    static constexpr double tapSequenceWindow = 0.45;
    static constexpr double gestureEndDelay = 0.3;

    EventMonitor();
    explicit EventMonitor(Dependencies dependencies);
    ~EventMonitor();
    EventMonitor(const EventMonitor&) = delete;
    EventMonitor& operator=(const EventMonitor&) = delete;

    // --- the callbacks ---
    std::function<void()> onSelectionGestureWillBegin;
    std::function<void(const SelectionGestureType&, const InputEvent&)> onSelectionGesture;
    std::function<void(const SelectionGestureType&, const MouseEvent&)> onSelectionGestureDidResolve;
    std::function<void(const QuickTriggerConfig&, const SelectionGestureType&, const InputEvent&)> onQuickTrigger;
    std::function<void(const ClipboardHistoryCombinedPasteAction&, const SelectionGestureType&, const MouseEvent&)>
        onEditableDoubleTapCombinedPasteAction;
    std::function<void(const SelectionGestureType&, const MouseEvent&,
                       const std::optional<QuickPasteToolbarFallbackRoute>&)>
        onQuickPasteToolbarTrigger;
    std::function<void(const SelectionGestureType&)> onSelectionTriggerRouteActivated;
    std::function<void(const ShortcutRecord&, const SelectionGestureType&)> onSelectionTriggerShortcutMatched;
    std::function<void()> onInFlightSelectionTriggerCancelled;
    std::function<void(const OCRSelectionTriggerActivation&, const SelectionGestureType&, const MouseEvent&)>
        onOCRSelectionGesture;
    std::function<bool(const MouseEvent&)> shouldProcessEvent;

    // --- lifecycle ---
    void start();
    void stop();
    bool isRunning() const { return m_mouseDownMonitor.has_value(); }
    bool isPaused() const { return m_isPaused; }

    // Whether a gesture waiting for a follow-up claims this shortcut (the global shortcut handler
    // then leaves it to the gesture).
    bool isShortcutClaimedByPendingSelectionTrigger(const ShortcutRecord& shortcut) const;

    // --- the handlers, one per monitored event type ---
    void handleMouseDown(const MouseEvent& event);
    void handleMouseDragged(const MouseEvent& event);
    void handleMouseUp(const MouseEvent& event);
    void handleFlagsChanged(const InputEvent& event);
    void handleKeyDown(const InputEvent& event);

    // The display server's time of the press in progress or last seen (0: none); a selection taken
    // at or after it is new.
    quint32 lastPressServerTime() const { return m_lastPressServerTime; }

    // --- shared helpers ---
    std::optional<ShortcutRecord> customBasicPanelShortcut(const std::optional<QString>& bundleID) const;
    static QString describeShortcut(const std::optional<ShortcutRecord>& shortcut);
    static QString describeKeyCodes(const QList<quint16>& keyCodes);
    static QString describeModifierSnapshot(const TriggerModifierSnapshot& snapshot);
    static QString describeQuickTrigger(const QuickTriggerConfig& trigger);
    static QString describePendingRoute(const std::optional<QuickPasteToolbarFallbackRoute>& route);
    // The held modifier keys, in press order, that belong to these flags.
    QList<quint16> activeModifierKeyCodes(quint64 flags) const;

    // --- state, for tests and diagnostics ---
    std::optional<QPointF> mouseDownPoint() const { return m_mouseDownPoint; }
    bool isDragging() const { return m_isDragging; }
    bool isGestureInProgress() const { return m_isGestureInProgress; }
    const QList<quint16>& heldModifierKeyCodes() const { return m_activeModifierKeyCodes; }
    quint64 activeModifierFlags() const { return m_activeModifierFlags; }
    const std::optional<PendingGestureResolution>& pendingGestureResolution() const
    {
        return m_pendingGestureResolution;
    }
    const std::optional<PendingOCRSelectionTrigger>& pendingOCRSelectionTrigger() const
    {
        return m_pendingOCRSelectionTrigger;
    }
    const std::optional<PendingGestureShortcutTapSequence>& pendingGestureShortcutTapSequence() const
    {
        return m_pendingGestureShortcutTapSequence;
    }
    const QList<TriggerModifierSnapshot>& completedGestureModifierTapSnapshots() const
    {
        return m_completedGestureModifierTapSnapshots;
    }
    const std::optional<GestureModifierSequenceObservation>& activeGestureModifierSequence() const
    {
        return m_activeGestureModifierSequence;
    }
    bool isGestureModifierTapTrackingSuppressed() const { return m_gestureModifierTapTrackingSuppressed; }
    SandboxGestureClassifier& gestureClassifier() { return *m_gestureClassifier; }
    // Tests: the classifier in use (the monitor owns it).
    void setGestureClassifier(std::unique_ptr<SandboxGestureClassifier> classifier);

private:
    // Emitters: on the main thread at once, else posted there.
    void emitSelectionGesture(const SelectionGestureType& gesture, const InputEvent& event);
    void emitQuickTrigger(const QuickTriggerConfig& trigger, const SelectionGestureType& gesture,
                          const InputEvent& event);
    void emitEditableDoubleTapCombinedPaste(const ClipboardHistoryCombinedPasteAction& action,
                                            const SelectionGestureType& gesture, const MouseEvent& event);
    void emitQuickPasteToolbarTrigger(const SelectionGestureType& gesture, const MouseEvent& event,
                                      const std::optional<QuickPasteToolbarFallbackRoute>& route);
    template <class F>
    void onMain(F fn);
    // Runs fn on the main thread after the delay, unless the monitor is gone by then.
    Scheduler::Handle post(double delay, std::function<void()> fn);
    static void cancel(std::optional<Scheduler::Handle>& handle);

    // Environment.
    AppConfigManager& configs() const;
    PreferencesManager& preferences() const;
    AXManager& ax() const;
    VisualOverlayRuntimeState& overlayState() const;
    bool isTrusted() const;
    std::optional<RunningApplication> frontmostApplication() const;
    std::optional<RunningApplication> routedApplication() const;
    std::optional<QString> routedBundleID() const;
    QList<TriggerModifierSnapshot> observedTaps() const;
    TriggerModifierSnapshot snapshotOf(quint64 eventFlags) const;
    bool isOCRSlideActive() const;
    static bool isSandboxed();

    // Mouse.
    void dropPressAtMouseDown();
    void clearReleasedPress();
    void dispatchOCRSelectionTrigger(PendingOCRSelectionTrigger trigger);
    void postDidResolve(const SelectionGestureType& gesture, const MouseEvent& event);
    OCRSelectionTriggerRoute ocrRouteForDrag(const SelectionGestureType& drag, const TriggerModifierSnapshot& current,
                                             const QList<TriggerModifierSnapshot>& taps) const;
    bool passesDragGate(const SelectionGestureType& drag, const std::optional<QString>& bundleID,
                        const TriggerModifierSnapshot& start, const TriggerModifierSnapshot& current,
                        const QList<TriggerModifierSnapshot>& taps, bool ocrActive);

    // Route selection at release.
    void selectRoute(const SelectionGestureType& gesture, const MouseEvent& event,
                     const std::optional<QString>& bundleID, const TriggerModifierSnapshot& start,
                     const TriggerModifierSnapshot& current, const QList<TriggerModifierSnapshot>& taps);
    void claim(const QString& route, const ShortcutRecord& shortcut, const SelectionGestureType& gesture);
    void finish(const SelectionGestureType& gesture);
    bool isEditableTargetAtPoint(const QPointF& point);

    // Pending resolution and tap sequences.
    void schedulePendingGestureResolution(PendingGestureResolution resolution);
    void resolvePendingByModifierChange(const InputEvent& event, const TriggerModifierSnapshot& current);
    void resolvePendingByKeyPress(const InputEvent& event, const TriggerModifierSnapshot& current);
    bool matchesKeyShortcut(const ShortcutRecord& shortcut, const InputEvent& event) const;
    struct TapCandidate {
        ShortcutRecord shortcut;
        std::optional<QuickTriggerConfig> quickTrigger;
        std::optional<ShortcutRecord> enhancedShortcut;
        std::optional<ShortcutRecord> quickPasteToolbarShortcut;
        std::optional<QuickPasteToolbarFallbackRoute> quickPasteToolbarFallbackRoute;
    };
    void tapStep(const TapCandidate& candidate);
    void deliver(const TapCandidate& candidate, const SelectionGestureType& gesture, const MouseEvent& event);
    std::optional<ShortcutTapSequenceState> pendingTapSequenceState(const TapCandidate& candidate) const;
    void scheduleShortcutTapSequence(const PendingGestureShortcutTapSequence& sequence);
    void clearPendingGestureShortcutTapSequence();
    void clearPendingGestureResolution();
    bool checkTriggerBypassShortcut(quint64 flags, const QList<quint16>& held,
                                    const std::optional<QString>& bundleID = std::nullopt);
    void recordGestureModifierTap(quint64 flags, const QList<quint16>& held, quint16 keyCode);

    // In-flight triggers.
    void matchInFlightQuickTrigger(quint64 flags, const QList<quint16>& held, const InputEvent& event);
    void scheduleInFlightSelectionTriggerDispatch(const ShortcutRecord& shortcut, const SelectionGestureType& gesture,
                                                  const InputEvent& event);
    void commitInFlightSelectionTrigger(const std::optional<QUuid>& expectedID, const QString& reason);
    void clearInFlightSelectionTrigger(const QString& reason, bool log);
    void resetInFlightSelectionState();
    void cancelInFlightOnNonModifierKeyDown(const InputEvent& event);

    Dependencies m_dependencies;
    // Weak handle for work items: they do nothing once the monitor is gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);

    std::optional<QPointF> m_mouseDownPoint;
    bool m_isDragging = false;
    bool m_isGestureInProgress = false;
    std::unique_ptr<SandboxGestureClassifier> m_gestureClassifier;
    std::optional<InputMonitor::Token> m_mouseDownMonitor;
    std::optional<InputMonitor::Token> m_mouseUpMonitor;
    std::optional<InputMonitor::Token> m_mouseDraggedMonitor;
    std::optional<InputMonitor::Token> m_flagsChangedMonitor;
    std::optional<InputMonitor::Token> m_keyDownMonitor;
    InputMonitor* m_installedOn = nullptr;
    bool m_isPaused = false;
    std::optional<PendingGestureResolution> m_pendingGestureResolution;
    std::optional<PendingOCRSelectionTrigger> m_pendingOCRSelectionTrigger;
    std::optional<PendingGestureShortcutTapSequence> m_pendingGestureShortcutTapSequence;
    std::optional<Scheduler::Handle> m_pendingGestureResolutionWorkItem;
    std::optional<Scheduler::Handle> m_pendingInFlightSelectionTriggerDispatchWorkItem;
    std::optional<Scheduler::Handle> m_shortcutTapSequenceWorkItem;
    QList<quint16> m_activeModifierKeyCodes;
    quint64 m_activeModifierFlags = 0;
    std::optional<TriggerModifierSnapshot> m_gestureStartModifierSnapshot;
    std::optional<GestureModifierSequenceObservation> m_activeGestureModifierSequence;
    QList<TriggerModifierSnapshot> m_completedGestureModifierTapSnapshots;
    bool m_gestureModifierTapTrackingSuppressed = false;
    QSet<QString> m_claimedInFlightSelectionShortcutKeys;
    std::optional<ClaimedInFlightSelectionShortcut> m_claimedInFlightSelectionShortcut;
    std::optional<PendingInFlightSelectionTriggerDispatch> m_pendingInFlightSelectionTriggerDispatch;
    bool m_didDispatchInFlightSelectionTrigger = false;
    bool m_didCancelInFlightSelectionTriggerForChord = false;
    std::optional<RunningApplication> m_gestureVisualOverlayApplication;
    quint32 m_lastPressServerTime = 0;
    // The frontmost application, asked once per handled event (a window-list walk on X11).
    mutable int m_eventScopes = 0;
    mutable std::optional<std::optional<RunningApplication>> m_frontmostDuringEvent;
    friend struct EventMonitorEventScope;
};
