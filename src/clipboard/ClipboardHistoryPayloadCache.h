#pragma once

#include "clipboard/ClipboardHistoryKeys.h"
#include "clipboard/model/ClipboardHistoryItem.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// The bulky parts of history items (pasteboard payloads, preview images) as sealed files beside
// the database: <id>.json and <id>.preview in the payload cache folder (0700, files 0600).
// Operations taking keys use them; the others derive them once for the call.
namespace ClipboardHistoryPayloadCache {

// The envelope {"version":1,"algorithm":"AES.GCM.256","combinedBase64":...}; none without keys.
std::optional<QByteArray> seal(const QByteArray& plaintext, const std::optional<ClipboardHistoryKeySet>& keys);
std::optional<QByteArray> open(const QByteArray& document, const std::optional<ClipboardHistoryKeySet>& keys);

void writePayloads(const QList<ClipboardHistoryPasteboardItemPayload>& payloads, const QString& itemID,
                   const std::optional<ClipboardHistoryKeySet>& keys);
void writePreview(const QString& base64Image, const QString& typeIdentifier, const QString& itemID,
                  const std::optional<ClipboardHistoryKeySet>& keys);

// The payload file's records (a sealed file, or a plain one as it stands); empty when there is
// none or it does not decode.
QList<ClipboardHistoryPasteboardItemPayload> readPayloads(const QString& itemID,
                                                          const std::optional<ClipboardHistoryKeySet>& keys);
// (base64 image, type identifier) of the preview file.
std::optional<std::pair<QString, QString>> preview(const QString& itemID,
                                                   const std::optional<ClipboardHistoryKeySet>& keys);
// The preview as an image of at most 512 pixels a side, kept in a small memory cache.
std::optional<QImage> previewImage(const QString& itemID);

// The item's files, its source file assets and its memory-cached preview; errors ignored.
void removeFiles(const QString& itemID);
void removeSourceFileAssets(const QString& itemID);
void removeAll();
// Removes the files and asset folders of items not in keep (a crash between a commit and
// the removal, or a capture never recorded, leaves such orphans).
int removeOrphans(const QSet<QString>& keep);

// A thumbnail of at most 512 pixels a side, orientation applied; none for bytes that are no image.
std::optional<QImage> makeHistoryThumbnailImage(const QByteArray& bytes);

QString payloadFilePath(const QString& itemID);
QString previewFilePath(const QString& itemID);

}  // namespace ClipboardHistoryPayloadCache
