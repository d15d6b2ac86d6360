#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe that tells whether anyone opened it for reading: a writer waits on it in a thread
// of its own, and its open only returns once a reader came. A label that takes `<img src=…>` as
// rich text opens the file it names (and would hang or fill memory on a pipe); plain text never does.
class FifoOpenProbe {
public:
    explicit FifoOpenProbe(const QString& path) : m_path(path.toLocal8Bit())
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (m_made) m_writer = std::thread([this] {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
            // Set before closing: a reader that read to the end of the pipe has waited for this close.
            if (fd >= 0 && !m_released) m_openedByOthers = true;
            if (fd >= 0) ::close(fd);
        });
    }
    ~FifoOpenProbe() { release(); }

    bool made() const { return m_made; }
    QString markup() const { return QStringLiteral("<img src=\"file://%1\">").arg(QString::fromLocal8Bit(m_path)); }

    // Whether someone other than the probe opened the pipe; the waiting writer is let go.
    bool wasOpened()
    {
        const bool opened = m_openedByOthers;
        release();
        return opened;
    }

private:
    void release()
    {
        if (!m_writer.joinable()) return;
        m_released = true;
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_writer.join();
        if (fd >= 0) ::close(fd);
    }

    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_openedByOthers{false};
    std::thread m_writer;
};
