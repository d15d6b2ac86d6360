#pragma once

#include "actions/RemoteResourceDownloading.h"
#include "foundation/QuivyxError.h"

// The download's own failures.
class RemoteResourceDownloadError : public QuivyxError {
public:
    enum Kind { httpStatus = 1, sizeLimitExceeded, unsupportedScheme, emptyResponse };
    static RemoteResourceDownloadError makeHttpStatus(int code);
    static RemoteResourceDownloadError makeSizeLimitExceeded(qint64 received, qint64 limit);
    static RemoteResourceDownloadError makeUnsupportedScheme();
    static RemoteResourceDownloadError makeEmptyResponse();
    Kind kind;

private:
    RemoteResourceDownloadError(Kind kind, QString description);
};

// Downloads remote resources named by a selection into a private folder of this user: the body
// is written as it arrives and the download stops once it passes the limit; the file gets its
// name (from the URL, the response or the caller, reduced to letters and digits, with the hash
// of the bytes) only when complete. Files are kept; a file of the same name is never rewritten.
class RemoteResourceDownloadService : public RemoteResourceDownloading {
public:
    static constexpr double requestTimeout = 30;

    static RemoteResourceDownloadService& shared();
    // Without a folder: "QuivyxRemoteResources" in the private temporary folder.
    explicit RemoteResourceDownloadService(std::optional<QString> destinationDirectory = std::nullopt);

    QCoro::Task<RemoteResourceDownloadResult> download(QUrl url, std::optional<QString> preferredFileName,
                                                       qint64 maximumBytes) override;

private:
    std::optional<QString> m_destinationDirectory;
};
