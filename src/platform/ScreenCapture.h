#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QtGlobal>

#include <optional>

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    virtual bool hasPermission() { return true; }
    // A rectangle of the screen in display coordinates, at the display's pixel density.
    // `excludingOwnWindows` leaves out our own windows (they are hidden for the grab).
    virtual std::optional<QImage> capture(const QRectF& displayRect, bool excludingOwnWindows) = 0;
};
