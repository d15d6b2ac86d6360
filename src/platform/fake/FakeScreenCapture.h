#pragma once

#include "platform/ScreenCapture.h"

// Answers a test-provided desktop picture cut to the requested rectangle, and records requests.
class FakeScreenCapture : public ScreenCapture {
public:
    struct Request {
        QRectF rect;
        bool excludingOwnWindows = false;
    };

    bool hasPermission() override { return m_permission; }
    std::optional<QImage> capture(const QRectF& displayRect, bool excludingOwnWindows) override
    {
        m_requests.append({displayRect, excludingOwnWindows});
        if (!m_permission || m_desktop.isNull()) return std::nullopt;
        const QRect area = displayRect.toAlignedRect().intersected(m_desktop.rect());
        if (area.isEmpty()) return std::nullopt;
        return m_desktop.copy(area);
    }

    void setDesktopImage(const QImage& image) { m_desktop = image; }
    void setPermission(bool permission) { m_permission = permission; }
    QList<Request> requests() const { return m_requests; }

private:
    QImage m_desktop;
    bool m_permission = true;
    QList<Request> m_requests;
};
