#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>

namespace QuivyxCore {

// Failures of the ZIP readers; the descriptions are fixed English texts, never localized.
// The application's reader (plugins/format) shares this type and never raises checksumMismatch.
class ZipReaderError : public std::exception {
public:
    enum class Case { invalidArchive, entryNotFound, decompressionFailed, unsupportedCompression, checksumMismatch };

    explicit ZipReaderError(Case errorCase);
    Case errorCase() const { return m_case; }
    QString description() const;
    const char* what() const noexcept override { return m_what.constData(); }
    bool operator==(const ZipReaderError& other) const { return m_case == other.m_case; }

private:
    Case m_case;
    QByteArray m_what;
};

// What both ZIP readers share: the file access, the end-record search, the bounded inflation and
// the CRC-32 of ZIP. Kept here so that the plug-in format library (above core) can use it.
namespace ZipSupport {

constexpr quint32 localHeaderSignature = 0x04034B50;
constexpr quint32 centralRecordSignature = 0x02014B50;
constexpr quint32 endRecordSignature = 0x06054B50;
constexpr qint64 endRecordSize = 22;
// Fixed end record plus the longest comment.
constexpr qint64 tailWindowSize = 22 + 65535;

inline quint16 le16(const char* p)
{
    return quint16(quint8(p[0]) | (quint16(quint8(p[1])) << 8));
}
inline quint32 le32(const char* p)
{
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16) |
           (quint32(quint8(p[3])) << 24);
}

// The CRC-32 of ZIP and zlib: reflected polynomial 0xEDB88320, initial 0xFFFFFFFF, final complement.
quint32 crc32(const char* data, qsizetype length);
inline quint32 crc32(const QByteArray& data)
{
    return crc32(data.constData(), data.size());
}

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(const char* data, qsizetype length);
inline bool isValidUtf8(const QByteArray& data)
{
    return isValidUtf8(data.constData(), data.size());
}

// Position of the last end-record signature in the window, or nothing.
std::optional<qsizetype> lastEndRecordSignature(const QByteArray& window);

// Raw DEFLATE of an entry that declares `declaredSize` bytes, into a buffer that grows as output
// arrives: a declared size is never an allocation. A stream that would yield more is cut at the
// declared size. Throws ZipReaderError decompressionFailed when the declared size is beyond
// `maximumSize` or the stream yields fewer bytes; std::bad_alloc when the buffer cannot grow.
QByteArray inflateBounded(const QByteArray& input, qint64 declaredSize, qint64 maximumSize);

// Read-only file opened from a file URL. Reads are positioned (pread), so they never disturb one
// another, and never ask for more than the file holds: a declared length is not an allocation.
class File {
public:
    // Throws QuivyxError (domain "NSPOSIXErrorDomain", the errno value) when it cannot be opened.
    explicit File(const QUrl& url);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Size by seeking to the end; throws QuivyxError on failure.
    qint64 size() const;
    // Up to `length` bytes from `offset`; fewer at the end of the file. Throws QuivyxError on an
    // I/O error.
    QByteArray read(qint64 offset, qint64 length) const;

private:
    int m_fd = -1;
};

}  // namespace ZipSupport

// The stricter ZIP reader of the core module: it checks signatures, bounds, duplicate names and
// the CRC-32 of every extracted entry.
class ZipReader {
public:
    struct Entry {
        QString path;
        qint64 uncompressedSize = 0;
        qint64 compressedSize = 0;
        QDateTime lastModified;
        qint64 offset = 0;
        quint16 compressionMethod = 0;
        quint32 crc32 = 0;
    };

    // Opens the archive and reads its central directory. Throws ZipReaderError (invalidArchive also
    // when the directory cannot be held in memory) or the file's QuivyxError; a failed
    // construction leaves no open file behind.
    explicit ZipReader(const QUrl& fileUrl);
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    qint64 fileSize() const { return m_fileSize; }
    const QHash<QString, Entry>& entries() const { return m_entries; }

    // Exact containment test.
    bool containsEntry(const QString& path) const { return m_entries.contains(path); }
    // An entry whose path is the name or ends with "/" + name; any one of several.
    std::optional<Entry> entryNamed(const QString& name) const;

    // The decoded bytes of one entry, checked against its local header and CRC-32. An entry of
    // more than `maximumSize` bytes fails with decompressionFailed, as does a failure to allocate.
    QByteArray extractData(const Entry& entry, qint64 maximumSize) const;

private:
    void readCentralDirectory();

    ZipSupport::File m_fileHandle;
    qint64 m_fileSize = 0;
    QHash<QString, Entry> m_entries;
};

}  // namespace QuivyxCore
