#pragma once

#include "platform/ScreenCapture.h"

// Answers a test-provided desktop picture cut to the requested rectangle, and records requests.
class FakeScreenCapture : public ScreenCapture {
public:
    struct Request {
        QRectF rect;
        bool excludingOwnWindows = false;
    };

    bool hasPermission() override { return permission_; }
    std::optional<QImage> capture(const QRectF& displayRect, bool excludingOwnWindows) override {
        requests_.append({displayRect, excludingOwnWindows});
        if (!permission_ || desktop_.isNull()) return std::nullopt;
        const QRect area = displayRect.toAlignedRect().intersected(desktop_.rect());
        if (area.isEmpty()) return std::nullopt;
        return desktop_.copy(area);
    }

    void setDesktopImage(const QImage& image) { desktop_ = image; }
    void setPermission(bool permission) { permission_ = permission; }
    QList<Request> requests() const { return requests_; }

private:
    QImage desktop_;
    bool permission_ = true;
    QList<Request> requests_;
};
