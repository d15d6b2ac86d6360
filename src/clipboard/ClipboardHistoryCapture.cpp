#include "clipboard/ClipboardHistoryCapture.h"

#include "access/PasteboardReading.h"
#include "clipboard/ClipboardHistoryContentInsight.h"
#include "clipboard/ClipboardHistoryDatabase.h"
#include "clipboard/ClipboardHistoryPayloadCache.h"
#include "diagnostics/LogManager.h"
#include "files/FolderBookmark.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/Localization.h"
#include "foundation/Uuid.h"
#include "input/model/SelectionFileDetection.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"
#include "settings/SettingsNormalizers.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

namespace ClipboardHistoryCapture {

namespace {

void captureLog(const QString& message)
{
    LogManager::logDiagnostic(message, QStringLiteral("ClipboardHistoryCapture"), std::nullopt, true);
}

bool captureConforms(const QString& type, const QString& to)
{
    if (type == to) return true;
    if (to == QLatin1String("public.image")) return ClipboardHistoryDatabase::typeConformsToImage(type);
    if (to == QLatin1String("com.adobe.pdf")) return ClipboardHistoryDatabase::typeConformsToPDF(type);
    return false;
}

QStringList captureTypeIdentifiers(const QList<PasteboardItem>& items)
{
    QStringList types;
    for (const auto& item : items) types << item.types;
    types.removeDuplicates();
    std::sort(types.begin(), types.end());
    return types;
}

std::optional<QString> captureText(const QList<PasteboardItem>& items)
{
    for (const auto& item : items)
        if (auto text = item.stringForType(PasteboardType::string)) return text;
    return std::nullopt;
}

QList<QUrl> captureWebURLs(const QList<PasteboardItem>& items, const std::optional<QString>& text)
{
    QList<QUrl> found;
    if (text) found += SelectionFileDetection::detectRemoteURLs(*text, false);
    for (const auto& item : items)
        if (const auto url = item.stringForType(PasteboardType::url))
            found += SelectionFileDetection::detectRemoteURLs(*url, false);
    QList<QUrl> unique;
    QSet<QString> seen;
    for (const QUrl& url : found) {
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) continue;
        const QString absolute = url.toString(QUrl::FullyEncoded);
        if (seen.contains(absolute)) continue;
        seen.insert(absolute);
        unique << url;
    }
    return unique;
}

bool captureIsImageOrPDFType(const QString& type)
{
    return imageTypes().contains(type) || pdfTypes().contains(type) ||
           ClipboardHistoryDatabase::typeConformsToImage(type) || ClipboardHistoryDatabase::typeConformsToPDF(type);
}

// The copy's image as a PNG file of its own; none when no item holds an image that decodes.
std::optional<QString> captureSaveImageFile(const QList<PasteboardItem>& items, const QString& itemID)
{
    for (const auto& item : items)
        for (qsizetype i = 0; i < item.types.size(); ++i) {
            if (!imageTypes().contains(item.types[i]) && !ClipboardHistoryDatabase::typeConformsToImage(item.types[i]))
                continue;
            QBuffer buffer;
            buffer.setData(item.data[i]);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            const QSize size = reader.size();
            if (size.isValid() && qint64(size.width()) * size.height() > 100'000'000) {
                captureLog(QStringLiteral("CAPTURE image of %1x%2 refused").arg(size.width()).arg(size.height()));
                continue;
            }
            const QImage image = reader.read();
            if (image.isNull()) continue;
            const QString folder = sharedClipboardHistorySourceFileAssetsDirectoryURL().toLocalFile() +
                                   QStringLiteral("Captured/") + itemID.toUpper();
            if (!QDir().mkpath(folder)) return std::nullopt;
            QSaveFile file(folder + QStringLiteral("/Clipboard Image.png"));
            if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) return std::nullopt;
            QFile::setPermissions(file.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            return file.fileName();
        }
    return std::nullopt;
}

// A small preview: PNG when it fits 65,536 bytes, else JPEG.
std::optional<std::pair<QString, QString>> capturePreviewImage(ClipboardHistoryKind kind,
                                                               const QList<PasteboardItem>& items,
                                                               const QList<QUrl>& fileURLs)
{
    if (kind != ClipboardHistoryKind::image) return std::nullopt;
    std::optional<QImage> image;
    for (const QUrl& url : fileURLs) {
        QFile file(url.toLocalFile());
        if (file.open(QIODevice::ReadOnly) && file.size() < 256 * 1024 * 1024)
            if ((image = ClipboardHistoryPayloadCache::makeHistoryThumbnailImage(file.readAll()))) break;
    }
    for (const auto& item : items) {
        if (image) break;
        for (qsizetype i = 0; i < item.types.size() && !image; ++i)
            if (imageTypes().contains(item.types[i]))
                image = ClipboardHistoryPayloadCache::makeHistoryThumbnailImage(item.data[i]);
    }
    if (!image) return std::nullopt;
    QImage scaled = image->width() > 256 || image->height() > 256
                        ? image->scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        : *image;
    QByteArray png;
    QBuffer pngBuffer(&png);
    pngBuffer.open(QIODevice::WriteOnly);
    scaled.save(&pngBuffer, "PNG");
    if (!png.isEmpty() && png.size() <= 65536)
        return std::make_pair(QString::fromLatin1(png.toBase64()), PasteboardType::png);
    for (int quality = 80; quality >= 20; quality -= 20) {
        QByteArray jpeg;
        QBuffer jpegBuffer(&jpeg);
        jpegBuffer.open(QIODevice::WriteOnly);
        scaled.convertToFormat(QImage::Format_RGB32).save(&jpegBuffer, "JPEG", quality);
        if (!jpeg.isEmpty() && jpeg.size() <= 65536)
            return std::make_pair(QString::fromLatin1(jpeg.toBase64()), QStringLiteral("public.jpeg"));
    }
    return std::nullopt;
}

}  // namespace

