#include "access/PrivateTemporaryFileWriter.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PrivateTemporaryFileWriter::PrivateTemporaryFileWriter(QString folderPath, QByteArray tempPath, int fd,
                                                       qint64 maximumBytes)
    : m_folderPath(std::move(folderPath)), m_tempPath(std::move(tempPath)), m_fd(fd), m_maximumBytes(maximumBytes)
{}

std::unique_ptr<PrivateTemporaryFileWriter> PrivateTemporaryFileWriter::create(const QString& folderPath,
                                                                               qint64 maximumBytes)
{
    QByteArray temp = QFile::encodeName(folderPath + QStringLiteral("/.download-XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // O_CREAT | O_EXCL: never an existing file or link
    if (fd < 0) return nullptr;
    ::fchmod(fd, 0600);
    return std::unique_ptr<PrivateTemporaryFileWriter>(
        new PrivateTemporaryFileWriter(folderPath, temp, fd, maximumBytes));
}

PrivateTemporaryFileWriter::~PrivateTemporaryFileWriter()
{
    discard();
}

void PrivateTemporaryFileWriter::discard()
{
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
    if (!m_discarded) ::unlink(m_tempPath.constData());
    m_discarded = true;
}

bool PrivateTemporaryFileWriter::append(const QByteArray& bytes)
{
    if (m_fd < 0 || m_failed || m_limitExceeded) return false;
    if (m_size + bytes.size() > m_maximumBytes) {
        m_limitExceeded = true;
        return false;
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_failed = true;
            return false;
        }
        written += n;
    }
    m_size += written;
    return true;
}

bool PrivateTemporaryFileWriter::isSingleComponent(const QString& fileName)
{
    return !fileName.isEmpty() && fileName != QLatin1String(".") && fileName != QLatin1String("..") &&
           !fileName.contains(QLatin1Char('/')) && !fileName.contains(QChar(0));
}

std::optional<QUrl> PrivateTemporaryFileWriter::commit(const QString& fileName)
{
    if (m_fd < 0 || m_failed || m_limitExceeded || !isSingleComponent(fileName)) return std::nullopt;
    const bool closed = ::fsync(m_fd) == 0 && ::close(m_fd) == 0;
    m_fd = -1;
    if (!closed) return std::nullopt;
    const QString path = m_folderPath + QLatin1Char('/') + fileName;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return std::nullopt;
        return QUrl::fromLocalFile(QDir::cleanPath(path));  // the earlier download stays as it is
    }
    // A hard link never replaces anything: it fails when the name was taken meanwhile.
    if (::link(m_tempPath.constData(), native.constData()) != 0) {
        if (errno == EEXIST && ::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
            return QUrl::fromLocalFile(QDir::cleanPath(path));
        return std::nullopt;
    }
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}
