#pragma once

#include <QPointF>
#include <QString>

#include <optional>

#include "input/model/SelectionContext.h"
#include "input/model/SelectionGestureType.h"
#include "input/model/TextContent.h"

// The pure decisions of the standard toolbar route.
namespace StandardRouteRules {

// A drag large and diagonal enough to be a window or canvas gesture rather than a text selection:
// both extents at least 200 points, and either wider than 400 or taller than 15 with a width to
// height ratio strictly between 0.2 and 5. Clicks never are.
bool isLargeDiagonalDrag(const SelectionGestureType& gesture);

// Trimmed text that begins with "/" or "~/" and holds no line break.
bool looksLikeAbsoluteFilePath(const QString& text);

// How far the pointer may lie above or below a shown selection before the same text again counts
// as a repeat: 50 points per line plus 80.
double duplicateSelectionThreshold(const QString& text);

struct DuplicateSelection {
    double verticalDistance = 0;
    double threshold = 0;
};
// The same text from the same application selected again far from where it was shown: the
// distance and threshold when the new selection is such a repeat, none otherwise.
std::optional<DuplicateSelection> duplicateSelection(const std::optional<SelectionContext>& lastShown,
                                                     const std::optional<TextContent>& finalContent,
                                                     const std::optional<QString>& fetchedBundle, QPointF mouseUp);

// No selected files, remote resources, local paths or file links: only then may a path-like text be
// refused.
bool namesNoFile(const TextContent& content);

}  // namespace StandardRouteRules
