#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

// Hand-built ZIP archives for the reader tests: every field can be set wrong on purpose.
struct RawEntry {
    QByteArray name;
    QByteArray content;               // the decoded bytes
    quint16 method = 0;               // 0 stored, 8 deflated (compressed from content), other: content as is
    std::optional<QByteArray> data;   // the bytes written after the local header (default: from method)
    std::optional<quint32> crc;       // default: CRC-32 of content
    std::optional<quint32> compressedSize;
    std::optional<quint32> uncompressedSize;
    std::optional<QByteArray> localName;  // default: name
    quint32 localSignature = 0x04034B50;
    quint32 centralSignature = 0x02014B50;
    QByteArray extra;                 // written in both headers
};

struct RawArchive {
    QList<RawEntry> entries;
    QByteArray comment;
    std::optional<quint16> total;            // default: number of entries
    std::optional<quint16> recordsOnDisk;
    quint16 disk = 0;
    quint16 directoryDisk = 0;
    std::optional<quint32> directorySize;
    std::optional<quint32> directoryOffset;
    std::optional<quint16> commentLength;
    QByteArray afterDirectory;               // bytes between the last central record and the end record

    QByteArray bytes() const;
};

QByteArray deflated(const QByteArray& data);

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
