#include "platform/fake/FakeWindowServer.h"

FakeWindowServer::FakeWindowServer()
{
    const QRectF main(0, 0, 1920, 1080);
    m_screens = {makeScreen(main, main, QStringLiteral("FAKE-1"))};
}

ScreenInfo FakeWindowServer::makeScreen(const QRectF& d, const QRectF& primary, const QString& name)
{
    ScreenInfo screen;
    screen.name = name;
    screen.identifier = name;
    screen.screenNumber = quint32(qHash(name) & 0x7fffffff) | 1u;
    screen.displayBounds = d;
    screen.frame = QRectF(d.x(), primary.height() - (d.y() + d.height()), d.width(), d.height());
    screen.visibleFrame = screen.frame.adjusted(0, 0, 0, -25);
    return screen;
}

std::optional<QList<WindowInfo>> FakeWindowServer::onScreenWindows()
{
    ++m_listRequests;
    if (m_unavailable) return std::nullopt;
    return m_windows;
}

std::optional<WindowInfo> FakeWindowServer::windowAtPoint(const QPointF& point)
{
    ++m_listRequests;
    if (m_unavailable) return std::nullopt;
    for (const auto& window : m_windows)
        if (window.bounds.contains(point)) return window;
    return std::nullopt;
}

std::optional<QRectF> FakeWindowServer::frontmostWindowFrame()
{
    if (m_frontmostSet) return m_frontmostFrame;
    for (const auto& window : m_windows)
        if (window.layer == WindowLevel::normal) return window.bounds;
    return std::nullopt;
}

QList<ScreenInfo> FakeWindowServer::screens()
{
    return m_screens;
}
