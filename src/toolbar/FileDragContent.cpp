#include "toolbar/FileDragContent.h"

#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "toolbar/NativeToolbarPresenter.h"

#include <QDir>
#include <QSet>

namespace FileDragContent {
namespace {
TextContent fileDragBaseContent(const QPointF& p)
{
    TextContent content;
    content.frame = QRectF(p.x(), p.y(), 1, 1);
    content.screenPosition = p;
    if (Workspace* workspace = Platform::current().workspace) {
        if (const std::optional<RunningApplication> app = workspace->frontmostApplication())
            content.bundleID = app->bundleIdentifier;
    }
    content.source = SelectionSource::fileDrag;
    content.canCut = false;
    content.canPaste = NativeToolbarPresenter::isAccessibilityTrusted();
    return content;
}
}  // namespace

TextContent makeFileDragTextContent(const QPointF& screenPoint)
{
    return fileDragBaseContent(screenPoint);
}

TextContent makeFileDropTextContentNow(const QList<QUrl>& localFileURLs, const QList<QUrl>& remoteURLs,
                                       const QPointF& screenPoint)
{
    TextContent content = fileDragBaseContent(screenPoint);
    QSet<QString> seen;
    QStringList lines;
    for (const QUrl& url : localFileURLs) {
        if (!url.isLocalFile()) continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (seen.contains(path)) continue;
        seen.insert(path);
        const QUrl standardized = QUrl::fromLocalFile(path);
        content.selectedFileURLs.append(standardized);
        lines << QString::fromUtf8(standardized.toEncoded());
    }
    content.selectedRemoteFileURLs = remoteURLs;
    for (const QUrl& url : remoteURLs) lines << QString::fromUtf8(url.toEncoded());
    content.text = lines.join(QLatin1Char('\n'));
    content.textRole = SelectionTextRole::fileReference;
    return content;
}

QCoro::Task<TextContent> makeFileDropTextContent(QList<QUrl> localFileURLs, QList<QUrl> remoteURLs, QPointF screenPoint)
{
    co_return makeFileDropTextContentNow(localFileURLs, remoteURLs, screenPoint);
}
}  // namespace FileDragContent
