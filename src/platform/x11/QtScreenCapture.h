#pragma once

#include "platform/ScreenCapture.h"

// Grabs the screen through QScreen::grabWindow of the root window. Our own windows can be left
// out by hiding them for the grab; without a compositor the area under them shows whatever
// the windows below have repainted by then, so callers that hide windows of their own first
// pause before capturing.
class QtScreenCapture : public ScreenCapture {
public:
    std::optional<QImage> capture(const QRectF& displayRect, bool excludingOwnWindows) override;
};
