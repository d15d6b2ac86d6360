#pragma once

#include "plugins/format/QuivyxSourceError.h"
#include "plugins/format/QuivyxSourceHeader.h"
#include "plugins/format/QuivyxSourceLimits.h"
#include "plugins/format/QuivyxSourcePackage.h"

#include "foundation/Json.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

// The plug-in source document: path, header and manifest checks, the package builder with its
// validation and bundle digest, and the document codec. Stateless; every failure is a
// QuivyxSourceError thrown at the first finding, and nothing partial is ever returned.
namespace QuivyxSourceCodec {

constexpr qint64 formatVersion = 1;
inline const QString magicLine = QStringLiteral("##quivyxx-source 1");
// "file-index", "utf8-blocks", "base64-blocks", "sha256", in the order the builder writes them.
const QStringList& baselineRequiredFeatures();
// The twelve top-level members of the header.
const QStringList& headerFieldNames();
const QStringList& requiredManifestKeys();
const QStringList& referencedFileKeys();
const QStringList& secureConfigurationTypes();
constexpr qint64 maximumReferencedPathBytes = 1024;

// --- path, header and manifest checks ---

// Throws invalidPath unless the path may name a file of a plug-in: relative, "/"-separated, NFC,
// no control characters, no empty, ".", ".." or macOS metadata component. The plug-in manager
// uses it to refuse unsafe names when it unpacks a package.
void validatePath(const QString& path, qint64 maximumPathBytes);
// tooManyEntries before anything else, then each path in order: invalidPath, duplicatePath,
// caseCollidingPath (case-folded duplicates).
void validatePaths(const QStringList& paths, qint64 maximumEntryCount, qint64 maximumPathBytes);
void validateHeader(const QuivyxSourceHeader& header, qint64 maximumEntryCount, qint64 maximumPathBytes);
void validateManifest(const QByteArray& manifestData, const QuivyxSourceFileMap& files);

// Unicode general category Cc or Cf anywhere in the text.
bool containsControlCharacter(const QString& text);
bool hasNonBlankText(const Json* value);
void collectReferencedFiles(const Json& value, QSet<QString>& paths);
void rejectSecretDefaults(const Json& value, const QString& label);

// --- package builder, validation and digest ---

// The package path order: "manifest.json" first, then ascending UTF-8 bytes.
bool packagePathPrecedes(const QString& a, const QString& b);
QStringList sortedPackagePaths(const QuivyxSourceFileMap& files);

QuivyxSourcePackage makePackage(const QuivyxSourceFileMap& files, QuivyxSourceProfile profile,
                                QuivyxSourceDocumentState documentState, const QuivyxSourceLimits& limits);
void validatePackage(const QuivyxSourcePackage& package, const QuivyxSourceLimits& limits);
QString bundleDigest(const QuivyxSourceHeader& header, const QuivyxSourceFileMap& files);
QString entryRole(const QString& path);
QString mediaType(const QString& path);
void validateFileSizes(const QuivyxSourceFileMap& files, qint64 maximumEntryBytes, qint64 maximumTotalDecodedBytes);
void validateEntrySize(const QString& path, const QByteArray& data, qint64 maximumEntryBytes);
QString hexDigestString(const QByteArray& digest);

// --- document codec ---

QuivyxSourcePackage decode(const QByteArray& data, const QuivyxSourceLimits& limits);
QByteArray encode(const QuivyxSourcePackage& package, const QuivyxSourceLimits& limits);
QByteArray makeDocument(const QuivyxSourceFileMap& files, QuivyxSourceProfile profile,
                        QuivyxSourceDocumentState documentState, const QuivyxSourceLimits& limits);
QString escapeTextLines(const QString& text);
QString wrapBase64Lines(const QString& base64);

}  // namespace QuivyxSourceCodec
