#pragma once

#include "foundation/Time.h"
#include "input/model/SelectionGestureType.h"
#include "settings/ShortcutRecord.h"

#include <QPointF>
#include <QString>

#include <optional>

// An armed selection-trigger shortcut fast path: a shortcut pressed during a selection gesture
// lets the next route settle faster. It lives for 2 s.
struct SelectionTriggerShortcutFastPath {
    static constexpr Duration lifetime = std::chrono::seconds(2);
    static constexpr double settleDelay = 0.025;

    Instant armedAt;  // Scheduler uptime
    ShortcutRecord shortcut;
    SelectionGestureType gesture;
    // The standard route may go on although the application's configuration rejects the gesture.
    bool allowsDisabledGestureStandardToolbarRoute = false;

    // Consumed when now is not later than armedAt + lifetime.
    bool isExpired(Instant now) const { return now > armedAt + lifetime; }
};

// A resolved selection gesture kept for a moment, so a shortcut pressed right after it acts on
// that selection although the shortcut carries no gesture of its own.
struct ShortcutSelectionGestureCapture {
    static constexpr Duration lifetime = std::chrono::milliseconds(1200);

    SelectionGestureType gesture;
    Instant capturedAt;  // Scheduler uptime
    std::optional<QString> sourceBundleID;
    QPointF screenPosition;  // the click's location or the drag's end point

    bool isFresh(Instant now) const { return now - capturedAt <= lifetime; }
};
