#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// Writes a file into a private folder piece by piece, never past a byte limit, and gives it its
// name only when complete: until then it is a hidden temporary file that the writer removes when
// it is dropped. The name is one path component inside the folder; links are never followed.
class PrivateTemporaryFileWriter {
public:
    // None when the folder does not take a new file.
    static std::unique_ptr<PrivateTemporaryFileWriter> create(const QString& folderPath, qint64 maximumBytes);
    ~PrivateTemporaryFileWriter();
    PrivateTemporaryFileWriter(const PrivateTemporaryFileWriter&) = delete;
    PrivateTemporaryFileWriter& operator=(const PrivateTemporaryFileWriter&) = delete;

    // False when the bytes would pass the limit (none of them is written) or the write failed.
    bool append(const QByteArray& bytes);
    qint64 size() const { return m_size; }
    bool limitExceeded() const { return m_limitExceeded; }

    // Gives the file its name. A regular file already there stays untouched and is the answer;
    // a name that is not a single component ("", ".", "..", with "/") gives none.
    std::optional<QUrl> commit(const QString& fileName);

    // Closes and removes the temporary file now (dropping the writer does the same).
    void discard();

    static bool isSingleComponent(const QString& fileName);

private:
    PrivateTemporaryFileWriter(QString folderPath, QByteArray tempPath, int fd, qint64 maximumBytes);
    QString m_folderPath;
    QByteArray m_tempPath;
    int m_fd = -1;
    qint64 m_maximumBytes = 0;
    qint64 m_size = 0;
    bool m_limitExceeded = false;
    bool m_failed = false;
    bool m_discarded = false;
};
