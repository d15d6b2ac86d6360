#pragma once

#include "core/ZipReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>

// The error type is shared with the core module's reader; this reader never raises checksumMismatch.
using ZipReaderError = QuivyxCore::ZipReaderError;

// Reads plug-in packages: single-disk ZIP archives whose entries are stored or deflated. Opens the
// file, reads the central directory once, then hands out single entries on request.
class ZipReader {
public:
    struct Entry {
        QString path;  // UTF-8 with every invalid sequence replaced by U+FFFD
        qint64 uncompressedSize = 0;
        qint64 compressedSize = 0;
        QDateTime lastModified;  // time of reading; the archive's DOS stamps are not read
        qint64 offset = 0;
        quint16 compressionMethod = 0;
    };

    // Throws QuivyxError when the file cannot be opened, ZipReaderError when its directory cannot
    // be read or held in memory; a failed construction leaves no open file behind.
    explicit ZipReader(const QUrl& fileUrl);
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Entries by path; paths ending in "/" are folders.
    const QHash<QString, Entry>& entries() const { return m_entries; }

    // Tolerant lookup by file name or path suffix, skipping macOS metadata entries.
    std::optional<Entry> findEntry(const QString& name) const;

    // The decoded bytes of one entry. An entry of more than `maximumSize` bytes fails with
    // decompressionFailed, as does a failure to allocate. Reads are positioned, so a failure leaves
    // the reader usable.
    QByteArray extractData(const Entry& entry, qint64 maximumSize) const;

private:
    void readCentralDirectory();

    QuivyxCore::ZipSupport::File m_fileHandle;
    QHash<QString, Entry> m_entries;
};
