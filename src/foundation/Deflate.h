#pragma once

#include <QByteArray>

// Raw deflate streams (no zlib or gzip header), as stored in ZIP entries.
namespace Deflate {
QByteArray compressRaw(const QByteArray& data, int level = 6);

struct Inflated {
    QByteArray data;  // the bytes produced, never more than the declared size
    bool ok = false;  // the stream was complete and produced exactly expectedSize bytes
};
// Inflates into a buffer of expectedSize bytes. A stream that would produce more, ends early or
// is damaged gives ok = false with what was produced so far (at most expectedSize bytes).
// expectedSize < 0: no declared size; output is still capped at maxUndeclaredSize.
Inflated inflateRaw(const QByteArray& compressed, qint64 expectedSize);
constexpr qint64 maxUndeclaredSize = qint64(1) << 30;
}  // namespace Deflate
