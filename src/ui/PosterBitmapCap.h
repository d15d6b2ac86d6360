#pragma once

#include <QSize>
#include <QtGlobal>

// The largest bitmap any poster is rendered into: a side of 16,384 pixels or 128 MB of pixels.
// A prompt or answer of thousands of lines would otherwise ask for gigabytes.
namespace PosterBitmapCap {
inline constexpr int maximumPixelSide = 16384;
inline constexpr qint64 maximumBytes = 128LL * 1024 * 1024;

// False for an empty size too.
inline bool fits(QSize pixels)
{
    if (pixels.width() <= 0 || pixels.height() <= 0) return false;
    if (pixels.width() > maximumPixelSide || pixels.height() > maximumPixelSide) return false;
    return qint64(pixels.width()) * pixels.height() * 4 <= maximumBytes;
}
}  // namespace PosterBitmapCap
