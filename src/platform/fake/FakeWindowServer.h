#pragma once

#include "platform/WindowServer.h"

// A window list and screens set by the test. Windows are front to back; the default desktop is
// one 1920 x 1080 screen with a 25-point panel at the top.
class FakeWindowServer : public WindowServer {
public:
    FakeWindowServer();

    std::optional<QList<WindowInfo>> onScreenWindows() override;
    std::optional<WindowInfo> windowAtPoint(const QPointF& displayPoint) override;
    std::optional<QRectF> frontmostWindowFrame() override;
    QList<ScreenInfo> screens() override;

    void setWindows(const QList<WindowInfo>& windows) { windows_ = windows; }
    void addWindow(const WindowInfo& window) { windows_.prepend(window); }  // in front
    QList<WindowInfo> windows() const { return windows_; }
    // The window list cannot be read (every list call answers absent).
    void setUnavailable(bool unavailable) { unavailable_ = unavailable; }
    // Without a frame set, the first normal-level window of the list is the frontmost one.
    void setFrontmostWindowFrame(std::optional<QRectF> frame) { frontmostFrame_ = frame; frontmostSet_ = true; }
    void setScreens(const QList<ScreenInfo>& screens) { screens_ = screens; }
    int listRequests() const { return listRequests_; }

    static ScreenInfo makeScreen(const QRectF& displayBounds, const QRectF& primaryDisplayBounds, const QString& name);

private:
    QList<WindowInfo> windows_;
    QList<ScreenInfo> screens_;
    std::optional<QRectF> frontmostFrame_;
    bool frontmostSet_ = false;
    bool unavailable_ = false;
    int listRequests_ = 0;
};
