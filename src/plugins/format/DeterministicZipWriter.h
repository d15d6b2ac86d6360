#pragma once

#include "plugins/format/QuivyxSourceLimits.h"
#include "plugins/format/QuivyxSourcePackage.h"

#include <QByteArray>
#include <QString>

// Writes plug-in packages reproducibly: every entry stored, dated 1980-01-01 00:00, UTF-8 names,
// no extra fields or comments, "manifest.json" first and the rest in UTF-8 byte order. The same
// file map always gives the same bytes.
namespace DeterministicZipWriter {

// Throws QuivyxSourceError: invalidPath (and the other path rules), tooManyEntries or
// zip32LimitExceeded. Nothing partial is returned.
QByteArray makeArchive(const QuivyxSourceFileMap& files, const QuivyxSourceLimits& limits);
QByteArray makeArchive(const QuivyxSourceFileMap& files, qint64 maximumEntryCount, qint64 maximumPathBytes);

// The entry order (the package path order).
bool entryPrecedes(const QString& a, const QString& b);

// The CRC-32 of ZIP.
quint32 crc32(const QByteArray& data);

// External attributes of every entry: a regular file with mode 0644 in the Unix high half, so
// that unzip and other tools extract readable files.
constexpr quint32 externalAttributes = 0100644u << 16;

}  // namespace DeterministicZipWriter
