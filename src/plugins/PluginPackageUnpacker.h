#pragma once

#include <QString>

#include <optional>

#include "plugins/format/QuivyxSourceLimits.h"

class ZipReader;

// Unpacked copies of plug-in packages: each folder carries the checksum of the package it came
// from, so a folder is only reused for the very same bytes.
namespace PluginPackageUnpacker {

// The file inside an unpacked folder that holds its package's checksum.
inline const QString checksumMarkerName = QStringLiteral(".quivyx-package-sha256");

// Lower-case hex SHA-256 of the file, read as a stream; none when it cannot be read as a file.
std::optional<QString> fileChecksum(const QString& path);

// Whether `folder` holds the unpacked copy of the package with this checksum.
bool isCurrent(const QString& folder, const QString& checksum);

// Unpacks every entry into a new sibling folder of `folder`, then puts it in place with one
// rename. Entries whose path is not a safe relative path are left out; more entries or bytes
// than the limits allow fail the whole unpack, which leaves `folder` as it was.
bool unpack(const ZipReader& reader, const QString& folder, const QString& checksum,
            const QuivyxSourceLimits& limits = QuivyxSourceLimits::standard);

}  // namespace PluginPackageUnpacker
