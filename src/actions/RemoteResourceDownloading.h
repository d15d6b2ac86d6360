#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <qcoro/qcorotask.h>

#include "actions/ActionContext.h"

// Downloads one remote resource into a local file. Fails with RemoteResourceDownloadError, a
// transport error or a file-system error.
class RemoteResourceDownloading {
public:
    virtual ~RemoteResourceDownloading() = default;
    virtual QCoro::Task<RemoteResourceDownloadResult> download(QUrl url, std::optional<QString> preferredFileName,
                                                               qint64 maximumBytes) = 0;
};
