#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>

#include "settings/ShortcutRecord.h"

class UserDefaults;

// A dragged screen region to recognize: what to capture and where results appear.
struct OCRSelectionTriggerActivation {
    QRectF captureRect;  // screen coordinates
    QPointF anchorPoint;
    bool operator==(const OCRSelectionTriggerActivation&) const = default;
};

// How a drag leads to text recognition: at once, once its shortcut is tapped, or not at all.
struct OCRSelectionTriggerRoute {
    enum class Kind { immediate, pending, inactive };

    Kind kind = Kind::inactive;
    std::optional<ShortcutRecord> shortcut;                   // immediate and pending
    std::optional<OCRSelectionTriggerActivation> activation;  // immediate and pending

    static OCRSelectionTriggerRoute immediate(ShortcutRecord shortcut, OCRSelectionTriggerActivation activation)
    {
        return {Kind::immediate, std::move(shortcut), activation};
    }
    static OCRSelectionTriggerRoute pending(ShortcutRecord shortcut, OCRSelectionTriggerActivation activation)
    {
        return {Kind::pending, std::move(shortcut), activation};
    }
    static OCRSelectionTriggerRoute inactive() { return {}; }
    bool operator==(const OCRSelectionTriggerRoute&) const = default;
};

// The capture rectangle of a drag from start to end: the spanned rectangle grown by 4 points on
// every side, rounded outward to whole points.
QRectF ocrSlideCaptureRect(const QPointF& start, const QPointF& end);
// Whether a drag spans enough to be a recognition region (8 points wide and 8 high).
bool isOCRSlideRegionLargeEnough(const QPointF& start, const QPointF& end);

// The system, text recognition and its slide trigger are all switched on (read at each call).
bool isOCRSlideSelectionTriggerActive(const UserDefaults& defaults);
// The same on the shared settings suite.
bool isOCRSlideSelectionTriggerActive();