Settings Settings::current()
{
    Settings settings;
    auto& preferences = PreferencesManager::shared();
    settings.ignoredTypes = preferences.value(::Settings::clipboardHistoryIgnoredPasteboardTypes);
    settings.pasteAsPlainText = preferences.value(::Settings::clipboardHistoryPasteAsPlainText);
    return settings;
}

const QStringList& defaultIgnoredTypes()
{
    static const QStringList types{
        "org.nspasteboard.TransientType", "org.nspasteboard.ConcealedType", "org.nspasteboard.AutoGeneratedType",
        "com.apple.pboard.transient",     "com.agilebits.onepassword",      "com.tinyspeck.slack.pasteboard.transient",
        "com.typeit4me.tinysnippet",      "Pasteboard generator type",      "com.raycast.copied-from-raycast"};
    return types;
}

const QStringList& imageTypes()
{
    static const QStringList types{"public.png",         "public.tiff",      "public.jpeg", "public.jpg",
                                   "public.heic",        "public.heif",      "public.webp", "org.webmproject.webp",
                                   "com.compuserve.gif", "com.microsoft.bmp"};
    return types;
}

const QStringList& pdfTypes()
{
    static const QStringList types{"com.adobe.pdf", "Apple PDF pasteboard type"};
    return types;
}

bool containsIgnoredType(const QList<PasteboardItem>& items, const Settings& settings)
{
    const QStringList ignored =
        SettingsNormalizers::cleanStringList(settings.ignoredTypes.value_or(defaultIgnoredTypes()));
    if (ignored.isEmpty()) return false;
    for (const auto& item : items)
        for (const QString& type : item.types)
            for (const QString& entry : ignored)
                if (captureConforms(type, entry)) return true;
    return false;
}

