#pragma once

#include "platform/WindowServer.h"

// The window list from the X server: every top-level child of the root (so override-redirect
// overlays of screen tools are there too), with process, identity, frame, level and opacity.
class X11WindowServer : public WindowServer {
public:
    std::optional<QList<WindowInfo>> onScreenWindows() override;
    std::optional<WindowInfo> windowAtPoint(const QPointF& displayPoint) override;
    std::optional<QRectF> frontmostWindowFrame() override;
    QList<ScreenInfo> screens() override;
};
