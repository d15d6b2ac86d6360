#pragma once

#include <QList>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

#include "input/model/SelectionGestureType.h"
#include "settings/ShortcutRecord.h"

// The trace of the input event monitor (mouse, modifier and key events, in-flight selection
// triggers) and of the hot-key backend. Values are formatted only while a session is active.
class InputDiagnostics {
public:
    // The signature our hot keys carry ('QvKr'); X11 grabs have no system signature, so the
    // backend reports this constant with its own 32-bit ids.
    static constexpr quint32 hotkeySignature = 1366707058;

    // A quick trigger as the event monitor describes it.
    struct QuickTriggerDescription {
        QString identifier;
        QString name;
        bool timingAfter = false;
        std::optional<ShortcutRecord> shortcut;
        QStringList gestures;  // "swipeLeft", "swipeRight", "doubleTap"
        QString targetName;    // "Quivyx", "Built-in" (localized) or "QuivyxX"
    };

    // "[0x37,0x3A]"; "[]" when empty.
    static QString describeKeyCodes(const QList<quint16>& keyCodes);
    static QString describeModifierSnapshot(quint64 flags, const QList<quint16>& keyCodes);
    // "none", or display text + "{flags=…,modifierKeyCodes=[…],keyCode=0x…,tapCount=N}".
    static QString describeShortcut(const std::optional<ShortcutRecord>& shortcut);
    static QString describeQuickTrigger(const QuickTriggerDescription& trigger);
    // The compatibility delay in seconds: the setting clamped to 0.04…0.2, 0.08 when not positive.
    static double compatibilityDelay(double setting);

    // Mouse press.
    static void mouseDown(int clickCount, quint64 modifierFlags, bool hasPendingGesture);
    static void mouseDownIgnoredByDelegateFilter();
    static void visualOverlayMouseDown(const QPointF& point, const std::optional<QString>& overlayBundle,
                                       const std::optional<QString>& overlayApp,
                                       const std::optional<QString>& frontmostBundle);
    static void outsideFrontmostAppWindowCleared(const std::optional<QString>& routedBundle);
    // Mouse release and routing.
    static void mouseUp(int clickCount, bool isDragging, quint64 modifierFlags);
    static void selectionTriggerIgnoredAfterChord();
    static void mouseUpSkippedAlreadyCommitted(const SelectionGestureType& gesture);
    // claimer: "immediateStandardToolbar", "immediateQuickTrigger", "editableDoubleTapCombinedPaste",
    // "quickPasteTriggerAction" or "inFlightGesture".
    static void selectionTriggerShortcutClaimed(const QString& claimer, const std::optional<ShortcutRecord>& shortcut,
                                                const SelectionGestureType& gesture);
    static void routingEngineIgnoredGesture(const std::optional<QString>& bundle, const QString& reason);
    // Modifier changes and in-flight triggers.
    static void flagsChanged(quint16 keyCode, quint64 activeModifierFlags,
                             const QList<quint16>& activeModifierKeyCodes);
    static void inFlightWaitingForCompatibleCombination(const std::optional<ShortcutRecord>& shortcut,
                                                        const SelectionGestureType& gesture, double delaySeconds);
    static void inFlightSingleModifierCommitted(const std::optional<ShortcutRecord>& shortcut,
                                                const SelectionGestureType& gesture);
    static void inFlightQuickTriggerCommitted(const QuickTriggerDescription& trigger,
                                              const std::optional<ShortcutRecord>& shortcut,
                                              const SelectionGestureType& gesture);
    static void inFlightCancelledByKeyDown(quint16 keyCode);
    // Key presses.
    static void keyDown(quint16 keyCode, quint64 modifierFlags, const QList<quint16>& activeKeyCodes);
    static void injectedKeyDownIgnored(quint16 keyCode);
    static void quickPasteKeyDownMatched();
    static void quickTriggerKeyDownMatched(const QuickTriggerDescription& trigger);
    static void enhancedTriggerKeyDownMatched(const std::optional<ShortcutRecord>& shortcut);
    // Hot keys.
    static void hotkeyEventReceived(quint32 id, quint32 signature, int registeredCount);
    static void hotkeyBypassed(const std::optional<QString>& bundle, const QList<quint16>& heldKeyCodes);
    static void hotkeyDispatching(const QString& identifier, quint32 id, const std::optional<QString>& bundle,
                                  const QList<quint16>& heldKeyCodes);
    static void hotkeyWithoutHandler(quint32 id, const QList<QPair<QString, quint32>>& registeredHotkeys);

    static QString mouseDownMessage(int clickCount, quint64 modifierFlags, bool hasPendingGesture);
    static QString visualOverlayMouseDownMessage(const QPointF& point, const std::optional<QString>& overlayBundle,
                                                 const std::optional<QString>& overlayApp,
                                                 const std::optional<QString>& frontmostBundle);
    static QString flagsChangedMessage(quint16 keyCode, quint64 activeModifierFlags,
                                       const QList<quint16>& activeModifierKeyCodes);
    static QString inFlightWaitingMessage(const std::optional<ShortcutRecord>& shortcut,
                                          const SelectionGestureType& gesture, double delaySeconds);
    static QString keyDownMessage(quint16 keyCode, quint64 modifierFlags, const QList<quint16>& activeKeyCodes);
    static QString hotkeyBypassedMessage(const std::optional<QString>& bundle, const QList<quint16>& heldKeyCodes);
    static QString hotkeyDispatchingMessage(const QString& identifier, quint32 id, const std::optional<QString>& bundle,
                                            const QList<quint16>& heldKeyCodes);
    static QString hotkeyWithoutHandlerMessage(quint32 id, const QList<QPair<QString, quint32>>& registeredHotkeys);
};