ClipboardHistoryKind classifyClipboardHistoryKind(const std::optional<QString>& text, const QList<QUrl>& fileURLs,
                                                  const QList<QUrl>& webURLs, const QStringList& typeIdentifiers)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    const bool hasText = !trimmed.isEmpty();
    std::optional<QUrl> textURL;
    if (hasText && std::none_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isSpace(); })) {
        const QUrl url(trimmed, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty()) textURL = url;
    }
    const bool hasTab = trimmed.contains(QLatin1Char('\t'));
    const bool hasRichText =
        typeIdentifiers.contains(PasteboardType::rtf) || typeIdentifiers.contains(PasteboardType::html);
    const bool hasImageType = std::any_of(typeIdentifiers.begin(), typeIdentifiers.end(), [](const QString& t) {
        return imageTypes().contains(t) || ClipboardHistoryDatabase::typeConformsToImage(t);
    });
    const bool hasPDFType = std::any_of(typeIdentifiers.begin(), typeIdentifiers.end(), [](const QString& t) {
        return pdfTypes().contains(t) || ClipboardHistoryDatabase::typeConformsToPDF(t);
    });
    using K = ClipboardHistoryKind;
    if (!fileURLs.isEmpty()) return K::file;
    if (hasRichText && hasText && !textURL) return K::richText;
    if (hasTab) return K::text;
    if (hasImageType) return K::image;
    if (hasPDFType) return K::pdf;
    if (textURL) return SelectionFileDetection::isRemoteFileURL(*textURL) ? K::remoteFile : K::link;
    if (!webURLs.isEmpty() && !hasText) return K::link;
    if (hasRichText) return K::richText;
    return hasText ? K::text : K::unknown;
}

QString makeClipboardHistoryPreviewText(ClipboardHistoryKind kind, const std::optional<QString>& text,
                                        const QList<QUrl>& fileURLs, const QList<QUrl>& webURLs)
{
    std::optional<QString> collapsed;
    if (text) {
        const QString joined = text->simplified();
        if (!joined.isEmpty()) collapsed = joined.left(240);
    }
    QStringList names;
    for (const QUrl& url : fileURLs)
        if (const QString name = QFileInfo(url.toLocalFile()).fileName(); !name.isEmpty()) names << name;
    using K = ClipboardHistoryKind;
    switch (kind) {
    case K::link:
    case K::remoteFile: {
        QStringList urls;
        for (const QUrl& url : webURLs) urls << url.toString();
        if (!urls.isEmpty()) return urls.join(QLatin1Char('\n'));
        return collapsed.value_or(clipboardHistoryKindDisplayName(kind));
    }
    case K::file: return names.join(QStringLiteral(", "));
    case K::image: return names.isEmpty() ? localized("Image") : names.join(QStringLiteral(", "));
    case K::pdf: return names.isEmpty() ? localized("PDF document") : names.join(QStringLiteral(", "));
    case K::richText: return collapsed.value_or(localized("Rich text"));
    default: return collapsed.value_or(clipboardHistoryKindDisplayName(kind));
    }
}

QString fnv1aHex(const QByteArray& bytes)
{
    quint64 state = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        state ^= quint64(quint8(byte));
        state *= 0x100000001b3ULL;
    }
    return QStringLiteral("%1").arg(state, 16, 16, QLatin1Char('0'));
}

