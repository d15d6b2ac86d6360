#include "core/ZipReader.h"

#include "foundation/QuivyxError.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace QuivyxCore {

ZipReaderError::ZipReaderError(Case errorCase) : m_case(errorCase), m_what(description().toUtf8()) {}

QString ZipReaderError::description() const
{
    switch (m_case) {
    case Case::invalidArchive: return QStringLiteral("The provided file is not a valid ZIP archive.");
    case Case::entryNotFound: return QStringLiteral("The requested entry was not found in the archive.");
    case Case::decompressionFailed: return QStringLiteral("Failed to decompress the file data.");
    case Case::unsupportedCompression: return QStringLiteral("The compression method for this entry is not supported.");
    case Case::checksumMismatch: return QStringLiteral("The ZIP entry checksum does not match its contents.");
    }
    return {};
}

namespace ZipSupport {

namespace {

// Slicing-by-8 tables of the reflected polynomial.
struct CrcTables {
    std::array<std::array<quint32, 256>, 8> t{};
    CrcTables()
    {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            t[0][i] = c;
        }
        for (quint32 i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

const CrcTables& crcTables()
{
    static const CrcTables tables;
    return tables;
}

[[noreturn]] void throwPosix(int error)
{
    throw QuivyxError(QStringLiteral("NSPOSIXErrorDomain"), error, QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

quint32 crc32(const char* data, qsizetype length)
{
    const auto& t = crcTables().t;
    const auto* p = reinterpret_cast<const quint8*>(data);
    quint32 c = 0xFFFFFFFFu;
    while (length >= 8) {
        const quint32 lo = c ^ (quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
        c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][p[4]] ^
            t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        p += 8;
        length -= 8;
    }
    while (length-- > 0) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool isValidUtf8(const char* data, qsizetype length)
{
    const auto* p = reinterpret_cast<const quint8*>(data);
    const auto* end = p + length;
    while (p < end) {
        const quint8 b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int extra;
        quint32 cp;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

std::optional<qsizetype> lastEndRecordSignature(const QByteArray& window)
{
    const qsizetype at = window.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    if (at < 0) return std::nullopt;
    return at;
}

QByteArray inflateBounded(const QByteArray& input, qint64 declaredSize, qint64 maximumSize)
{
    if (declaredSize > maximumSize || quint64(input.size()) > UINT_MAX)
        throw ZipReaderError(ZipReaderError::Case::decompressionFailed);
    if (declaredSize <= 0) return {};
    struct Stream {
        z_stream zs{};
        bool open = inflateInit2(&zs, -15) == Z_OK;
        ~Stream()
        {
            if (open) inflateEnd(&zs);
        }
    } stream;
    if (!stream.open) throw ZipReaderError(ZipReaderError::Case::decompressionFailed);
    z_stream& zs = stream.zs;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    zs.avail_in = uInt(input.size());
    // Start from a guess of what the input yields and double only while output keeps coming.
    QByteArray out;
    qint64 capacity = std::min(declaredSize, std::max<qint64>(qint64(64) * 1024, qint64(input.size()) * 4));
    for (;;) {
        out.resize(qsizetype(capacity));
        const qint64 done = qint64(zs.total_out);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + done);
        zs.avail_out = uInt(std::min<qint64>(capacity - done, UINT_MAX));
        // Stops at the end of the stream, a damaged stream, input running out (room left), or the
        // declared size reached; otherwise the buffer is full and output may still come.
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK || zs.avail_out > 0 || qint64(zs.total_out) == declaredSize) break;
        if (qint64(zs.total_out) == capacity) capacity = std::min(declaredSize, capacity * 2);
    }
    if (qint64(zs.total_out) != declaredSize) throw ZipReaderError(ZipReaderError::Case::decompressionFailed);
    return out;
}

File::File(const QUrl& url)
{
    if (!url.isLocalFile()) throwPosix(ENOENT);
    const QByteArray path = QFile::encodeName(url.toLocalFile());
    m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) throwPosix(errno);
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(m_fd);
        m_fd = -1;
        throwPosix(error);
    }
}

File::~File()
{
    if (m_fd >= 0) ::close(m_fd);  // a failure to close is of no consequence to a read-only file
}

qint64 File::size() const
{
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    if (end < 0) throwPosix(errno);
    return qint64(end);
}

QByteArray File::read(qint64 offset, qint64 length) const
{
    if (offset < 0 || length <= 0) return {};
    const qint64 available = size() - offset;
    if (available <= 0) return {};
    QByteArray out(qsizetype(std::min(length, available)), Qt::Uninitialized);
    qint64 done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(m_fd, out.data() + done, size_t(out.size() - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throwPosix(errno);
        }
        if (n == 0) break;
        done += n;
    }
    out.truncate(qsizetype(done));
    return out;
}

}  // namespace ZipSupport

using namespace ZipSupport;
using Error = ZipReaderError::Case;

ZipReader::ZipReader(const QUrl& fileUrl) : m_fileHandle(fileUrl)
{
    m_fileSize = m_fileHandle.size();
    try {
        readCentralDirectory();
    } catch (const std::bad_alloc&) {
        throw ZipReaderError(Error::invalidArchive);
    }
}

void ZipReader::readCentralDirectory()
{
    if (m_fileSize < endRecordSize) throw ZipReaderError(Error::invalidArchive);
    const qint64 windowLength = std::min(m_fileSize, tailWindowSize);
    const QByteArray window = m_fileHandle.read(m_fileSize - windowLength, windowLength);
    const auto at = lastEndRecordSignature(window);
    if (!at || window.size() - *at < endRecordSize) throw ZipReaderError(Error::invalidArchive);
    const char* end = window.constData() + *at;
    const quint16 disk = le16(end + 4);
    const quint16 directoryDisk = le16(end + 6);
    const quint16 recordsOnDisk = le16(end + 8);
    const quint16 total = le16(end + 10);
    const qint64 directorySize = le32(end + 12);
    const qint64 directoryOffset = le32(end + 16);
    const qint64 commentLength = le16(end + 20);
    if (disk != 0 || directoryDisk != 0 || recordsOnDisk != total) throw ZipReaderError(Error::invalidArchive);
    if (window.size() - *at < endRecordSize + commentLength) throw ZipReaderError(Error::invalidArchive);
    if (directoryOffset > m_fileSize || directorySize > m_fileSize - directoryOffset)
        throw ZipReaderError(Error::invalidArchive);
    const QByteArray directory = m_fileHandle.read(directoryOffset, directorySize);
    if (directory.size() != directorySize) throw ZipReaderError(Error::invalidArchive);

    const QDateTime readAt = QDateTime::currentDateTime();
    const char* base = directory.constData();
    qint64 position = 0;
    for (int i = 0; i < total; ++i) {
        if (directorySize - position < 46) throw ZipReaderError(Error::invalidArchive);
        const char* record = base + position;
        if (le32(record) != centralRecordSignature) throw ZipReaderError(Error::invalidArchive);
        const qint64 n = le16(record + 28);
        const qint64 m = le16(record + 30);
        const qint64 k = le16(record + 32);
        if (46 + n + m + k > directorySize - position) throw ZipReaderError(Error::invalidArchive);
        if (!isValidUtf8(record + 46, n)) throw ZipReaderError(Error::invalidArchive);
        Entry entry;
        entry.path = QString::fromUtf8(record + 46, n);
        entry.compressionMethod = le16(record + 10);
        entry.crc32 = le32(record + 16);
        entry.compressedSize = le32(record + 20);
        entry.uncompressedSize = le32(record + 24);
        entry.offset = le32(record + 42);
        entry.lastModified = readAt;
        if (m_entries.contains(entry.path)) throw ZipReaderError(Error::invalidArchive);
        m_entries.insert(entry.path, std::move(entry));
        position += 46 + n + m + k;
    }
    if (position != directorySize) throw ZipReaderError(Error::invalidArchive);
}

std::optional<ZipReader::Entry> ZipReader::entryNamed(const QString& name) const
{
    const auto exact = m_entries.constFind(name);
    if (exact != m_entries.cend()) return *exact;
    const QString suffix = QLatin1Char('/') + name;
    for (const Entry& entry : m_entries)
        if (entry.path.endsWith(suffix)) return entry;
    return std::nullopt;
}

QByteArray ZipReader::extractData(const Entry& entry, qint64 maximumSize) const
try {
    if (entry.offset < 0 || m_fileSize - entry.offset < 30) throw ZipReaderError(Error::invalidArchive);
    const QByteArray header = m_fileHandle.read(entry.offset, 30);
    if (header.size() != 30 || le32(header.constData()) != localHeaderSignature)
        throw ZipReaderError(Error::invalidArchive);
    const qint64 nameLength = le16(header.constData() + 26);
    const qint64 extraLength = le16(header.constData() + 28);
    const qint64 nameStart = entry.offset + 30;
    if (nameLength + extraLength > m_fileSize - nameStart) throw ZipReaderError(Error::invalidArchive);
    const QByteArray name = m_fileHandle.read(nameStart, nameLength);
    if (name.size() != nameLength || !isValidUtf8(name) || QString::fromUtf8(name) != entry.path)
        throw ZipReaderError(Error::invalidArchive);
    const qint64 dataStart = nameStart + nameLength + extraLength;
    if (entry.compressedSize < 0 || entry.compressedSize > m_fileSize - dataStart)
        throw ZipReaderError(Error::invalidArchive);
    const bool supported = entry.compressionMethod == 0 || entry.compressionMethod == 8;
    if (supported && entry.uncompressedSize > maximumSize) throw ZipReaderError(Error::decompressionFailed);
    const QByteArray data = m_fileHandle.read(dataStart, entry.compressedSize);
    if (data.size() != entry.compressedSize) throw ZipReaderError(Error::invalidArchive);

    QByteArray result;
    switch (entry.compressionMethod) {
    case 0:
        if (entry.compressedSize != entry.uncompressedSize) throw ZipReaderError(Error::unsupportedCompression);
        result = data;
        break;
    case 8: {
        if (entry.uncompressedSize == 0) break;
        if (data.isEmpty()) throw ZipReaderError(Error::decompressionFailed);
        result = inflateBounded(data, entry.uncompressedSize, maximumSize);
        break;
    }
    default: throw ZipReaderError(Error::unsupportedCompression);
    }
    if (ZipSupport::crc32(result) != entry.crc32) throw ZipReaderError(Error::checksumMismatch);
    return result;
} catch (const std::bad_alloc&) {
    throw ZipReaderError(Error::decompressionFailed);
}

}  // namespace QuivyxCore
