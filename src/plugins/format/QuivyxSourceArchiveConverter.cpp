#include "plugins/format/QuivyxSourceArchiveConverter.h"

#include "plugins/format/DeterministicZipWriter.h"
#include "plugins/format/QuivyxSourceCodec.h"
#include "plugins/format/QuivyxSourceError.h"

#include "core/ZipReader.h"

#include <memory>
#include <vector>

namespace QuivyxSourceArchiveConverter {

namespace {

const QString manifestName = QStringLiteral("manifest.json");

bool isSkipped(const QString& path)
{
    if (path.endsWith(QLatin1Char('/'))) return true;
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (piece == QLatin1String("__MACOSX") || piece == QLatin1String(".DS_Store") ||
            piece.startsWith(QLatin1String("._")))
            return true;
    return false;
}

QString descriptionOf(const std::exception& error)
{
    if (const auto* zip = dynamic_cast<const QuivyxCore::ZipReaderError*>(&error)) return zip->description();
    if (const auto* project = dynamic_cast<const QuivyxError*>(&error)) return project->description;
    return QString::fromUtf8(error.what());
}

}  // namespace

QuivyxSourceFileMap filesFromArchive(const QUrl& archiveUrl, const QuivyxSourceLimits& limits)
{
    std::unique_ptr<QuivyxCore::ZipReader> reader;
    try {
        reader = std::make_unique<QuivyxCore::ZipReader>(archiveUrl);
    } catch (const std::exception& error) {
        throw QuivyxSourceError::invalidArchive(descriptionOf(error));
    }

    std::vector<const QuivyxCore::ZipReader::Entry*> selected;
    for (const QuivyxCore::ZipReader::Entry& entry : reader->entries())
        if (!isSkipped(entry.path)) selected.push_back(&entry);
    if (qint64(selected.size()) > limits.maximumEntryCount)
        throw QuivyxSourceError::tooManyEntries(qint64(selected.size()), limits.maximumEntryCount);

    const QuivyxCore::ZipReader::Entry* manifest = nullptr;
    int manifests = 0;
    for (const auto* entry : selected) {
        if (entry->path == manifestName || entry->path.endsWith(QLatin1Char('/') + manifestName)) {
            manifest = entry;
            ++manifests;
        }
    }
    if (manifests != 1)
        throw QuivyxSourceError::invalidArchive(QStringLiteral("Archive must contain exactly one manifest.json."));
    const QString root = manifest->path.chopped(manifestName.size());

    QuivyxSourceFileMap files;
    qint64 total = 0;
    for (const auto* entry : selected) {
        if (!root.isEmpty() && !entry->path.startsWith(root))
            throw QuivyxSourceError::invalidArchive(QStringLiteral("Files outside the plugin root are not allowed."));
        const QString relative = entry->path.mid(root.size());
        QuivyxSourceCodec::validatePath(relative, limits.maximumPathBytes);
        if (files.contains(relative)) throw QuivyxSourceError::duplicatePath(relative);
        if (entry->uncompressedSize > limits.maximumEntryBytes)
            throw QuivyxSourceError::entryTooLarge(relative, entry->uncompressedSize, limits.maximumEntryBytes);
        total += entry->uncompressedSize;
        if (total > limits.maximumTotalDecodedBytes)
            throw QuivyxSourceError::totalDecodedBytesExceeded(total, limits.maximumTotalDecodedBytes);
        QByteArray bytes;
        try {
            bytes = reader->extractData(*entry, limits.maximumEntryBytes);
        } catch (const QuivyxSourceError&) {
            throw;
        } catch (const std::exception& error) {
            throw QuivyxSourceError::invalidArchive(descriptionOf(error));
        }
        if (bytes.size() != entry->uncompressedSize) throw QuivyxSourceError::sizeMismatch(relative);
        files.insert(relative, std::move(bytes));
    }

    QuivyxSourceCodec::makePackage(files, QuivyxSourceProfile::full, QuivyxSourceDocumentState::sealed, limits);
    return files;
}

QByteArray sourceFromArchive(const QUrl& archiveUrl, QuivyxSourceProfile profile,
                             QuivyxSourceDocumentState documentState, const QuivyxSourceLimits& limits)
{
    const QuivyxSourceFileMap files = filesFromArchive(archiveUrl, limits);
    return QuivyxSourceCodec::encode(QuivyxSourceCodec::makePackage(files, profile, documentState, limits), limits);
}

QByteArray archiveFromSource(const QByteArray& source, const QuivyxSourceLimits& limits)
{
    const QuivyxSourcePackage package = QuivyxSourceCodec::decode(source, limits);
    return DeterministicZipWriter::makeArchive(package.files, limits.maximumEntryCount, limits.maximumPathBytes);
}

}  // namespace QuivyxSourceArchiveConverter
