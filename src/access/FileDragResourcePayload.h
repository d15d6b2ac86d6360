#pragma once

#include "platform/Pasteboard.h"

#include <QList>
#include <QUrl>

// The files and links of a file drag or of a drop on the toolbar.
struct FileDragResourcePayload {
    QList<QUrl> localFileURLs;
    QList<QUrl> remoteResourceURLs;
    bool operator==(const FileDragResourcePayload&) const = default;

    static FileDragResourcePayload fromPasteboard(Pasteboard& pasteboard);
    static FileDragResourcePayload fromItems(const QList<PasteboardItem>& items);
};
