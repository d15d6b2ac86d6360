#include "clipboard/ClipboardHistoryPayloadCache.h"

#include "foundation/AppGroupContainer.h"
#include "foundation/Crypto.h"
#include "foundation/Json.h"

#include <QBuffer>
#include <QCache>
#include <QDir>
#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ClipboardHistoryPayloadCache {

namespace {

const char* const payloadCacheAssetFolders[] = {"Upload", "PayloadUpload", "Downloaded", "Captured"};

QString payloadCacheFolder()
{
    return sharedClipboardPayloadCacheDirectoryURL().toLocalFile();
}

bool payloadCacheMakeFolder()
{
    const QString folder = payloadCacheFolder();
    if (!QDir().mkpath(folder)) return false;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return true;
}

// Written to a private temporary file, then renamed over the target: a reader sees the old or
// the new file, never a part.
bool payloadCacheWriteAtomically(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary =
        target + ".tmp" + QByteArray::number(::getpid()) + "-" + QByteArray::number(quintptr(&bytes), 16);
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0) break;
        written += n;
    }
    const bool ok = written == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

std::optional<QByteArray> payloadCacheRead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

struct PayloadCachePreviews {
    std::mutex lock;
    QCache<QString, QImage> images{8388608};  // cost in bytes
};

PayloadCachePreviews& payloadCachePreviews()
{
    static PayloadCachePreviews previews;
    return previews;
}

// The plaintext of a preview file: type identifier, byte 0, image bytes.
std::optional<std::pair<QByteArray, QByteArray>> payloadCacheSplitPreview(
    const QString& itemID, const std::optional<ClipboardHistoryKeySet>& keys)
{
    const auto bytes = payloadCacheRead(previewFilePath(itemID));
    if (!bytes) return std::nullopt;
    const QByteArray plaintext = open(*bytes, keys).value_or(*bytes);
    const qsizetype zero = plaintext.indexOf('\0');
    if (zero < 0 || zero == plaintext.size() - 1) return std::nullopt;
    return std::make_pair(plaintext.left(zero), plaintext.mid(zero + 1));
}

}  // namespace

QString payloadFilePath(const QString& itemID)
{
    return payloadCacheFolder() + itemID.toUpper() + QStringLiteral(".json");
}

QString previewFilePath(const QString& itemID)
{
    return payloadCacheFolder() + itemID.toUpper() + QStringLiteral(".preview");
}

std::optional<QByteArray> seal(const QByteArray& plaintext, const std::optional<ClipboardHistoryKeySet>& keys)
{
    if (!keys) return std::nullopt;
    const auto box = Crypto::aesGcmSeal(keys->payloadCacheKey(), plaintext);
    if (!box) return std::nullopt;
    const Json envelope{
        {"version", 1}, {"algorithm", "AES.GCM.256"}, {"combinedBase64", box->toBase64().toStdString()}};
    return QByteArray::fromStdString(envelope.dump());
}

std::optional<QByteArray> open(const QByteArray& document, const std::optional<ClipboardHistoryKeySet>& keys)
{
    const auto envelope = JsonCoding::parse(document);
    if (!envelope || !envelope->is_object()) return std::nullopt;
    const auto version = envelope->find("version");
    const auto algorithm = envelope->find("algorithm");
    const auto combined = envelope->find("combinedBase64");
    if (version == envelope->end() || !JsonCoding::isKind<qint64>(*version) || version->get<double>() != 1)
        return std::nullopt;
    if (algorithm == envelope->end() || !algorithm->is_string() || algorithm->get<std::string>() != "AES.GCM.256")
        return std::nullopt;
    if (combined == envelope->end() || !combined->is_string()) return std::nullopt;
    const auto box = JsonCoding::fromBase64(QString::fromStdString(combined->get<std::string>()));
    if (!box || !keys) return std::nullopt;
    return Crypto::aesGcmOpen(keys->payloadCacheKey(), *box);
}

void writePayloads(const QList<ClipboardHistoryPasteboardItemPayload>& payloads, const QString& itemID,
                   const std::optional<ClipboardHistoryKeySet>& keys)
{
    if (payloads.isEmpty() || !payloadCacheMakeFolder()) return;
    Json list = Json::array();
    for (const auto& payload : payloads) list.push_back(payload.toJson());
    QByteArray plaintext = QByteArray::fromStdString(list.dump());
    const auto sealed = seal(plaintext, keys);
    wipeClipboardHistorySecret(plaintext);
    if (sealed) payloadCacheWriteAtomically(payloadFilePath(itemID), *sealed);
}

