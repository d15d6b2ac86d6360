#pragma once

#include "clipboard/model/ClipboardHistoryItem.h"
#include "platform/Pasteboard.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

// The small picture a history record of an image, a PDF or image files carries: PNG within
// 65,536 bytes at a longer side of 128, 96 or 64 pixels, else JPEG at falling qualities. Sources
// are read as thumbnails of at most 512 pixels; one above 100 megapixels is refused unread.
namespace ClipboardHistoryPreviewImage {

constexpr qint64 maxSourcePixels = 100'000'000;
constexpr qsizetype maxEncodedBytes = 65536;

// (Base64 text, type identifier: "public.png" or "public.jpeg").
using Preview = std::pair<QString, QString>;

// From the capture's image or PDF files (file URLs on the pasteboard, then fileURLs), else from
// the image or PDF data on the pasteboard. None when nothing gives a picture.
std::optional<Preview> clipboardHistoryPreviewImage(const QList<PasteboardItem>& items, ClipboardHistoryKind kind,
                                                    const QList<QUrl>& fileURLs);
std::optional<Preview> encodeClipboardHistoryPreviewImage(const QImage& bitmap);
// Files in our own shared container (captured images among them) are never a preview source.
bool isInForeignContainer(const QUrl& fileURL);

}  // namespace ClipboardHistoryPreviewImage