std::optional<ClipboardHistoryItem> makeClipboardHistoryItem(
    const QList<PasteboardItem>& items, const std::optional<ClipboardHistorySourceApplication>& source,
    ClipboardHistoryOperation operation, const Settings& settings, const std::optional<ClipboardHistoryKeySet>& keys)
{
    if (containsIgnoredType(items, settings)) return std::nullopt;
    const std::optional<QString> text = captureText(items);
    QList<QUrl> fileURLs = PasteboardReading::readLocalFileURLs(items);
    const QList<QUrl> webURLs = captureWebURLs(items, text);
    const QStringList typeIdentifiers = captureTypeIdentifiers(items);
    const ClipboardHistoryKind kind = classifyClipboardHistoryKind(text, fileURLs, webURLs, typeIdentifiers);
    const QString trimmed = text.value_or(QString()).trimmed();
    const bool hasText = !trimmed.isEmpty();

    // Payloads, within the per-representation and per-copy limits.
    QList<ClipboardHistoryPasteboardItemPayload> payloads;
    qint64 byteCount = 0;
    const bool textOnly = settings.pasteAsPlainText && hasText &&
                          (kind == ClipboardHistoryKind::text || kind == ClipboardHistoryKind::link ||
                           kind == ClipboardHistoryKind::richText || kind == ClipboardHistoryKind::mixed ||
                           kind == ClipboardHistoryKind::unknown);
    if (fileURLs.isEmpty() && !textOnly) {
        for (const auto& item : items) {
            ClipboardHistoryPasteboardItemPayload payload;
            for (qsizetype i = 0; i < item.types.size() && i < item.data.size(); ++i) {
                const QByteArray& data = item.data[i];
                if (data.isEmpty()) continue;
                if (data.size() > maxRepresentationBytes || byteCount + data.size() > maxCopyBytes) {
                    captureLog(QStringLiteral("CAPTURE skipped %1 of %2 bytes").arg(item.types[i]).arg(data.size()));
                    continue;
                }
                payload.representations.append(
                    {item.types[i], QString::fromLatin1(data.toBase64()), qint64(data.size())});
                byteCount += data.size();
            }
            if (!payload.representations.isEmpty()) payloads.append(payload);
        }
    }

    const QString id = Uuid::make();
    bool wroteImageFile = false;
    const bool imageOrPDF = kind == ClipboardHistoryKind::image || kind == ClipboardHistoryKind::pdf ||
                            std::any_of(typeIdentifiers.begin(), typeIdentifiers.end(), captureIsImageOrPDFType);
    if (fileURLs.isEmpty() && payloads.isEmpty() && imageOrPDF) {
        if (const auto path = captureSaveImageFile(items, id)) {
            fileURLs = {QUrl::fromLocalFile(*path)};
            wroteImageFile = true;
            byteCount += QFileInfo(*path).size();
        }
    }
    const bool hasLocalFiles = !fileURLs.isEmpty();
    const QString preview = makeClipboardHistoryPreviewText(kind, text, fileURLs, webURLs);
    const auto previewImage = capturePreviewImage(kind, items, fileURLs);
    if (payloads.isEmpty() && !hasLocalFiles && !hasText && webURLs.isEmpty()) return std::nullopt;

    QStringList paths, urlStrings;
    for (const QUrl& url : fileURLs) paths << QDir::cleanPath(url.toLocalFile());
    for (const QUrl& url : webURLs) urlStrings << url.toString(QUrl::FullyEncoded);
    const QStringList fingerprint{toString(kind),
                                  preview,
                                  trimmed,
                                  wroteImageFile ? QString() : paths.join(QLatin1Char('\n')),
                                  urlStrings.join(QLatin1Char('\n')),
                                  typeIdentifiers.join(QLatin1Char('\n')),
                                  previewImage ? previewImage->first : QString(),
                                  QString::number(byteCount)};

    ClipboardHistoryItem record;
    record.id = id;
    record.contentHash = fnv1aHex(fingerprint.join(QChar(0x1F)).toUtf8());
    record.kind = kind;
    record.operation = operation;
    record.preview = preview;
    record.fullText = text;
    if (hasLocalFiles) {
        record.localFilePaths = paths;
        for (const QString& path : paths) {
            QString bookmark;
            try {
                bookmark = QString::fromLatin1(FolderBookmark::create(path).toBase64());
            } catch (const std::exception&) {
                // Plain files have no folder bookmark: the entry stays empty and aligned.
            }
            record.localFileBookmarkDataBase64s << bookmark;
            if (QFileInfo(path).isDir()) record.localDirectoryPaths << path;
        }
    }
    record.remoteURLStrings = urlStrings;
    if (source) {
        record.sourceAppBundleID = source->bundleIdentifier;
        record.sourceAppName = source->localizedName;
    }
    record.typeIdentifiers = typeIdentifiers;
    if (previewImage) record.previewImageTypeIdentifier = previewImage->second;
    record.itemCount = items.size();
    record.byteCount = byteCount;
    record.createdAt = record.updatedAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    if (!payloads.isEmpty()) ClipboardHistoryPayloadCache::writePayloads(payloads, id, keys);
    if (previewImage) ClipboardHistoryPayloadCache::writePreview(previewImage->first, previewImage->second, id, keys);
    return record;
}

}  // namespace ClipboardHistoryCapture
