#pragma once

#include "ui/Appearance.h"

#include <QColor>
#include <QPointF>
#include <QString>

enum class PreferencesGlassButtonProminence { primary, secondary, secondaryIcon, subtle, destructive, successStatus };

// The resolved colours and shadow of a glass-style button for one prominence, appearance and
// highlight state.
struct PreferencesGlassButtonChrome {
    QColor backgroundColor;
    QColor borderColor;
    QColor titleColor;
    QColor shadowColor;
    float shadowOpacity = 0;
    QPointF shadowOffset{0, 1};  // layer offset: positive height lies above on a flipped-up layer
    double shadowRadius = 3;

    static PreferencesGlassButtonChrome resolve(PreferencesGlassButtonProminence prominence,
                                                const Appearance& appearance, bool highlighted);
};
