#pragma once

#include "platform/Pasteboard.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

enum class ClipboardEditableTextEvidence { none, chromiumEditorMetadata };

// What a trigger reads from a pasteboard. Each function reads the items it is given (read once
// by the caller) and never changes the pasteboard.
namespace PasteboardReading {
inline const QString chromiumWebCustomDataType = QStringLiteral("org.chromium.web-custom-data");
inline const QString editorDataMarker = QStringLiteral("vscode-editor-data");
inline const QString legacyFilenamesPasteboardType = QStringLiteral("NSFilenamesPboardType");
const QStringList& fileDragPasteboardTypes();

QList<QUrl> readLocalFileURLs(const QList<PasteboardItem>& items);
std::optional<QString> triggerText(const QList<PasteboardItem>& items);
ClipboardEditableTextEvidence editableTextEvidence(const QList<PasteboardItem>& items);
QString triggerDisplayText(const std::optional<QString>& preferredText, const QList<QUrl>& urls);
bool isGeneratedImageFileName(const QString& string);
std::optional<QString> plainTextFromHTML(const QString& html);
QStringList deduplicatePreservingOrder(const QStringList& strings);
}  // namespace PasteboardReading
