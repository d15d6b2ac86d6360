#include "ZipTestSupport.h"

#include "core/ZipReader.h"
#include "foundation/Deflate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <typeinfo>
#include <unistd.h>
#include <zlib.h>

namespace {

void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}
void put32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

QByteArray deflated(const QByteArray& data)
{
    return Deflate::compressRaw(data, 6);
}

namespace {

constexpr qint64 mebibyte = qint64(1) << 20;
constexpr int bombMebibytes = 1024;

// One MiB of zeros deflated and flushed to a byte boundary without ending the stream: copies of it
// follow one another as one stream, which an empty final block then closes.
QByteArray deflatedZeros(int mebibytes)
{
    const QByteArray zeros(mebibyte, '\0');
    z_stream zs{};
    if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) qFatal("deflateInit2 failed");
    QByteArray piece(qsizetype(deflateBound(&zs, uLong(zeros.size()))) + 64, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    zs.avail_in = uInt(zeros.size());
    zs.next_out = reinterpret_cast<Bytef*>(piece.data());
    zs.avail_out = uInt(piece.size());
    if (deflate(&zs, Z_FULL_FLUSH) != Z_OK || zs.avail_in != 0) qFatal("deflate failed");
    piece.truncate(piece.size() - zs.avail_out);
    deflateEnd(&zs);
    return piece.repeated(mebibytes) + Deflate::compressRaw({});
}

quint32 crc32OfZeros(int mebibytes)
{
    const QByteArray zeros(mebibyte, '\0');
    const uLong piece = ::crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(zeros.size()));
    uLong crc = piece;
    for (int i = 1; i < mebibytes; ++i) crc = crc32_combine(crc, piece, mebibyte);
    return quint32(crc);
}

QString caseName(QuivyxCore::ZipReaderError::Case errorCase)
{
    using Case = QuivyxCore::ZipReaderError::Case;
    switch (errorCase) {
    case Case::invalidArchive: return QStringLiteral("invalidArchive");
    case Case::entryNotFound: return QStringLiteral("entryNotFound");
    case Case::decompressionFailed: return QStringLiteral("decompressionFailed");
    case Case::unsupportedCompression: return QStringLiteral("unsupportedCompression");
    case Case::checksumMismatch: return QStringLiteral("checksumMismatch");
    }
    return {};
}

qint64 addressSpace()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    return statm.readLine().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

qint64 peakResident()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

}  // namespace

RawArchive bombArchive()
{
    const QByteArray stream = deflatedZeros(bombMebibytes);
    RawArchive a;
    a.entries = {
        {"zeros", {}, 8, stream, crc32OfZeros(bombMebibytes), std::nullopt, quint32(bombMebibytes * mebibyte)},
        {"declared", {}, 8, stream + QByteArray(4400000 - stream.size(), '\0'), 0, std::nullopt, 0xFFFFFFF0u},
    };
    return a;
}

