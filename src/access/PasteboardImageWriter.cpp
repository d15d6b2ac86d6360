#include "access/PasteboardImageWriter.h"

#include "access/AXManager.h"
#include "access/AccessStrings.h"
#include "access/AccessibilityManager.h"
#include "access/ClipboardMonitorSuppression.h"
#include "access/InjectedShortcutEventLedger.h"
#include "access/PasteboardWriter.h"
#include "access/PrivateTemporaryFolder.h"
#include "access/ToastPresenter.h"
#include "foundation/Localization.h"
#include "foundation/PropertyList.h"
#include "foundation/Queues.h"
#include "foundation/Scheduler.h"
#include "foundation/Uuid.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>

namespace PasteboardImageWriter {

namespace {
struct Row {
    const char* pasteboardType;
    const char* extension;
};
const QHash<QString, Row>& table()
{
    static const QHash<QString, Row> t{
        {"image/png", {"public.png", "png"}},         {"image/jpeg", {"public.jpeg", "jpg"}},
        {"image/jpg", {"public.jpeg", "jpg"}},        {"image/tiff", {"public.tiff", "tiff"}},
        {"image/gif", {"com.compuserve.gif", "gif"}}, {"image/heic", {"public.heic", "heic"}},
        {"image/heif", {"public.heif", "heif"}},      {"image/webp", {"org.webmproject.webp", "webp"}},
        {"image/bmp", {"com.microsoft.bmp", "bmp"}},  {"image/x-ms-bmp", {"com.microsoft.bmp", "bmp"}}};
    return t;
}
std::optional<Row> rowFor(const std::optional<QString>& mimeType)
{
    if (!mimeType) return std::nullopt;
    auto it = table().constFind(mimeType->trimmed().toLower());
    if (it == table().constEnd()) return std::nullopt;
    return *it;
}

void markWrite()
{
    ClipboardMonitorSuppression::shared().setCopyMonitorSuppressed(true);
}

Pasteboard* pasteboard()
{
    return Platform::current().pasteboard;
}

std::optional<QByteArray> encoded(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format) || data.isEmpty()) return std::nullopt;
    return data;
}

// The decoded image's TIFF rendering.
std::optional<QPair<QString, QByteArray>> rendering(const QImage& image)
{
    if (auto data = encoded(image, "TIFF")) return qMakePair(PasteboardType::tiff, *data);
    return std::nullopt;
}

template <class T>
T onMain(const std::function<T()>& fn)
{
    if (MainQueue::isCurrent()) return fn();
    T result{};
    MainQueue::sync([&] { result = fn(); });
    return result;
}

void notice(const char* text)
{
    registerAccessStrings();
    showBasicModeNotice(localized(text));
}
}  // namespace

std::optional<QString> imagePasteboardType(const std::optional<QString>& mimeType,
                                           const std::optional<QString>& fileName)
{
    if (auto row = rowFor(mimeType)) return QString::fromLatin1(row->pasteboardType);
    if (!fileName) return std::nullopt;
    QStringList pieces = fileName->split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return std::nullopt;
    const QMimeType mime =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + pieces.last(), QMimeDatabase::MatchExtension);
    if (!mime.isValid() || mime.isDefault()) return std::nullopt;
    return PasteboardTypes::typeForMimeType(mime.name());
}

std::optional<QString> imageFileExtension(const std::optional<QString>& mimeType,
                                          const std::optional<QString>& fileName)
{
    if (fileName) {
        QString ext = QFileInfo(*fileName).suffix().trimmed().toLower();
        if (!ext.isEmpty()) return ext == QLatin1String("jpeg") ? QStringLiteral("jpg") : ext;
    }
    if (auto row = rowFor(mimeType)) return QString::fromLatin1(row->extension);
    return std::nullopt;
}

QString sanitizedImageFileName(const std::optional<QString>& preferredName, const QString& fallbackName,
                               const QString& extension)
{
    QString candidate = preferredName ? QFileInfo(*preferredName).fileName() : QString();
    if (preferredName && preferredName->endsWith(QLatin1Char('/'))) candidate.clear();
    if (candidate.isEmpty()) candidate = fallbackName;
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QStringList pieces;
    QString piece;
    for (QChar c : candidate) {
        if (forbidden.contains(c) || c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (!piece.isEmpty()) pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty()) pieces << piece;
    QString name = pieces.join(QLatin1Char('_')).trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) name = fallbackName;
    if (QFileInfo(name).suffix().isEmpty()) name += QLatin1Char('.') + extension;
    return name;
}

