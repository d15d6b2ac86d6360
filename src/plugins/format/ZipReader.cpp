#include "plugins/format/ZipReader.h"

#include <QStringList>

#include <algorithm>
#include <new>

using namespace QuivyxCore::ZipSupport;
using Error = ZipReaderError::Case;

ZipReader::ZipReader(const QUrl& fileUrl) : m_fileHandle(fileUrl)
{
    try {
        readCentralDirectory();
    } catch (const std::bad_alloc&) {
        throw ZipReaderError(Error::invalidArchive);
    }
}

void ZipReader::readCentralDirectory()
{
    const qint64 fileSize = m_fileHandle.size();
    // 23, not 22: an archive holding nothing but an empty end record is refused too.
    if (fileSize < endRecordSize + 1) throw ZipReaderError(Error::invalidArchive);
    const qint64 windowLength = std::min(fileSize, tailWindowSize);
    const QByteArray window = m_fileHandle.read(fileSize - windowLength, windowLength);
    const auto at = lastEndRecordSignature(window);
    if (!at || window.size() - *at < 20) throw ZipReaderError(Error::invalidArchive);
    const char* end = window.constData() + *at;
    const int total = le16(end + 10);
    const qint64 directorySize = le32(end + 12);
    const qint64 directoryOffset = le32(end + 16);
    // A short read is not an error by itself; the record walk below finds what is missing.
    const QByteArray directory = m_fileHandle.read(directoryOffset, directorySize);
    if (total == 0) return;

    const QDateTime readAt = QDateTime::currentDateTime();
    const char* base = directory.constData();
    const qint64 available = directory.size();
    qint64 position = 0;
    for (int i = 0; i < total; ++i) {
        if (available - position < 46) throw ZipReaderError(Error::invalidArchive);
        const char* record = base + position;
        const qint64 n = le16(record + 28);
        const qint64 m = le16(record + 30);
        const qint64 k = le16(record + 32);
        if (n > available - position - 46) throw ZipReaderError(Error::invalidArchive);
        Entry entry;
        entry.path = QString::fromUtf8(record + 46, n);
        entry.compressionMethod = le16(record + 10);
        entry.compressedSize = le32(record + 20);
        entry.uncompressedSize = le32(record + 24);
        entry.offset = le32(record + 42);
        entry.lastModified = readAt;
        m_entries.insert(entry.path, std::move(entry));  // a later record of the same path wins
        position += 46 + n + m + k;
    }
}

namespace {

QStringList components(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool isIgnored(const QStringList& parts)
{
    if (parts.contains(QStringLiteral("__MACOSX"))) return true;
    return !parts.isEmpty() && parts.last().startsWith(QStringLiteral("._"));
}

}  // namespace

std::optional<ZipReader::Entry> ZipReader::findEntry(const QString& name) const
{
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && name[first] == QLatin1Char('/')) ++first;
    while (last > first && name[last - 1] == QLatin1Char('/')) --last;
    if (first == last) return std::nullopt;
    // Canonically equivalent texts compare equal: compare NFC forms, ordered by code point.
    const QString wanted = name.mid(first, last - first).normalized(QString::NormalizationForm_C);
    const QString suffix = QLatin1Char('/') + wanted;

    struct Candidate {
        bool exact;
        qsizetype depth;
        QByteArray order;
        const Entry* entry;
    };
    std::vector<Candidate> candidates;
    for (const Entry& entry : m_entries) {
        const QString path = entry.path.normalized(QString::NormalizationForm_C);
        const bool exact = path == wanted;
        if (!exact && !path.endsWith(suffix)) continue;
        const QStringList parts = components(path);
        if (isIgnored(parts)) continue;
        candidates.push_back({exact, parts.size(), path.toUtf8(), &entry});
    }
    if (candidates.empty()) return std::nullopt;
    const auto best =
        std::min_element(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.exact != b.exact) return a.exact;
            if (a.depth != b.depth) return a.depth < b.depth;
            return a.order < b.order;
        });
    return *best->entry;
}

QByteArray ZipReader::extractData(const Entry& entry, qint64 maximumSize) const
try {
    const QByteArray header = m_fileHandle.read(entry.offset, 30);
    if (header.size() < 30) throw ZipReaderError(Error::invalidArchive);
    const qint64 dataStart = entry.offset + 30 + le16(header.constData() + 26) + le16(header.constData() + 28);
    const bool supported = entry.compressionMethod == 0 || entry.compressionMethod == 8;
    if (supported && entry.uncompressedSize > maximumSize) throw ZipReaderError(Error::decompressionFailed);
    // Never more than the file holds, whatever the directory declares.
    const QByteArray data = m_fileHandle.read(dataStart, entry.compressedSize);

    switch (entry.compressionMethod) {
    case 0:
        if (entry.compressedSize != entry.uncompressedSize) throw ZipReaderError(Error::unsupportedCompression);
        return data;
    case 8: return inflateBounded(data, entry.uncompressedSize, maximumSize);
    default: throw ZipReaderError(Error::unsupportedCompression);
    }
} catch (const std::bad_alloc&) {
    throw ZipReaderError(Error::decompressionFailed);
}
