#pragma once

#include <QPointF>
#include <QString>

#include <optional>

#include "input/model/FetchResult.h"
#include "input/model/SelectionGestureType.h"

// One selection as it was shown, kept for comparing the next one with it.
struct SelectionContext {
    SelectionGestureType gesture;
    FetchResult fetchResult;
    std::optional<QString> sourceAppBundleID;
    std::optional<QPointF> screenPosition;

    bool operator==(const SelectionContext& other) const
    {
        const bool samePosition = screenPosition.has_value() == other.screenPosition.has_value() &&
                                  (!screenPosition || (screenPosition->x() == other.screenPosition->x() &&
                                                       screenPosition->y() == other.screenPosition->y()));
        return gesture == other.gesture && fetchResult == other.fetchResult &&
               sourceAppBundleID == other.sourceAppBundleID && samePosition;
    }
};
