#include "foundation/Deflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace Deflate {

QByteArray compressRaw(const QByteArray& data, int level)
{
    if (quint64(data.size()) > std::numeric_limits<uInt>::max()) return {};
    z_stream zs{};
    if (deflateInit2(&zs, std::clamp(level, 0, 9), Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    QByteArray out;
    out.resize(qsizetype(deflateBound(&zs, uLong(data.size()))));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const qsizetype produced = qsizetype(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) return {};
    out.resize(produced);
    return out;
}

Inflated inflateRaw(const QByteArray& compressed, qint64 expectedSize)
{
    Inflated result;
    const qint64 cap = expectedSize < 0 ? maxUndeclaredSize : expectedSize;
    if (cap > maxUndeclaredSize || quint64(compressed.size()) > std::numeric_limits<uInt>::max()) return result;
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) return result;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    zs.avail_in = uInt(compressed.size());

    // Grow towards the declared size; one spare byte detects a stream that would produce more.
    QByteArray out;
    qint64 capacity = std::min<qint64>(cap + 1, std::max<qint64>(qint64(compressed.size()) * 4, 64 * 1024));
    int rc = Z_OK;
    for (;;) {
        out.resize(qsizetype(capacity));
        zs.next_out = reinterpret_cast<Bytef*>(out.data()) + zs.total_out;
        zs.avail_out = uInt(capacity - qint64(zs.total_out));
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) break;
        if (qint64(zs.total_out) > cap) break;
        if (zs.avail_out > 0) break;  // needs input that is not there: truncated stream
        if (capacity >= cap + 1) break;
        capacity = std::min<qint64>(cap + 1, capacity * 2);
    }
    const qint64 produced = std::min<qint64>(qint64(zs.total_out), cap);
    const bool overrun = qint64(zs.total_out) > cap;
    inflateEnd(&zs);
    out.resize(qsizetype(produced));
    result.data = out;
    result.ok = rc == Z_STREAM_END && !overrun && (expectedSize < 0 || produced == expectedSize);
    return result;
}

}  // namespace Deflate
