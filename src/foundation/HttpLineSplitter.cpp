#include "foundation/HttpLineSplitter.h"

#include "foundation/HttpClient.h"

#include <utility>

void HttpLineSplitter::checkBound(qsizetype length) const
{
    if (m_maximumLineBytes >= 0 && length > m_maximumLineBytes)
        throw HttpError(HttpError::tooLarge, QStringLiteral("A line of the response is too long."), length);
}

void HttpLineSplitter::feed(QByteArrayView chunk, const LineHandler& line)
{
    const char* at = chunk.data();
    const char* const end = at + chunk.size();
    if (m_afterCarriageReturn && at < end) {
        m_afterCarriageReturn = false;
        if (*at == '\n') ++at;
    }
    while (at < end) {
        const char* stop = at;
        while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
        if (stop == end) {
            checkBound(m_pending.size() + (end - at));
            m_pending.append(at, end - at);
            return;
        }
        if (m_pending.isEmpty()) {
            checkBound(stop - at);
            line(QByteArrayView(at, stop - at));
        } else {
            checkBound(m_pending.size() + (stop - at));
            m_pending.append(at, stop - at);
            line(m_pending);
            m_pending.clear();
        }
        at = stop + 1;
        if (*stop == '\r') {
            if (at == end)
                m_afterCarriageReturn = true;
            else if (*at == '\n')
                ++at;
        }
    }
}

void HttpLineSplitter::finish(const LineHandler& line)
{
    m_afterCarriageReturn = false;
    if (m_pending.isEmpty()) return;
    const QByteArray last = std::exchange(m_pending, QByteArray());
    line(last);
}
