#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

// The fuzz input as a file the readers can open by URL, kept in memory (memfd).
class FuzzFile {
public:
    FuzzFile(const uint8_t* data, size_t size)
    {
        m_fd = memfd_create("fuzz-input", MFD_CLOEXEC);
        size_t done = 0;
        while (m_fd >= 0 && done < size) {
            const ssize_t n = ::write(m_fd, data + done, size - done);
            if (n <= 0) break;
            done += size_t(n);
        }
    }
    ~FuzzFile()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    QUrl url() const { return QUrl::fromLocalFile(QStringLiteral("/proc/self/fd/%1").arg(m_fd)); }

private:
    int m_fd = -1;
};
