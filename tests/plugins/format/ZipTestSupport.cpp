#include "ZipTestSupport.h"

#include "core/ZipReader.h"
#include "foundation/Deflate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}
void put32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

QByteArray deflated(const QByteArray& data)
{
    return Deflate::compressRaw(data, 6);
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
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(full));
    f.write(bytes);
    f.close();
    return QUrl::fromLocalFile(full);
}

QByteArray Scratch::read(const QString& name) const
{
    QFile f(path(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

int run(const QString& program, const QStringList& arguments, const QString& workingDirectory, QByteArray* out,
        const QByteArray& input)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
