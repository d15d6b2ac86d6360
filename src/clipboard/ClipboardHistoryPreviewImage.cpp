#include "clipboard/ClipboardHistoryPreviewImage.h"

#include "access/PasteboardReading.h"
#include "clipboard/ClipboardHistoryCapture.h"
#include "clipboard/ClipboardHistoryDatabase.h"
#include "diagnostics/LogManager.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/OnDemandLibrary.h"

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

// libvips and its image libraries (some sixty) are loaded with the first preview, not at start:
// its entry points are taken from the library by name.
struct PreviewVips {
    decltype(&vips_version) version = nullptr;
    decltype(&vips_init) init = nullptr;
    decltype(&vips_cache_set_max) cacheSetMax = nullptr;
    decltype(&vips_error_clear) errorClear = nullptr;
    decltype(&vips_image_get_width) imageGetWidth = nullptr;
    decltype(&vips_image_get_height) imageGetHeight = nullptr;
    decltype(&vips_image_new_from_file) imageNewFromFile = nullptr;
    decltype(&vips_image_new_from_buffer) imageNewFromBuffer = nullptr;
    decltype(&vips_image_new_from_memory_copy) imageNewFromMemoryCopy = nullptr;
    decltype(&vips_thumbnail) thumbnail = nullptr;
    decltype(&vips_thumbnail_buffer) thumbnailBuffer = nullptr;
    decltype(&vips_resize) resize = nullptr;
    decltype(&vips_embed) embed = nullptr;
    decltype(&vips_pngsave_buffer) pngsaveBuffer = nullptr;
    decltype(&vips_jpegsave_buffer) jpegsaveBuffer = nullptr;
    decltype(&g_object_ref) objectRef = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_free) free = nullptr;
};

OnDemandLibrary& previewVipsLibrary()
{
    static OnDemandLibrary library(QStringLiteral("libvips.so.%1").arg(VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE),
                                   QStringLiteral("previews of images in the clipboard history"));
    return library;
}

// The entry points, once the library is loaded and initialized; none when it cannot be.
const PreviewVips* previewVips()
{
    static const std::optional<PreviewVips> api = []() -> std::optional<PreviewVips> {
        OnDemandLibrary& library = previewVipsLibrary();
        if (!library.load()) return std::nullopt;
        PreviewVips v;
        QStringList missing;
        const auto resolve = [&](auto& entry, const char* name) {
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(library.symbol(name));
            if (!entry) missing << QString::fromLatin1(name);
        };
        resolve(v.version, "vips_version");
        resolve(v.init, "vips_init");
        resolve(v.cacheSetMax, "vips_cache_set_max");
        resolve(v.errorClear, "vips_error_clear");
        resolve(v.imageGetWidth, "vips_image_get_width");
        resolve(v.imageGetHeight, "vips_image_get_height");
        resolve(v.imageNewFromFile, "vips_image_new_from_file");
        resolve(v.imageNewFromBuffer, "vips_image_new_from_buffer");
        resolve(v.imageNewFromMemoryCopy, "vips_image_new_from_memory_copy");
        resolve(v.thumbnail, "vips_thumbnail");
        resolve(v.thumbnailBuffer, "vips_thumbnail_buffer");
        resolve(v.resize, "vips_resize");
        resolve(v.embed, "vips_embed");
        resolve(v.pngsaveBuffer, "vips_pngsave_buffer");
        resolve(v.jpegsaveBuffer, "vips_jpegsave_buffer");
        resolve(v.objectRef, "g_object_ref");
        resolve(v.objectUnref, "g_object_unref");
        resolve(v.free, "g_free");
        if (!missing.isEmpty()) {
            previewLog(QStringLiteral("PREVIEW unavailable: %1 lacks %2").arg(library.fileName(), missing.join(u' ')));
            return std::nullopt;
        }
        // What VIPS_INIT checks: the library's interface is the one these entry points were built for.
        const int interface = v.version(3) - v.version(5);
        if (interface != VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE) {
            previewLog(QStringLiteral("PREVIEW unavailable: %1 has interface %2, built for %3")
                           .arg(library.fileName())
                           .arg(interface)
                           .arg(VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE));
            return std::nullopt;
        }
        if (v.init("quivyx") != 0) return std::nullopt;
        v.cacheSetMax(0);  // sources are read once: nothing worth caching
        return v;
    }();
    return api ? &*api : nullptr;
}

bool previewVipsReady()
{
    return previewVips() != nullptr;
}

struct PreviewUnref {
    void operator()(VipsImage* image) const { previewVips()->objectUnref(image); }
};
using PreviewImage = std::unique_ptr<VipsImage, PreviewUnref>;

