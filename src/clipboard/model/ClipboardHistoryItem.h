#pragma once

#include "clipboard/model/ClipboardHistoryTag.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// What a history entry holds. Stored as its name.
enum class ClipboardHistoryKind { text, link, file, remoteFile, image, pdf, richText, mixed, unknown };
QString toString(ClipboardHistoryKind kind);
std::optional<ClipboardHistoryKind> clipboardHistoryKindFromString(const QString& text);
const QList<ClipboardHistoryKind>& allClipboardHistoryKinds();

// How the content last reached the pasteboard.
enum class ClipboardHistoryOperation { copy, cut, programmatic, unknown };
QString toString(ClipboardHistoryOperation operation);
std::optional<ClipboardHistoryOperation> clipboardHistoryOperationFromString(const QString& text);

// One type of data of one pasteboard item.
struct ClipboardHistoryPasteboardRepresentation {
    QString typeIdentifier;
    QString base64Data;  // standard base64, no line breaks
    qint64 byteCount = 0;

    bool operator==(const ClipboardHistoryPasteboardRepresentation&) const = default;
    nlohmann::json toJson() const;
    // toJson().dump()'s bytes, written directly: every capture seals one, and building the
    // document first cost several times the encryption.
    QByteArray toJsonBytes() const;
    // Throws DecodingError on a missing, null or mistyped key.
    static ClipboardHistoryPasteboardRepresentation fromJson(const nlohmann::json& json);
};

// One pasteboard item: its types in the pasteboard's order.
struct ClipboardHistoryPasteboardItemPayload {
    QList<ClipboardHistoryPasteboardRepresentation> representations;

    bool operator==(const ClipboardHistoryPasteboardItemPayload&) const = default;
    nlohmann::json toJson() const;
    // toJson().dump()'s bytes, written directly: every capture seals one, and building the
    // document first cost several times the encryption.
    QByteArray toJsonBytes() const;
    static ClipboardHistoryPasteboardItemPayload fromJson(const nlohmann::json& json);
};

// The application a capture came from.
struct ClipboardHistorySourceApplication {
    std::optional<QString> bundleIdentifier;
    std::optional<QString> localizedName;
};

// One entry of the clipboard history. A plain value: changes are made on copies.
struct ClipboardHistoryItem {
    QString id;  // upper-case UUID text
    QString contentHash;
    ClipboardHistoryKind kind = ClipboardHistoryKind::unknown;
    ClipboardHistoryOperation operation = ClipboardHistoryOperation::unknown;
    QString preview;
    std::optional<QString> fullText;
    QStringList localFilePaths;
    QStringList localFileBookmarkDataBase64s;  // empty or parallel to localFilePaths
    QStringList localDirectoryPaths;
    QStringList remoteURLStrings;
    std::optional<QString> sourceAppBundleID;
    std::optional<QString> sourceAppName;
    QStringList typeIdentifiers;
    std::optional<QString> previewImageDataBase64;
    std::optional<QString> previewImageTypeIdentifier;
    qint64 itemCount = 0;
    qint64 byteCount = 0;
    QList<ClipboardHistoryPasteboardItemPayload> payloads;
    double createdAt = 0;  // seconds since 1970
    double updatedAt = 0;
    std::optional<double> lastPastedAt;
    qint64 copyCount = 1;
    qint64 pasteCount = 0;
    bool isFavorite = false;
    QList<ClipboardHistoryTag> tags;

    bool operator==(const ClipboardHistoryItem&) const = default;

    // Dates as ISO 8601 with whole seconds; the six optional fields are left out when absent.
    nlohmann::json toJson() const;
    // toJson().dump()'s bytes, written directly: every capture seals one, and building the
    // document first cost several times the encryption.
    QByteArray toJsonBytes() const;
    // Throws DecodingError naming the key when a required key is missing, null or mistyped, or an
    // enumeration string is unknown.
    static ClipboardHistoryItem fromJson(const nlohmann::json& json);

    ClipboardHistoryItem repeatedCopy(double date, ClipboardHistoryOperation newOperation,
                                      const std::optional<ClipboardHistorySourceApplication>& source) const;
    ClipboardHistoryItem withoutPayloads() const;
    ClipboardHistoryItem withoutPreviewImageData() const;
    ClipboardHistoryItem replacingPayloads(const QList<ClipboardHistoryPasteboardItemPayload>& newPayloads) const;
    ClipboardHistoryItem replacingPreviewImage(const std::optional<QString>& base64,
                                               const std::optional<QString>& typeIdentifier) const;
    ClipboardHistoryItem replacingLocalFiles(const QStringList& paths, const QStringList& bookmarks) const;
};

// Dates of the stored and synced documents: "2024-05-01T10:20:30Z", the fraction dropped.
QString clipboardHistoryDateText(double secondsSince1970);
std::optional<double> clipboardHistoryDateFromText(const QString& text);
