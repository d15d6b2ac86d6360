#pragma once

#include <QString>

#include "app/model/SelectionTriggerShortcutFastPath.h"
#include "input/model/SelectionGestureType.h"

// The core module's events as the application records them, and the trace of the
// selection-trigger shortcut fast path.
class CoreEventDiagnostics {
public:
    // The application's sink for the core module's diagnostic bridge: each code becomes
    // "CORE event=" + code, recorded for the program itself.
    static void appDiagnosticSink(const QString& code);
    // Registers appDiagnosticSink with the core bridge (at launch, before the platform bridge is set).
    static void installAppDiagnosticSink();

    static void fastPathArmed(const SelectionTriggerShortcutFastPath& fastPath);
    // reason: "new selection gesture began" or "in-flight modifier press became a key combination".
    static void fastPathCleared(const QString& reason);
    // route: "standardToolbar" or "quickTrigger"; gesture: the one the route handles.
    static void fastPathConsumed(const QString& route, const SelectionTriggerShortcutFastPath& fastPath,
                                 const SelectionGestureType& gesture);
    // now: the scheduler's uptime at the consuming call.
    static void fastPathExpired(const QString& route, const SelectionTriggerShortcutFastPath& fastPath, Instant now,
                                const SelectionGestureType& gesture);

    static QString coreEventMessage(const QString& code);
    static QString fastPathArmedMessage(const SelectionTriggerShortcutFastPath& fastPath);
    static QString fastPathClearedMessage(const QString& reason);
    static QString fastPathConsumedMessage(const QString& route, const SelectionTriggerShortcutFastPath& fastPath,
                                           const SelectionGestureType& gesture);
    static QString fastPathExpiredMessage(const QString& route, const SelectionTriggerShortcutFastPath& fastPath,
                                          Instant now, const SelectionGestureType& gesture);
};