QByteArray previewTakeBuffer(void* buffer, size_t length)
{
    QByteArray bytes(static_cast<const char*>(buffer), qsizetype(length));
    previewVips()->free(buffer);
    return bytes;
}

bool previewSizeAllowed(VipsImage* header, const QString& what)
{
    const qint64 pixels = qint64(previewVips()->imageGetWidth(header)) * previewVips()->imageGetHeight(header);
    if (pixels <= maxSourcePixels) return true;
    previewLog(QStringLiteral("PREVIEW refused %1 of %2x%3")
                   .arg(what)
                   .arg(previewVips()->imageGetWidth(header))
                   .arg(previewVips()->imageGetHeight(header)));
    return false;
}

// A thumbnail of at most 512 pixels, turned upright; none for what does not decode, has no
// size, or announces more pixels than allowed.
PreviewImage previewThumbnailFromFile(const QString& path)
{
    if (!previewVipsReady()) return nullptr;
    const QByteArray native = QFile::encodeName(path);
    PreviewImage header(previewVips()->imageNewFromFile(native.constData(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!header) {
        previewVips()->errorClear();
        return nullptr;
    }
    if (!previewSizeAllowed(header.get(), path)) return nullptr;
    VipsImage* out = nullptr;
    if (previewVips()->thumbnail(native.constData(), &out, 512, "height", 512, "size", VIPS_SIZE_DOWN, nullptr) != 0) {
        previewVips()->errorClear();
        return nullptr;
    }
    return PreviewImage(out);
}

PreviewImage previewThumbnailFromData(const QByteArray& data)
{
    if (!previewVipsReady() || data.isEmpty()) return nullptr;
    PreviewImage header(previewVips()->imageNewFromBuffer(data.constData(), size_t(data.size()), "", "access",
                                                          VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!header) {
        previewVips()->errorClear();
        return nullptr;
    }
    if (!previewSizeAllowed(header.get(), QStringLiteral("pasteboard data"))) return nullptr;
    VipsImage* out = nullptr;
    if (previewVips()->thumbnailBuffer(const_cast<char*>(data.constData()), size_t(data.size()), &out, 512, "height",
                                       512, "size", VIPS_SIZE_DOWN, nullptr) != 0) {
        previewVips()->errorClear();
        return nullptr;
    }
    return PreviewImage(out);
}

std::optional<Preview> previewEncode(VipsImage* bitmap)
{
    if (!bitmap) return std::nullopt;
    const int width = previewVips()->imageGetWidth(bitmap);
    const int height = previewVips()->imageGetHeight(bitmap);
    if (width < 1 || height < 1) return std::nullopt;
    for (const int side : {128, 96, 64}) {
        // Never enlarged; each side at least one pixel.
        const double scale = std::min(double(side) / double(std::max(width, height)), 1.0);
        const int targetWidth = std::max(int(std::floor(width * scale)), 1);
        const int targetHeight = std::max(int(std::floor(height * scale)), 1);
        VipsImage* scaled = nullptr;
        if (targetWidth == width && targetHeight == height) {
            scaled = bitmap;
            previewVips()->objectRef(scaled);
        } else if (previewVips()->resize(bitmap, &scaled, double(targetWidth) / width, "vscale",
                                         double(targetHeight) / height, nullptr) != 0) {
            previewVips()->errorClear();
            continue;
        }
        PreviewImage resized(scaled);
        if (previewVips()->imageGetWidth(scaled) != targetWidth ||
            previewVips()->imageGetHeight(scaled) != targetHeight) {
            VipsImage* exact = nullptr;
            if (previewVips()->embed(scaled, &exact, 0, 0, targetWidth, targetHeight, "extend", VIPS_EXTEND_COPY,
                                     nullptr) != 0) {
                previewVips()->errorClear();
                continue;
            }
            resized.reset(exact);
        }
        void* buffer = nullptr;
        size_t length = 0;
        if (previewVips()->pngsaveBuffer(resized.get(), &buffer, &length, nullptr) == 0) {
            const QByteArray png = previewTakeBuffer(buffer, length);
            if (!png.isEmpty() && png.size() <= maxEncodedBytes)
                return Preview(QString::fromLatin1(png.toBase64()), PasteboardType::png);
        } else {
            previewVips()->errorClear();
        }
        for (const int quality : {82, 68, 52}) {
            buffer = nullptr;
            length = 0;
            if (previewVips()->jpegsaveBuffer(resized.get(), &buffer, &length, "Q", quality, nullptr) != 0) {
                previewVips()->errorClear();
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
    PreviewImage image(previewVips()->imageNewFromMemoryCopy(rgba.constBits(), size_t(rgba.sizeInBytes()), rgba.width(),
                                                             rgba.height(), 4, VIPS_FORMAT_UCHAR));
    if (!image) {
        previewVips()->errorClear();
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