std::optional<QUrl> writeTemporaryImageFile(const QByteArray& bytes, const std::optional<QString>& mimeType,
                                            const std::optional<QString>& fileName)
{
    const QString extension = imageFileExtension(mimeType, fileName).value_or(QStringLiteral("png"));
    const QString fallback = QStringLiteral("quivyx-image-") + Uuid::make() + QLatin1Char('.') + extension;
    const QString name = sanitizedImageFileName(fileName, fallback, extension);
    std::optional<QString> folder = PrivateTemporaryFolder::folder(temporaryFolderName);
    if (!folder) return std::nullopt;
    std::optional<QString> own = PrivateTemporaryFolder::makeUniqueSubfolder(*folder);
    if (!own) return std::nullopt;
    return PrivateTemporaryFolder::writeFile(*own, name, bytes);
}

bool writeFileURLToPasteboard(const QUrl& fileURL)
{
    Pasteboard* pb = pasteboard();
    if (!pb) return false;
    markWrite();
    pb->clearContents();
    if (!pb->writeFileURLs({fileURL})) {
        pb->clearContents();
        return false;
    }
    // The legacy file-name list as well; left out for a path that XML would not carry unchanged
    // (a carriage return becomes a line feed, control characters cannot be written).
    const QString path = fileURL.toLocalFile();
    if (!path.contains(QLatin1Char('\r')))
        if (std::optional<QByteArray> plist = PropertyList::fromStringList({path}).toXML())
            pb->setData(*plist, QStringLiteral("NSFilenamesPboardType"));
    return true;
}

bool writeImageFileToPasteboard(const QByteArray& bytes, const std::optional<QString>& mimeType,
                                const std::optional<QString>& fileName)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return false;
    std::optional<QUrl> url = writeTemporaryImageFile(bytes, mimeType, fileName);
    if (!url) return false;
    return onMain<bool>([&] { return writeFileURLToPasteboard(*url); });
}

bool writeImageToPasteboard(const QByteArray& bytes, const std::optional<QString>& mimeType,
                            const std::optional<QString>& fileName, bool asFile)
{
    if (asFile) return writeImageFileToPasteboard(bytes, mimeType, fileName);
    return onMain<bool>([&] {
        const QImage image = QImage::fromData(bytes);
        Pasteboard* pb = pasteboard();
        if (image.isNull() || !pb) return false;
        markWrite();
        pb->clearContents();
        PasteboardItem item;
        if (auto type = imagePasteboardType(mimeType, fileName)) item.setData(*type, bytes);
        const auto own = rendering(image);
        if (own) item.setData(own->first, own->second);
        if (!item.types.isEmpty() && pb->writeItems({item})) return true;
        pb->clearContents();
        if (!own) return false;
        PasteboardItem fallback;
        fallback.setData(own->first, own->second);
        return pb->writeItems({fallback});
    });
}

void replaceSelectionWithImage(const QByteArray& bytes, const std::optional<QString>& sourceBundleIdentifier,
                               const std::optional<QString>& typeIdentifier)
{
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        notice("Failed to prepare the compressed image for replacement.");
        return;
    }
    Pasteboard* pb = pasteboard();
    if (!pb) return;
    markWrite();
    pb->clearContents();
    bool written = typeIdentifier && !typeIdentifier->isEmpty() && pb->setData(bytes, *typeIdentifier);
    if (!written) {
        // The image object: PNG, the image type X clients ask for, beside the TIFF rendering.
        if (const auto png = encoded(image, "PNG")) pb->setData(*png, PasteboardType::png);
        if (const auto own = rendering(image)) pb->setData(own->second, own->first);
    }
    if (!AccessibilityManager::shared().isTrusted()) {
        notice("Basic mode cannot replace the current selection automatically. The compressed image is on your "
               "clipboard.");
        return;
    }
    PasteboardWriter::reactivatePreviousApplication(sourceBundleIdentifier);
    Scheduler::shared().after(fromSeconds(deleteDelay), [sourceBundleIdentifier] {
        // Delete only into the source's editable focus: in a file manager it would trash files.
        Workspace* workspace = Platform::current().workspace;
        std::optional<RunningApplication> front = workspace ? workspace->frontmostApplication() : std::nullopt;
        const bool isSource = front && (!sourceBundleIdentifier || front->bundleIdentifier == sourceBundleIdentifier);
        if (isSource) {
            std::optional<AccessUIElementPtr> focus = AXManager::shared().focusedEditableElement(*front);
            AccessibilityService* ax = AccessUIElement::service();
            const AXResult<qint32> owner =
                focus && ax ? ax->pid((*focus)->element()) : AXResult<qint32>{AXErrorCode::failure, -1};
            if (owner.ok() && owner.value == front->processIdentifier) postInjectedKeyStroke(51, 0);
        }
        Scheduler::shared().after(fromSeconds(pasteAfterDeleteDelay), [] {
            PasteboardWriter::pasteIntoFrontmostApp();
            notice("Compressed image is on the clipboard and Quivyx attempted to replace the current selection.");
        });
    });
}

}  // namespace PasteboardImageWriter
