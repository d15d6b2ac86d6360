#include "ai/model/AIResponseBubbleDisplayTextLayout.h"

#include <cmath>

namespace {
quint64 bubbleStyleTenths(double value)
{
    return quint64(qint64(std::llround(value * 10)));
}
quint64 bubbleStyleMix(quint64 seed, quint64 value)
{
    // 64-bit FNV-style mixing: stable across runs, unlike QHash's seeded hashes.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
}  // namespace

quint64 AIResponseBubbleDisplayTextStyle::signature() const
{
    quint64 h = 1469598103934665603ULL;
    for (QChar c : fontName) h = bubbleStyleMix(h, c.unicode());
    h = bubbleStyleMix(h, bubbleStyleTenths(fontSize));
    h = bubbleStyleMix(h, bubbleStyleTenths(lineSpacing));
    h = bubbleStyleMix(h, bubbleStyleTenths(contentInsets.top));
    h = bubbleStyleMix(h, bubbleStyleTenths(contentInsets.left));
    h = bubbleStyleMix(h, bubbleStyleTenths(contentInsets.bottom));
    h = bubbleStyleMix(h, bubbleStyleTenths(contentInsets.right));
    h = bubbleStyleMix(h, textColor.isValid() ? quint64(textColor.rgba64()) : quint64(0));
    return h;
}
