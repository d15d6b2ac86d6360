#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <limits>
#include <optional>

// Hand-built ZIP archives for the reader tests: every field can be set wrong on purpose.
struct RawEntry {
    QByteArray name;
    QByteArray content;              // the decoded bytes
    quint16 method = 0;              // 0 stored, 8 deflated (compressed from content), other: content as is
    std::optional<QByteArray> data;  // the bytes written after the local header (default: from method)
    std::optional<quint32> crc;      // default: CRC-32 of content
    std::optional<quint32> compressedSize;
    std::optional<quint32> uncompressedSize;
    std::optional<QByteArray> localName;  // default: name
    quint32 localSignature = 0x04034B50;
    quint32 centralSignature = 0x02014B50;
    QByteArray extra;  // written in both headers
};

struct RawArchive {
    QList<RawEntry> entries;
    QByteArray comment;
    std::optional<quint16> total;  // default: number of entries
    std::optional<quint16> recordsOnDisk;
    quint16 disk = 0;
    quint16 directoryDisk = 0;
    std::optional<quint32> directorySize;
    std::optional<quint32> directoryOffset;
    std::optional<quint16> commentLength;
    QByteArray afterDirectory;  // bytes between the last central record and the end record

    QByteArray bytes() const;
};

QByteArray deflated(const QByteArray& data);

// No maximum from the caller: only what the archive declares limits an entry.
constexpr qint64 noMaximum = std::numeric_limits<qint64>::max();

// AddressSanitizer reserves terabytes of shadow memory: no address-space limit fits under it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitized = true;
#else
constexpr bool addressSanitized = false;
#endif
#else
constexpr bool addressSanitized = false;
#endif

// ZIP bombs, both made from a raw deflate stream of 1 GiB of zeros about 1 MB long:
//   "zeros"     declares its true size and CRC-32;
//   "declared"  declares 0xFFFFFFF0 bytes, its data padded to 4.4 MB so that no ratio of the
//               declared to the compressed size gives it away.
RawArchive bombArchive();

// How a child process ended its work.
struct ChildReport {
    QString outcome;                // what the work returned, or how it failed or died
    qint64 peakResidentGrowth = 0;  // bytes by which the work raised the child's peak resident memory
};

// Runs `work` in a forked child. When `addressSpaceHeadroom` is positive, the child's address space
// may grow by no more than that many bytes.
ChildReport runInChild(qint64 addressSpaceHeadroom, const std::function<QString()>& work);

// One reader's extraction of an entry of the archive at `url`; returns the count of bytes.
using ExtractEntry = std::function<qint64(const QUrl& url, const QString& name, qint64 maximumSize)>;

// Expects `extract` to refuse every bomb with decompressionFailed, each in a child process: with
// 1.5 GiB of address space to spare (addressSpace), and once more with no maximum from the caller
// and 256 MiB to spare, so that only a buffer that grows with the output and a caught allocation
// failure keep it alive; or while its peak resident memory grows by less than the maximum, far
// below what the bombs yield (residentMemory).
enum class BombBound { addressSpace, residentMemory };
void expectBombsRefused(BombBound bound, qint64 maximumSize, const ExtractEntry& extract);

// A scratch folder for one test.
class Scratch {
public:
    Scratch();
    QString path(const QString& name) const;
    QUrl write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// Runs a program with arguments (no shell) in a folder; returns the exit code, output in *out.
int run(const QString& program, const QStringList& arguments, const QString& workingDirectory = {},
        QByteArray* out = nullptr, const QByteArray& input = {});
