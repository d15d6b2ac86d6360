#include "clipboard/ClipboardHistoryPreviewImage.h"

#include "access/PasteboardReading.h"
#include "clipboard/ClipboardHistoryCapture.h"
#include "clipboard/ClipboardHistoryDatabase.h"
#include "diagnostics/LogManager.h"
#include "foundation/AppGroupContainer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

// GLib's headers name a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <vips/vips.h>
#pragma pop_macro("signals")

#include <cmath>
#include <memory>

namespace ClipboardHistoryPreviewImage {

namespace {

void previewLog(const QString& message)
{
    LogManager::logDiagnostic(message, QStringLiteral("ClipboardHistoryPreviewImage"), std::nullopt, true);
}

bool previewVipsReady()
{
    static const bool ready = [] {
        if (VIPS_INIT("quivyx") != 0) return false;
        vips_cache_set_max(0);  // sources are read once: nothing worth caching
        return true;
    }();
    return ready;
}

struct PreviewUnref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using PreviewImage = std::unique_ptr<VipsImage, PreviewUnref>;

QByteArray previewTakeBuffer(void* buffer, size_t length)
{
    QByteArray bytes(static_cast<const char*>(buffer), qsizetype(length));
    g_free(buffer);
    return bytes;
}

bool previewSizeAllowed(VipsImage* header, const QString& what)
{
    const qint64 pixels = qint64(vips_image_get_width(header)) * vips_image_get_height(header);
    if (pixels <= maxSourcePixels) return true;
    previewLog(QStringLiteral("PREVIEW refused %1 of %2x%3")
                   .arg(what)
                   .arg(vips_image_get_width(header))
                   .arg(vips_image_get_height(header)));
    return false;
}

// A thumbnail of at most 512 pixels, turned upright; none for what does not decode, has no
// size, or announces more pixels than allowed.
PreviewImage previewThumbnailFromFile(const QString& path)
{
    if (!previewVipsReady()) return nullptr;
    const QByteArray native = QFile::encodeName(path);
    PreviewImage header(vips_image_new_from_file(native.constData(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!header) {
        vips_error_clear();
        return nullptr;
    }
    if (!previewSizeAllowed(header.get(), path)) return nullptr;
    VipsImage* out = nullptr;
    if (vips_thumbnail(native.constData(), &out, 512, "height", 512, "size", VIPS_SIZE_DOWN, nullptr) != 0) {
        vips_error_clear();
        return nullptr;
    }
    return PreviewImage(out);
}

PreviewImage previewThumbnailFromData(const QByteArray& data)
{
    if (!previewVipsReady() || data.isEmpty()) return nullptr;
    PreviewImage header(vips_image_new_from_buffer(data.constData(), size_t(data.size()), "", "access",
                                                   VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!header) {
        vips_error_clear();
        return nullptr;
    }
    if (!previewSizeAllowed(header.get(), QStringLiteral("pasteboard data"))) return nullptr;
    VipsImage* out = nullptr;
    if (vips_thumbnail_buffer(const_cast<char*>(data.constData()), size_t(data.size()), &out, 512, "height", 512,
                              "size", VIPS_SIZE_DOWN, nullptr) != 0) {
        vips_error_clear();
        return nullptr;
    }
    return PreviewImage(out);
}

std::optional<Preview> previewEncode(VipsImage* bitmap)
{
    if (!bitmap) return std::nullopt;
    const int width = vips_image_get_width(bitmap);
    const int height = vips_image_get_height(bitmap);
    if (width < 1 || height < 1) return std::nullopt;
    for (const int side : {128, 96, 64}) {
        // Never enlarged; each side at least one pixel.
        const double scale = std::min(double(side) / double(std::max(width, height)), 1.0);
        const int targetWidth = std::max(int(std::floor(width * scale)), 1);
        const int targetHeight = std::max(int(std::floor(height * scale)), 1);
        VipsImage* scaled = nullptr;
        if (targetWidth == width && targetHeight == height) {
            scaled = bitmap;
            g_object_ref(scaled);
        } else if (vips_resize(bitmap, &scaled, double(targetWidth) / width, "vscale", double(targetHeight) / height,
                               nullptr) != 0) {
            vips_error_clear();
            continue;
        }
        PreviewImage resized(scaled);
        if (vips_image_get_width(scaled) != targetWidth || vips_image_get_height(scaled) != targetHeight) {
            VipsImage* exact = nullptr;
            if (vips_embed(scaled, &exact, 0, 0, targetWidth, targetHeight, "extend", VIPS_EXTEND_COPY, nullptr) != 0) {
                vips_error_clear();
                continue;
            }
            resized.reset(exact);
        }
        void* buffer = nullptr;
        size_t length = 0;
        if (vips_pngsave_buffer(resized.get(), &buffer, &length, nullptr) == 0) {
            const QByteArray png = previewTakeBuffer(buffer, length);
            if (!png.isEmpty() && png.size() <= maxEncodedBytes)
                return Preview(QString::fromLatin1(png.toBase64()), PasteboardType::png);
        } else {
            vips_error_clear();
        }
        for (const int quality : {82, 68, 52}) {
            buffer = nullptr;
            length = 0;
            if (vips_jpegsave_buffer(resized.get(), &buffer, &length, "Q", quality, nullptr) != 0) {
                vips_error_clear();
                break;
            }
            const QByteArray jpeg = previewTakeBuffer(buffer, length);
            if (!jpeg.isEmpty() && jpeg.size() <= maxEncodedBytes)
                return Preview(QString::fromLatin1(jpeg.toBase64()), QStringLiteral("public.jpeg"));
        }
    }
    return std::nullopt;
}

bool previewIsImageOrPDFPath(const QString& path)
{
    static const QSet<QString> extensions{QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                          QStringLiteral("gif"),  QStringLiteral("bmp"),  QStringLiteral("tif"),
                                          QStringLiteral("tiff"), QStringLiteral("webp"), QStringLiteral("heic"),
                                          QStringLiteral("heif"), QStringLiteral("avif"), QStringLiteral("svg"),
                                          QStringLiteral("svgz"), QStringLiteral("ico"),  QStringLiteral("pdf")};
    const QString extension = QFileInfo(path).suffix().toLower();
    return !extension.isEmpty() && extensions.contains(extension);
}

bool previewIsImageOrPDFType(const QString& type)
{
    return ClipboardHistoryCapture::imageTypes().contains(type) || ClipboardHistoryCapture::pdfTypes().contains(type) ||
           ClipboardHistoryDatabase::typeConformsToImage(type) || ClipboardHistoryDatabase::typeConformsToPDF(type);
}

}  // namespace

std::optional<Preview> encodeClipboardHistoryPreviewImage(const QImage& bitmap)
{
    if (bitmap.isNull() || !previewVipsReady()) return std::nullopt;
    const QImage rgba = bitmap.convertToFormat(QImage::Format_RGBA8888);
    PreviewImage image(vips_image_new_from_memory_copy(rgba.constBits(), size_t(rgba.sizeInBytes()), rgba.width(),
                                                       rgba.height(), 4, VIPS_FORMAT_UCHAR));
    if (!image) {
        vips_error_clear();
        return std::nullopt;
    }
    return previewEncode(image.get());
}

bool isInForeignContainer(const QUrl& fileURL)
{
    const QString path = QDir::cleanPath(fileURL.toLocalFile());
    const QString container = QDir::cleanPath(sharedAppGroupContainerURL().toLocalFile());
    return !container.isEmpty() && (path == container || path.startsWith(container + QLatin1Char('/')));
}

std::optional<Preview> clipboardHistoryPreviewImage(const QList<PasteboardItem>& items, ClipboardHistoryKind kind,
                                                    const QList<QUrl>& fileURLs)
{
    const bool fileQualifies = std::any_of(fileURLs.begin(), fileURLs.end(),
                                           [](const QUrl& url) { return previewIsImageOrPDFPath(url.toLocalFile()); });
    if (!fileQualifies && kind != ClipboardHistoryKind::image && kind != ClipboardHistoryKind::pdf) return std::nullopt;

    QList<QUrl> candidates;
    QSet<QString> seen;
    for (const QUrl& url : PasteboardReading::readLocalFileURLs(items) + fileURLs) {
        if (!url.isLocalFile()) continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (seen.contains(path)) continue;
        seen.insert(path);
        if (previewIsImageOrPDFPath(path) && !isInForeignContainer(url)) candidates << QUrl::fromLocalFile(path);
    }
    for (const QUrl& candidate : candidates) {
        PreviewImage thumbnail = previewThumbnailFromFile(candidate.toLocalFile());
        if (!thumbnail) continue;
        if (auto preview = previewEncode(thumbnail.get())) return preview;
    }
    // The image on the pasteboard: its data of an image or PDF type, item by item.
    for (const auto& item : items)
        for (qsizetype i = 0; i < item.types.size() && i < item.data.size(); ++i) {
            if (!previewIsImageOrPDFType(item.types[i])) continue;
            PreviewImage thumbnail = previewThumbnailFromData(item.data[i]);
            if (!thumbnail) continue;
            return previewEncode(thumbnail.get());
        }
    return std::nullopt;
}

}  // namespace ClipboardHistoryPreviewImage
