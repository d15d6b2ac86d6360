#pragma once

#include "access/ClipboardTriggerContent.h"
#include "appconfig/TriggerShortcutResolutions.h"
#include "foundation/Scheduler.h"
#include "platform/InputMonitor.h"
#include "platform/Workspace.h"
#include "settings/ShortcutRecord.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Pasteboard;

// The copy trigger: follows the pasteboard's change notifications and hands what the user copied with
// Ctrl+C (without the accessibility permission: any change) to the application shell, at once or
// after the application's confirmation shortcut. Main thread only; all timing on the Scheduler.
class ClipboardMonitor {
public:
    struct Environment {
        Pasteboard* pasteboard = nullptr;
        InputMonitor* input = nullptr;
        std::function<std::optional<RunningApplication>()> frontmostApplication;
        std::function<bool()> isAccessibilityTrusted;
        std::function<ClipboardTriggerResolution(const std::optional<QString>&)> clipboardTriggerResolution;
        std::function<TriggerBypassShortcutResolution(const std::optional<QString>&)> triggerBypassShortcutResolution;
        std::function<BasicPanelTriggerShortcutResolution(const std::optional<QString>&, bool trusted)>
            basicPanelTriggerResolution;
        static Environment standard();
    };

    enum class PendingTriggerStep { none, releaseObserved, fire, awaitFullRelease, fireAfterFullRelease };

    struct PendingClipboardTrigger {
        ClipboardTriggerContent triggerContent;
        std::optional<QString> sourceBundleID;
        ShortcutRecord requiredShortcut;
        Instant armedAt;  // Scheduler uptime
        bool hasObservedReleaseSinceArming = false;
        bool isAwaitingModifierOnlyReleaseConfirmation = false;
        int matchedSequentialModifierTapCount = 0;
        std::optional<quint16> activeSequentialModifierKeyCode;
        std::optional<Instant> lastSequentialModifierTransitionAt;
    };

    // Creates the monitor and installs the combined suppression of both pasteboard watchers.
    static ClipboardMonitor& shared();
    explicit ClipboardMonitor(Environment environment);
    ~ClipboardMonitor();

    std::function<void(const ClipboardTriggerContent&, const std::optional<QString>&)> onClipboardTriggerReady;

    const double fallbackPollingInterval = 0.2;
    const QList<double> keyboardCopyCheckRetryOffsets{0, 0.025, 0.07, 0.14, 0.32, 0.65, 1.1};
    const QList<double> selectionGestureMouseUpCopyCheckRetryOffsets{0, 0.02, 0.05, 0.09, 0.14, 0.2};
    const double standardExplicitKeyboardCopyGraceWindow = 0.5;
    const double selectionGestureKeyboardCopyGraceWindow = 2.0;
    const double customBasicPanelCopyGraceWindow = 0.75;
    const double pendingTriggerTimeout = 5.0;
    const double sequentialModifierTapTimeout = 0.45;

    void start();
    void stop();
    void accessibilityDidChange();
    void handleSelectionMouseUp();
    void cancelPendingTrigger();
    bool isRunning() const { return m_isRunning; }

    // Suppression of the system's own writes.
    void setSuppressed(bool suppressed) { m_isSuppressed = suppressed; }
    bool isSuppressed() const { return m_isSuppressed; }
    void beginTimedSuppression(const QString& reason, bool resync, double duration);
    bool hasTimedSuppression(const QString& reason) const;
    void beginScopedSuppression(const QString& reason) { m_scopedSuppressionReasons.append(reason); }
    void endScopedSuppression(bool resync);
    bool isScopedSuppressed() const { return !m_scopedSuppressionReasons.isEmpty() || !m_timed.isEmpty(); }
    qint64 lastChangeCount() const { return m_lastChangeCount; }

    static quint32 carbonHotKeyModifiers(quint64 flags);

    // The pieces the timer and the event monitors run.
    void pollTick();
    void checkPasteboard();
    void evaluatePendingTrigger();
    void handleKeyDown(const InputEvent& event);
    void handleFlagsChanged(const InputEvent& event);
    const std::optional<PendingClipboardTrigger>& pendingClipboardTrigger() const { return m_pending; }

private:
    struct Snapshot {
        quint64 flags = 0;
        QList<quint16> held;
    };
    void startPendingTriggerPoll();
    void installEventMonitors();
    void removeEventMonitors();
    bool hasFlagsMonitor() const { return m_flagsChangedMonitor.has_value(); }
    bool hasKeyDownMonitor() const { return m_keyDownMonitor.has_value(); }
    void scheduleCopyChecks(const QList<double>& offsets, bool cancelEarlier);
    void cancelCopyChecks();
    void endTimedSuppression(quint64 identifier, bool resync);
    quint64 currentModifierFlags() const;
    Snapshot heldKeySnapshot(const QList<quint16>& probe) const;
    Snapshot eventKeySnapshot(const InputEvent& event, const QList<quint16>& keyCodes) const;
    bool isBypassShortcutHeld(quint64 flags, const QList<quint16>& held);
    static QList<quint16> shortcutKeyCodes(const std::optional<ShortcutRecord>& shortcut);
    void armPendingTrigger(const ClipboardTriggerContent& content, const std::optional<QString>& bundle,
                           const ShortcutRecord& shortcut);
    void deliverTrigger(const ClipboardTriggerContent& content, const std::optional<QString>& bundle);
    void rejectPendingTrigger();
    bool applyPendingStep(PendingTriggerStep step, PendingClipboardTrigger working);
    PendingTriggerStep modifierOnlyStep(const PendingClipboardTrigger& p, quint64 flags, const QList<quint16>& held,
                                        bool releaseObserved) const;
    bool handleCapsLockTrigger(const InputEvent& event);
    void cancelOnModifierConflict(const InputEvent& event, quint64 flags, const QList<quint16>& held);
    void advanceModifierOnlyTrigger(const InputEvent& event, quint64 flags, const QList<quint16>& held);
    std::optional<QString> frontmostBundleID() const;
    Instant now() const;  // Scheduler uptime

    Environment m_environment;
    Scheduler::Handle m_timer = 0;  // the poll while a trigger is pending
    quint64 m_pasteboardObserver = 0;
    std::optional<InputMonitor::Token> m_flagsChangedMonitor;
    std::optional<InputMonitor::Token> m_keyDownMonitor;
    QList<Scheduler::Handle> m_keyboardCopyCheckWorkItems;
    std::optional<Scheduler::Handle> m_pendingDispatchWorkItem;
    std::optional<Instant> m_lastObservedKeyboardCopyAt;
    double m_activeExplicitKeyboardCopyGraceWindow = 0.5;
    std::optional<Instant> m_customBasicPanelCopyArmedUntil;
    qint64 m_lastChangeCount = 0;
    bool m_isSuppressed = false;
    std::optional<PendingClipboardTrigger> m_pending;
    QList<quint16> m_activeModifierKeyCodes;
    quint64 m_activeModifierFlags = 0;
    QStringList m_scopedSuppressionReasons;
    struct TimedScopedSuppression {
        QString reason;
        Scheduler::Handle workItem = 0;
    };
    QHash<quint64, TimedScopedSuppression> m_timed;
    quint64 m_nextTimedIdentifier = 1;
    bool m_isRunning = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
