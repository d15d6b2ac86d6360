#include "platform/fake/FakeWindowServer.h"

FakeWindowServer::FakeWindowServer() {
    const QRectF main(0, 0, 1920, 1080);
    screens_ = {makeScreen(main, main, QStringLiteral("FAKE-1"))};
}

ScreenInfo FakeWindowServer::makeScreen(const QRectF& d, const QRectF& primary, const QString& name) {
    ScreenInfo screen;
    screen.name = name;
    screen.identifier = name;
    screen.screenNumber = quint32(qHash(name) & 0x7fffffff) | 1u;
    screen.displayBounds = d;
    screen.frame = QRectF(d.x(), primary.height() - (d.y() + d.height()), d.width(), d.height());
    screen.visibleFrame = screen.frame.adjusted(0, 0, 0, -25);
    return screen;
}

std::optional<QList<WindowInfo>> FakeWindowServer::onScreenWindows() {
    ++listRequests_;
    if (unavailable_) return std::nullopt;
    return windows_;
}

std::optional<WindowInfo> FakeWindowServer::windowAtPoint(const QPointF& point) {
    ++listRequests_;
    if (unavailable_) return std::nullopt;
    for (const auto& window : windows_)
        if (window.bounds.contains(point)) return window;
    return std::nullopt;
}

std::optional<QRectF> FakeWindowServer::frontmostWindowFrame() {
    if (frontmostSet_) return frontmostFrame_;
    for (const auto& window : windows_)
        if (window.layer == WindowLevel::normal) return window.bounds;
    return std::nullopt;
}

QList<ScreenInfo> FakeWindowServer::screens() { return screens_; }
