// Source package builder, package validation and the bundle digest.
#include "plugins/format/QuivyxSourceCodec.h"

#include "core/ZipReader.h"
#include "foundation/Crypto.h"

#include <QHash>

#include <algorithm>

namespace QuivyxSourceCodec {

namespace {

const QString manifestPath = QStringLiteral("manifest.json");

QString extensionOf(const QString& path)
{
    const QString last = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : last.mid(dot + 1).toLower();
}

QString sha256Hex(const QByteArray& data)
{
    return hexDigestString(Crypto::sha256(data));
}

bool needsBase64(const QByteArray& data)
{
    return data.contains('\0') || data.contains('\r') || !QuivyxCore::ZipSupport::isValidUtf8(data);
}

void appendField(QByteArray& out, const QByteArray& value)
{
    out += QByteArray::number(value.size());
    out += ':';
    out += value;
    out += '\n';
}

// The bundle digest with the files' SHA-256 texts already at hand.
QString digestWith(const QuivyxSourceHeader& header, const QStringList& orderedPaths, const QuivyxSourceFileMap& files,
                   const QHash<QString, QString>& digests)
{
    QByteArray text = "QuivyxXSourceDigestV1\n";
    appendField(text, QByteArray::number(header.formatVersion));
    appendField(text, toString(header.artifactType).toUtf8());
    appendField(text, toString(header.profile).toUtf8());
    appendField(text, toString(header.documentState).toUtf8());
    appendField(text, header.manifest.path.toUtf8());
    appendField(text, QByteArray::number(header.manifest.schemaVersion));
    QList<QByteArray> features;
    for (const QString& f : header.requiredFeatures) features.append(f.toUtf8());
    std::sort(features.begin(), features.end());  // UTF-8 byte order is code-point order
    appendField(text, features.join(','));
    for (const QString& path : orderedPaths) {
        appendField(text, path.toUtf8());
        appendField(text, QByteArray::number(files.value(path).size()));
        appendField(text, digests.value(path).toLatin1());
    }
    return sha256Hex(text);
}

}  // namespace

QString hexDigestString(const QByteArray& digest)
{
    return QString::fromLatin1(digest.toHex());
}

bool packagePathPrecedes(const QString& a, const QString& b)
{
    if (a == b) return false;
    if (a == manifestPath) return true;
    if (b == manifestPath) return false;
    return a.toUtf8() < b.toUtf8();
}

QStringList sortedPackagePaths(const QuivyxSourceFileMap& files)
{
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(files.size());
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        keyed.emplace_back(it.key() == manifestPath ? QByteArray() : it.key().toUtf8(), it.key());
    // The manifest's empty key sorts first; no other path is empty.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    QStringList out;
    out.reserve(qsizetype(keyed.size()));
    for (auto& k : keyed) out.append(std::move(k.second));
    return out;
}

QString entryRole(const QString& path)
{
    if (path == manifestPath) return QStringLiteral("manifest");
    const QString ext = extensionOf(path);
    static const QStringList scripts{QStringLiteral("js"), QStringLiteral("mjs"), QStringLiteral("sh"),
                                     QStringLiteral("applescript"), QStringLiteral("scpt")};
    if (scripts.contains(ext)) return QStringLiteral("script");
    if (ext == QLatin1String("html") || ext == QLatin1String("css")) return QStringLiteral("ui");
    return QStringLiteral("asset");
}

QString mediaType(const QString& path)
{
    static const QHash<QString, QString> types{
        {QStringLiteral("json"), QStringLiteral("application/json")},
        {QStringLiteral("js"), QStringLiteral("text/javascript")},
        {QStringLiteral("mjs"), QStringLiteral("text/javascript")},
        {QStringLiteral("html"), QStringLiteral("text/html")},
        {QStringLiteral("css"), QStringLiteral("text/css")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("md"), QStringLiteral("text/plain")},
        {QStringLiteral("sh"), QStringLiteral("application/x-sh")},
        {QStringLiteral("applescript"), QStringLiteral("text/x-applescript")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
    };
    return types.value(extensionOf(path), QStringLiteral("application/octet-stream"));
}

void validateEntrySize(const QString& path, const QByteArray& data, qint64 maximumEntryBytes)
{
    if (data.size() > maximumEntryBytes) throw QuivyxSourceError::entryTooLarge(path, data.size(), maximumEntryBytes);
}

void validateFileSizes(const QuivyxSourceFileMap& files, qint64 maximumEntryBytes, qint64 maximumTotalDecodedBytes)
{
    qint64 total = 0;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        validateEntrySize(it.key(), it.value(), maximumEntryBytes);
        total += it.value().size();
        if (total > maximumTotalDecodedBytes)
            throw QuivyxSourceError::totalDecodedBytesExceeded(total, maximumTotalDecodedBytes);
    }
}

QString bundleDigest(const QuivyxSourceHeader& header, const QuivyxSourceFileMap& files)
{
    QHash<QString, QString> digests;
    for (auto it = files.cbegin(); it != files.cend(); ++it) digests.insert(it.key(), sha256Hex(it.value()));
    return digestWith(header, sortedPackagePaths(files), files, digests);
}

QuivyxSourcePackage makePackage(const QuivyxSourceFileMap& files, QuivyxSourceProfile profile,
                                QuivyxSourceDocumentState documentState, const QuivyxSourceLimits& limits)
{
    validatePaths(files.keys(), limits.maximumEntryCount, limits.maximumPathBytes);
    if (!files.contains(manifestPath)) throw QuivyxSourceError::missingManifest(manifestPath);
    validateFileSizes(files, limits.maximumEntryBytes, limits.maximumTotalDecodedBytes);

    QuivyxSourceHeader header;
    header.formatVersion = formatVersion;
    header.artifactType = QuivyxSourceArtifactType::plugin;
    header.profile = profile;
    header.documentState = documentState;
    header.manifest = {manifestPath, 1};
    header.requiredFeatures = baselineRequiredFeatures();
    header.optionalFeatures = {};
    header.serialization = {};

    const QStringList paths = sortedPackagePaths(files);
    QHash<QString, QString> digests;
    qint64 total = 0;
    for (const QString& path : paths) {
        const QByteArray& data = *files.constFind(path);
        const QString digest = sha256Hex(data);
        digests.insert(path, digest);
        header.entries.append({path, entryRole(path), mediaType(path),
                               needsBase64(data) ? QuivyxSourceEntryEncoding::base64 : QuivyxSourceEntryEncoding::utf8,
                               qint64(data.size()), digest});
        total += data.size();
    }
    header.totalDecodedBytes = total;
    header.entryCount = header.entries.size();
    header.integrity = std::nullopt;
    header.integrity = QuivyxSourceIntegrity{QStringLiteral("sha256"), digestWith(header, paths, files, digests)};

    QuivyxSourcePackage package{std::move(header), files};
    validatePackage(package, limits);
    return package;
}

void validatePackage(const QuivyxSourcePackage& package, const QuivyxSourceLimits& limits)
{
    const QuivyxSourceHeader& header = package.header;
    const QuivyxSourceFileMap& files = package.files;
    validateHeader(header, limits.maximumEntryCount, limits.maximumPathBytes);
    validatePaths(files.keys(), limits.maximumEntryCount, limits.maximumPathBytes);
    validateFileSizes(files, limits.maximumEntryBytes, limits.maximumTotalDecodedBytes);

    QSet<QString> declared;
    for (const QuivyxSourceEntryDescriptor& entry : header.entries) {
        declared.insert(entry.path);
        if (!files.contains(entry.path)) throw QuivyxSourceError::missingFileBlock(entry.path);
    }
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (!declared.contains(it.key())) throw QuivyxSourceError::unexpectedFileBlock(it.key());

    const bool sealed = header.documentState == QuivyxSourceDocumentState::sealed;
    QHash<QString, QString> digests;
    qint64 total = 0;
    for (const QuivyxSourceEntryDescriptor& entry : header.entries) {
        const QByteArray& data = *files.constFind(entry.path);
        total += data.size();
        if (entry.decodedSize && *entry.decodedSize != data.size()) throw QuivyxSourceError::sizeMismatch(entry.path);
        const QString digest = sha256Hex(data);
        digests.insert(entry.path, digest);
        if (entry.sha256 && *entry.sha256 != digest) throw QuivyxSourceError::checksumMismatch(entry.path);
        if (sealed && (!entry.decodedSize || !entry.sha256)) throw QuivyxSourceError::missingIntegrity();
    }
    if (header.totalDecodedBytes && *header.totalDecodedBytes != total)
        throw QuivyxSourceError::invalidHeader(QStringLiteral("totalDecodedBytes does not match decoded content."));

    if (!header.integrity) {
        if (sealed) throw QuivyxSourceError::missingIntegrity();
    } else if (header.integrity->algorithm != QLatin1String("sha256") ||
               header.integrity->bundleDigest != digestWith(header, sortedPackagePaths(files), files, digests)) {
        throw QuivyxSourceError::integrityMismatch();
    }

    const auto manifest = files.constFind(header.manifest.path);
    if (manifest == files.cend()) throw QuivyxSourceError::missingManifest(header.manifest.path);
    validateManifest(*manifest, files);
}

}  // namespace QuivyxSourceCodec
