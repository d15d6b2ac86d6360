#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

// File names and URL lists of remote resource downloads (pure functions).

// The "filename" (or "filename*") of a Content-Disposition header value, percent-decoded.
std::optional<QString> contentDispositionFileName(const std::optional<QByteArray>& headerValue);
std::optional<QString> fileExtensionForMIMEType(const std::optional<QString>& mimeType);
// The alphanumeric runs of the string joined with "-", or the fallback when there are none.
QString sanitizedFileNameComponent(const QString& string, const QString& fallback);
// Base name (sanitized), "-", the 16-digit hash of the bytes, and the extension when there is one.
// `suggestedFileName` is what the response suggests (Content-Disposition, else the URL's name).
QString downloadFileName(const QUrl& sourceURL, const std::optional<QString>& contentDispositionName,
                         const std::optional<QString>& preferredFileName, const std::optional<QString>& mimeType,
                         const QString& dataHashHex);
QString inferImageFileExtension(const QUrl& url, const std::optional<QString>& mimeType,
                                const QSet<QString>& allowedExtensions, const QString& fallbackExtension);
QString remoteResourceBaseName(const QUrl& url);

// The explicit remote URLs, then the file links of the text; http and https only, once each.
QList<QUrl> remoteDownloadURLs(const QString& text, const QList<QUrl>& explicitRemoteURLs);
QList<QUrl> uniqueStandardizedFileURLs(const QList<QUrl>& urls);
QString joinedAbsoluteURLText(const QList<QUrl>& first, const QList<QUrl>& second);

// The 64-bit hash of stableDataHashHex, fed piece by piece.
class StableDataHasher {
public:
    void add(const QByteArray& bytes);
    QString hex() const;

private:
    quint64 m_state = 0x14650fb0739d0383ULL;
};