ChildReport runInChild(qint64 addressSpaceHeadroom, const std::function<QString()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0) return {QStringLiteral("no pipe")};
    const pid_t pid = ::fork();
    if (pid < 0) return {QStringLiteral("no child")};
    if (pid == 0) {
        ::close(fds[0]);
        if (addressSpaceHeadroom > 0) {
            const rlim_t bytes = rlim_t(addressSpace() + addressSpaceHeadroom);
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        // Where a kernel passes the parent's peak on, reset it to the present size.
        const int refs = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
        if (refs >= 0) {
            (void)!::write(refs, "5", 1);
            ::close(refs);
        }
        const qint64 before = peakResident();
        QString outcome;
        try {
            outcome = work();
        } catch (const std::exception& e) {
            outcome = QStringLiteral("escaped %1").arg(QString::fromLatin1(typeid(e).name()));
        } catch (...) {
            outcome = QStringLiteral("escaped");
        }
        const QByteArray text = QByteArray::number(peakResident() - before) + '\n' + outcome.toUtf8();
        for (qsizetype done = 0; done < text.size();) {
            const ssize_t n = ::write(fds[1], text.constData() + done, size_t(text.size() - done));
            if (n <= 0 && errno != EINTR) break;
            done += std::max<ssize_t>(n, 0);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {WIFSIGNALED(status) ? QStringLiteral("died by signal %1").arg(WTERMSIG(status))
                                    : QStringLiteral("died")};
    const qsizetype newline = text.indexOf('\n');
    return {QString::fromUtf8(text.mid(newline + 1)), text.left(newline).toLongLong()};
}

void expectBombsRefused(BombBound bound, qint64 maximumSize, const ExtractEntry& extract)
{
    Scratch dir;
    const QUrl url = dir.write("bomb.zip", bombArchive().bytes());
    const bool limited = bound == BombBound::addressSpace;
    struct Row {
        QString entry;
        qint64 maximum;
        qint64 headroom;
    };
    std::vector<Row> rows{{"zeros", maximumSize, limited ? qint64(3) << 29 : 0},
                          {"declared", maximumSize, limited ? qint64(3) << 29 : 0}};
    // No maximum: the buffer grows with the output until it can grow no more.
    if (limited) rows.push_back({"declared", noMaximum, qint64(256) << 20});
    // A reader may hold up to the maximum, but nothing near the 1 GiB of a bomb.
    const qint64 residentBound = maximumSize;
    for (const Row& row : rows) {
        const ChildReport report = runInChild(row.headroom, [&] {
            try {
                return QStringLiteral("%1 bytes").arg(extract(url, row.entry, row.maximum));
            } catch (const QuivyxCore::ZipReaderError& e) {
                return caseName(e.errorCase());
            }
        });
        EXPECT_EQ(report.outcome.toStdString(), "decompressionFailed")
            << qPrintable(row.entry) << ", maximum " << row.maximum;
        if (!limited) EXPECT_LT(report.peakResidentGrowth, residentBound) << qPrintable(row.entry);
    }
    if (!limited) {
        // The measure sees memory that a child does fill.
        const ChildReport filled = runInChild(0, [&] {
            const QByteArray block(residentBound, '\1');
            return QString::number(block.size());
        });
        EXPECT_GE(filled.peakResidentGrowth, residentBound);
    }
}

QByteArray RawArchive::bytes() const
{
    QByteArray out;
    QList<quint32> offsets;
    QList<QByteArray> payloads;
    for (const RawEntry& e : entries) {
        const QByteArray payload = e.data ? *e.data : (e.method == 8 ? deflated(e.content) : e.content);
        payloads.append(payload);
        offsets.append(quint32(out.size()));
        const QByteArray localName = e.localName.value_or(e.name);
        put32(out, e.localSignature);
        put16(out, 20);
        put16(out, 0x0800);
        put16(out, e.method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, e.crc.value_or(QuivyxCore::ZipSupport::crc32(e.content)));
        put32(out, e.compressedSize.value_or(quint32(payload.size())));
        put32(out, e.uncompressedSize.value_or(quint32(e.content.size())));
        put16(out, quint16(localName.size()));
        put16(out, quint16(e.extra.size()));
        out += localName;
        out += e.extra;
        out += payload;
    }
    const quint32 start = quint32(out.size());
    for (int i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        put32(out, e.centralSignature);
        put16(out, 0x0314);
        put16(out, 20);
        put16(out, 0x0800);
        put16(out, e.method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, e.crc.value_or(QuivyxCore::ZipSupport::crc32(e.content)));
        put32(out, e.compressedSize.value_or(quint32(payloads[i].size())));
        put32(out, e.uncompressedSize.value_or(quint32(e.content.size())));
        put16(out, quint16(e.name.size()));
        put16(out, quint16(e.extra.size()));
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, 0);
        put32(out, offsets[i]);
        out += e.name;
        out += e.extra;
    }
    out += afterDirectory;
    const quint32 size = quint32(out.size()) - start;
    put32(out, 0x06054B50);
    put16(out, disk);
    put16(out, directoryDisk);
    put16(out, recordsOnDisk.value_or(total.value_or(quint16(entries.size()))));
    put16(out, total.value_or(quint16(entries.size())));
    put32(out, directorySize.value_or(size));
    put32(out, directoryOffset.value_or(start));
    put16(out, commentLength.value_or(quint16(comment.size())));
    out += comment;
    return out;
}

Scratch::Scratch() = default;

QString Scratch::path(const QString& name) const
{
    return m_dir.filePath(name);
}

QUrl Scratch::write(const QString& name, const QByteArray& bytes) const
{
    const QString full = path(name);
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(full));
    f.write(bytes);
    f.close();
    return QUrl::fromLocalFile(full);
}

QByteArray Scratch::read(const QString& name) const
{
    QFile f(path(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

int run(const QString& program, const QStringList& arguments, const QString& workingDirectory, QByteArray* out,
        const QByteArray& input)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty()) p.setWorkingDirectory(workingDirectory);
    p.start(program, arguments);
    if (!p.waitForStarted(10000)) return -1;
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (out) *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
