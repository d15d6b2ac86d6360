#pragma once

// Insets of a view's content, in points: top, left, bottom, right.
struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};
