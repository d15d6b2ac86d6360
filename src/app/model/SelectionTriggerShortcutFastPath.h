#pragma once

#include "input/model/SelectionGestureType.h"
#include "settings/ShortcutRecord.h"

// An armed selection-trigger shortcut fast path: a shortcut pressed during a selection gesture
// lets the next route settle faster. It lives for 2 s.
struct SelectionTriggerShortcutFastPath {
    static constexpr double lifetime = 2.0;
    static constexpr double settleDelay = 0.025;

    double armedAt = 0;  // wall-clock seconds
    ShortcutRecord shortcut;
    SelectionGestureType gesture;
    // The standard route may go on although the application's configuration rejects the gesture.
    bool allowsDisabledGestureStandardToolbarRoute = false;

    // Consumed when now is not later than armedAt + lifetime.
    bool isExpired(double now) const { return now > armedAt + lifetime; }
};
