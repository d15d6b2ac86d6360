#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// Puts image bytes on the general pasteboard, in place or as a temporary file, and replaces the
// user's selection with an image. Each temporary file goes into a fresh private folder of its own,
// so a later write never replaces a file that history or the pasteboard may still name.
namespace PasteboardImageWriter {
inline const QString temporaryFolderName = QStringLiteral("QuivyxClipboardImages");
inline constexpr double deleteDelay = 0.18;
inline constexpr double pasteAfterDeleteDelay = 0.08;

bool writeImageToPasteboard(const QByteArray& bytes, const std::optional<QString>& mimeType,
                            const std::optional<QString>& fileName, bool asFile);
bool writeImageFileToPasteboard(const QByteArray& bytes, const std::optional<QString>& mimeType,
                                const std::optional<QString>& fileName);
void replaceSelectionWithImage(const QByteArray& bytes, const std::optional<QString>& sourceBundleIdentifier,
                               const std::optional<QString>& typeIdentifier);

std::optional<QString> imagePasteboardType(const std::optional<QString>& mimeType,
                                           const std::optional<QString>& fileName);
std::optional<QString> imageFileExtension(const std::optional<QString>& mimeType,
                                          const std::optional<QString>& fileName);
QString sanitizedImageFileName(const std::optional<QString>& preferredName, const QString& fallbackName,
                               const QString& extension);
std::optional<QUrl> writeTemporaryImageFile(const QByteArray& bytes, const std::optional<QString>& mimeType,
                                            const std::optional<QString>& fileName);
bool writeFileURLToPasteboard(const QUrl& fileURL);
}  // namespace PasteboardImageWriter
