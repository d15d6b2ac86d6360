#pragma once

#include <QString>

// Where a press lies in the active application's window.
enum class ScreenRegion {
    titleBar,
    leftSidebar,
    rightSidebar,
    statusBar,
    contentArea,
    windowEdge,
    outsideFrontmostAppWindow,
    unknown,
};

QString toString(ScreenRegion region);
