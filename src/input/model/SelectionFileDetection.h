#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// A local file that a selection names.
struct SelectedFileContext {
    QString path;           // standardized file path
    QString fileURL;        // absolute string of the standardized "file:" URL
    QString fileName;       // last path component
    QString fileExtension;  // lower case, empty when there is none
    bool operator==(const SelectedFileContext&) const = default;
};

// A remote resource that a selection names.
struct SelectedRemoteFileContext {
    QString url;  // absolute string
    QString fileName;
    QString fileExtension;  // lower case
    bool operator==(const SelectedRemoteFileContext&) const = default;
};

// Pure helpers that find files and links in selected text. They live beside the selection model,
// which needs them for its content tests; the action context builds on the same functions.
namespace SelectionFileDetection {

// The path extension of a URL's last path component ("" when there is none).
QString pathExtension(const QUrl& url);
// http or https (any case) with a non-blank path extension.
bool isRemoteFileURL(const QUrl& url);
std::optional<QUrl> remoteURLCandidate(const QString& string, bool fileOnly);
// The http and https URLs in a text: whitespace-separated tokens first, then links found inside
// the text; with fileOnly only those whose path has an extension. De-duplicated, order kept.
QList<QUrl> detectRemoteURLs(const QString& text, bool fileOnly);
QList<SelectedRemoteFileContext> filterRemoteResourceURLs(const QList<QUrl>& urls);
QStringList fileCandidateTokens(const QString& text);
std::optional<QUrl> localFileURLFromString(const QString& string);
// Local file paths in a text; empty for an empty text and for one over 4096 UTF-16 code units.
// No file-system access.
QList<SelectedFileContext> detectLocalFileURLs(const QString& text);
QList<SelectedFileContext> fileContexts(const QList<QUrl>& urls);

}  // namespace SelectionFileDetection
