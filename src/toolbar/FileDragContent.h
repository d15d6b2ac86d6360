#pragma once

#include "input/model/TextContent.h"

#include <QList>
#include <QPointF>
#include <QUrl>
#include <qcoro/qcorotask.h>

// The contents a file-drag toolbar works on: the toolbar raised during the drag, and the
// resources dropped on one of its items.
namespace FileDragContent {
// Empty text, a 1 by 1 frame at the point, the frontmost application, paste allowed when global
// input works.
TextContent makeFileDragTextContent(const QPointF& screenPoint);
// The dropped local files (standardized, each path once) and remote URLs (as received), their
// texts one per line, as file references.
TextContent makeFileDropTextContentNow(const QList<QUrl>& localFileURLs, const QList<QUrl>& remoteURLs,
                                       const QPointF& screenPoint);
QCoro::Task<TextContent> makeFileDropTextContent(QList<QUrl> localFileURLs, QList<QUrl> remoteURLs,
                                                 QPointF screenPoint);
}  // namespace FileDragContent