void writePreview(const QString& base64Image, const QString& typeIdentifier, const QString& itemID,
                  const std::optional<ClipboardHistoryKeySet>& keys)
{
    const auto image = JsonCoding::fromBase64(base64Image);
    if (!image || !payloadCacheMakeFolder()) return;
    const auto sealed = seal(typeIdentifier.toUtf8() + '\0' + *image, keys);
    if (sealed) payloadCacheWriteAtomically(previewFilePath(itemID), *sealed);
}

QList<ClipboardHistoryPasteboardItemPayload> readPayloads(const QString& itemID,
                                                          const std::optional<ClipboardHistoryKeySet>& keys)
{
    const auto bytes = payloadCacheRead(payloadFilePath(itemID));
    if (!bytes) return {};
    const QByteArray plaintext = open(*bytes, keys).value_or(*bytes);
    const auto json = JsonCoding::parse(plaintext);
    if (!json || !json->is_array()) return {};
    QList<ClipboardHistoryPasteboardItemPayload> payloads;
    try {
        for (const Json& element : *json) payloads.append(ClipboardHistoryPasteboardItemPayload::fromJson(element));
    } catch (const DecodingError&) {
        return {};
    }
    return payloads;
}

std::optional<std::pair<QString, QString>> preview(const QString& itemID,
                                                   const std::optional<ClipboardHistoryKeySet>& keys)
{
    const auto parts = payloadCacheSplitPreview(itemID, keys);
    if (!parts || parts->first.isEmpty()) return std::nullopt;
    const QString type = QString::fromUtf8(parts->first);
    if (type.toUtf8() != parts->first) return std::nullopt;  // not valid UTF-8
    return std::make_pair(QString::fromLatin1(parts->second.toBase64()), type);
}

std::optional<QImage> previewImage(const QString& itemID)
{
    auto& previews = payloadCachePreviews();
    {
        std::lock_guard guard(previews.lock);
        if (const QImage* cached = previews.images.object(itemID.toUpper())) return *cached;
    }
    const auto parts = payloadCacheSplitPreview(itemID, ClipboardHistoryKeySet::derive());
    if (!parts) return std::nullopt;
    auto image = makeHistoryThumbnailImage(parts->second);
    if (!image) return std::nullopt;
    const qsizetype cost = std::max<qsizetype>(parts->second.size(), image->sizeInBytes());
    std::lock_guard guard(previews.lock);
    // At most 30 previews, whatever their cost.
    if (previews.images.count() >= 30) previews.images.remove(previews.images.keys().constFirst());
    previews.images.insert(itemID.toUpper(), new QImage(*image), cost);
    return image;
}

void removeSourceFileAssets(const QString& itemID)
{
    const QString root = sharedClipboardHistorySourceFileAssetsDirectoryURL().toLocalFile();
    for (const char* folder : payloadCacheAssetFolders)
        QDir(root + QLatin1String(folder) + QLatin1Char('/') + itemID.toUpper()).removeRecursively();
}

void removeFiles(const QString& itemID)
{
    QFile::remove(payloadFilePath(itemID));
    QFile::remove(previewFilePath(itemID));
    removeSourceFileAssets(itemID);
    auto& previews = payloadCachePreviews();
    std::lock_guard guard(previews.lock);
    previews.images.remove(itemID.toUpper());
}

void removeAll()
{
    QDir(payloadCacheFolder()).removeRecursively();
    auto& previews = payloadCachePreviews();
    std::lock_guard guard(previews.lock);
    previews.images.clear();
}

int removeOrphans(const QSet<QString>& keep)
{
    int removed = 0;
    const QDir cache(payloadCacheFolder());
    for (const QFileInfo& entry : cache.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString id = entry.completeBaseName().section(QLatin1Char('.'), 0, 0).toUpper();
        const bool ours = entry.suffix() == QLatin1String("json") || entry.suffix() == QLatin1String("preview") ||
                          entry.fileName().contains(QLatin1String(".tmp"));
        if (ours && !keep.contains(id) && QFile::remove(entry.filePath())) ++removed;
    }
    const QString root = sharedClipboardHistorySourceFileAssetsDirectoryURL().toLocalFile();
    for (const char* folder : payloadCacheAssetFolders) {
        const QDir assets(root + QLatin1String(folder));
        for (const QFileInfo& entry : assets.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (!keep.contains(entry.fileName().toUpper()) && QDir(entry.filePath()).removeRecursively()) ++removed;
    }
    return removed;
}

std::optional<QImage> makeHistoryThumbnailImage(const QByteArray& bytes)
{
    if (bytes.isEmpty()) return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A decompression bomb announces its size: refuse it before decoding.
    if (size.isValid() && qint64(size.width()) * size.height() > 100'000'000) return std::nullopt;
    if (size.isValid() && std::max(size.width(), size.height()) > 512)
        reader.setScaledSize(size.scaled(512, 512, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    if (std::max(image.width(), image.height()) > 512)
        image = image.scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace ClipboardHistoryPayloadCache
