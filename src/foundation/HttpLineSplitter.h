#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// Splits a streamed body into lines on bytes: a line ends at LF, CR or CR LF, and the pair, a
// line or a UTF-8 character may straddle chunks. Lines are handed on without their terminator.
class HttpLineSplitter {
public:
    using LineHandler = std::function<void(QByteArrayView line)>;

    // A line longer than this fails the stream with HttpError::tooLarge; negative: no bound.
    explicit HttpLineSplitter(qsizetype maximumLineBytes = -1) : m_maximumLineBytes(maximumLineBytes) {}

    void feed(QByteArrayView chunk, const LineHandler& line);
    // The unterminated last line, if any.
    void finish(const LineHandler& line);

private:
    void checkBound(qsizetype length) const;

    QByteArray m_pending;
    bool m_afterCarriageReturn = false;
    qsizetype m_maximumLineBytes;
};
