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

    void setWindows(const QList<WindowInfo>& windows) { m_windows = windows; }
    void addWindow(const WindowInfo& window) { m_windows.prepend(window); }  // in front
    QList<WindowInfo> windows() const { return m_windows; }
    // The window list cannot be read (every list call answers absent).
    void setUnavailable(bool unavailable) { m_unavailable = unavailable; }
    // Without a frame set, the first normal-level window of the list is the frontmost one.
    void setFrontmostWindowFrame(std::optional<QRectF> frame)
    {
        m_frontmostFrame = frame;
        m_frontmostSet = true;
    }
    void setScreens(const QList<ScreenInfo>& screens) { m_screens = screens; }
    int listRequests() const { return m_listRequests; }

    static ScreenInfo makeScreen(const QRectF& displayBounds, const QRectF& primaryDisplayBounds, const QString& name);

private:
    QList<WindowInfo> m_windows;
    QList<ScreenInfo> m_screens;
    std::optional<QRectF> m_frontmostFrame;
    bool m_frontmostSet = false;
    bool m_unavailable = false;
    int m_listRequests = 0;
};
