#include "plugins/format/DeterministicZipWriter.h"

#include "plugins/format/QuivyxSourceCodec.h"
#include "plugins/format/QuivyxSourceError.h"

#include "core/ZipReader.h"

#include <vector>

namespace DeterministicZipWriter {

namespace {

constexpr quint16 versionNeeded = 20;
constexpr quint16 versionMadeBy = 0x0314;  // Unix host, version 2.0
constexpr quint16 utf8Flag = 0x0800;
constexpr quint16 dosTime = 0;
constexpr quint16 dosDate = 0x0021;  // 1980-01-01
constexpr qint64 zip32Maximum = 0xFFFFFFFFll;

void put16(QByteArray& out, quint16 v)
{
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    out.append(b, 2);
}

void put32(QByteArray& out, quint32 v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    out.append(b, 4);
}

struct CentralEntry {
    QByteArray name;
    quint32 checksum;
    quint32 size;
    quint32 offset;
};

}  // namespace

bool entryPrecedes(const QString& a, const QString& b)
{
    return QuivyxSourceCodec::packagePathPrecedes(a, b);
}

quint32 crc32(const QByteArray& data)
{
    return QuivyxCore::ZipSupport::crc32(data);
}

QByteArray makeArchive(const QuivyxSourceFileMap& files, const QuivyxSourceLimits& limits)
{
    return makeArchive(files, limits.maximumEntryCount, limits.maximumPathBytes);
}

QByteArray makeArchive(const QuivyxSourceFileMap& files, qint64 maximumEntryCount, qint64 maximumPathBytes)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QuivyxSourceCodec::validatePath(it.key(), maximumPathBytes);
    if (files.size() > maximumEntryCount) throw QuivyxSourceError::tooManyEntries(files.size(), maximumEntryCount);
    const QStringList paths = QuivyxSourceCodec::sortedPackagePaths(files);
    if (paths.size() >= 65536) throw QuivyxSourceError::zip32LimitExceeded();

    // One allocation for the whole archive: the sizes are known up front.
    qint64 expected = 22;
    for (const QString& path : paths) expected += 30 + 46 + 2 * path.toUtf8().size() + files.value(path).size();
    QByteArray archive;
    if (expected <= zip32Maximum + 1) archive.reserve(qsizetype(expected));

    std::vector<CentralEntry> central;
    central.reserve(size_t(paths.size()));
    for (const QString& path : paths) {
        const QByteArray name = path.toUtf8();
        const QByteArray& data = *files.constFind(path);
        if (name.size() > 65535 || data.size() > zip32Maximum || archive.size() > zip32Maximum)
            throw QuivyxSourceError::zip32LimitExceeded();
        const CentralEntry entry{name, crc32(data), quint32(data.size()), quint32(archive.size())};
        put32(archive, QuivyxCore::ZipSupport::localHeaderSignature);
        put16(archive, versionNeeded);
        put16(archive, utf8Flag);
        put16(archive, 0);
        put16(archive, dosTime);
        put16(archive, dosDate);
        put32(archive, entry.checksum);
        put32(archive, entry.size);
        put32(archive, entry.size);
        put16(archive, quint16(name.size()));
        put16(archive, 0);
        archive.append(name);
        archive.append(data);
        central.push_back(entry);
    }
    const qint64 directoryOffset = archive.size();
    if (directoryOffset > zip32Maximum) throw QuivyxSourceError::zip32LimitExceeded();
    for (const CentralEntry& entry : central) {
        put32(archive, QuivyxCore::ZipSupport::centralRecordSignature);
        put16(archive, versionMadeBy);
        put16(archive, versionNeeded);
        put16(archive, utf8Flag);
        put16(archive, 0);
        put16(archive, dosTime);
        put16(archive, dosDate);
        put32(archive, entry.checksum);
        put32(archive, entry.size);
        put32(archive, entry.size);
        put16(archive, quint16(entry.name.size()));
        put16(archive, 0);
        put16(archive, 0);
        put16(archive, 0);
        put16(archive, 0);
        put32(archive, externalAttributes);
        put32(archive, entry.offset);
        archive.append(entry.name);
    }
    const qint64 directorySize = archive.size() - directoryOffset;
    if (archive.size() > zip32Maximum) throw QuivyxSourceError::zip32LimitExceeded();
    put32(archive, QuivyxCore::ZipSupport::endRecordSignature);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, quint16(central.size()));
    put16(archive, quint16(central.size()));
    put32(archive, quint32(directorySize));
    put32(archive, quint32(directoryOffset));
    put16(archive, 0);
    return archive;
}

}  // namespace DeterministicZipWriter
