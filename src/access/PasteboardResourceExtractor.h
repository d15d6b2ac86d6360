#pragma once

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Turns copied or dragged pasteboard content into local files and remote http(s) URLs; data that
// exists only on the pasteboard (images, data URLs in HTML) is written to private temporary files.
// The reading functions take the items read once, so one extraction sees one state.
namespace PasteboardResourceExtractor {

struct ResourceReference {
    QString attribute;  // "src" or "href"
    QString value;      // as written
    bool operator==(const ResourceReference&) const = default;
};

struct DataBackedType {
    QString pasteboardType;
    QString fileExtension;
};

struct Result {
    QList<QUrl> localFileURLs;
    QList<QUrl> remoteURLs;
    bool didMaterializeData = false;
};

inline const QString temporaryFolderName = QStringLiteral("QuivyxSelectedResources");

const QList<DataBackedType>& dataBackedTypes();
const QStringList& plainTextTypes();
const QStringList& htmlTypes();
// Web archives a browser puts on the pasteboard: binary or XML property lists.
const QStringList& webArchiveTypes();
// Subframe archives are walked this many levels deep at most.
inline constexpr int maxSubframeArchiveDepth = 16;

Result extract(Pasteboard& pasteboard, bool acceptsAnyRemoteURL);
Result extract(const QList<PasteboardItem>& items, bool acceptsAnyRemoteURL);

QList<QUrl> uniqueRemoteURLs(const QList<QUrl>& urls);
QList<QUrl> normalizedLocalFileURLs(const QList<QUrl>& urls);
bool isStructuredTextCopy(const QList<PasteboardItem>& items);
QStringList distinctStrings(const QList<PasteboardItem>& items, const QStringList& types);
QString decodeHTMLEntities(const QString& text);
QList<ResourceReference> extractResourceReferences(const QString& html);
std::optional<QUrl> resolveReferenceURL(const QString& string);
std::optional<QUrl> writeTemporaryResource(const QByteArray& data, const QString& fileExtension, const QString& label);
QString stableDataHashHex(const QByteArray& data);
std::optional<QString> fileExtensionForMIMEType(const QString& mimeType);
std::optional<QString> fileExtensionForDataURLHeader(const QString& header);
// The extension a web-archive resource is written with: from its MIME type, else from a known
// extension of its URL's path (jpeg given as jpg).
std::optional<QString> fileExtensionForWebResource(const std::optional<QString>& mimeType,
                                                   const std::optional<QUrl>& url);
// The last path component of the URL without its extension; absent when that is empty.
std::optional<QString> webResourceBaseName(const std::optional<QUrl>& url);
QList<QUrl> pruneRedundantTIFFs(const QList<QUrl>& files, bool didMaterializeData);

// "As a whole": the first item that holds the type answers.
std::optional<QByteArray> dataForType(const QList<PasteboardItem>& items, const QString& type);
std::optional<QString> stringForType(const QList<PasteboardItem>& items, const QString& type);
bool isRemoteURL(const QUrl& url);

}  // namespace PasteboardResourceExtractor
