#include "input/model/TextContent.h"

#include <QStringList>

#include "foundation/Text.h"
#include "input/model/SelectionFileDetection.h"

namespace {
bool samePoint(const std::optional<QPointF>& a, const std::optional<QPointF>& b)
{
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->x() == b->x() && a->y() == b->y());
}

bool sameRect(const std::optional<QRectF>& a, const std::optional<QRectF>& b)
{
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->x() == b->x() && a->y() == b->y() && a->width() == b->width() && a->height() == b->height());
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
}  // namespace

bool TextContent::operator==(const TextContent& other) const
{
    return text == other.text && textRole == other.textRole && selectedFileURLs == other.selectedFileURLs &&
           selectedRemoteFileURLs == other.selectedRemoteFileURLs && bundleID == other.bundleID &&
           source == other.source && canCut == other.canCut && canPaste == other.canPaste &&
           sameRect(pendingOCRRegion, other.pendingOCRRegion) &&
           pendingOCRResponseKinds == other.pendingOCRResponseKinds && samePoint(screenPosition, other.screenPosition);
}

bool TextContent::isActionableText(const QString& text, bool hasFileCandidates, SelectionTextRole role)
{
    if (text.trimmed().isEmpty()) return false;
    switch (role) {
    case SelectionTextRole::automatic: return !hasFileCandidates;
    case SelectionTextRole::actionable: return true;
    case SelectionTextRole::fileReference: return false;
    }
    return false;
}

bool TextContent::hasFileCandidates() const
{
    using namespace SelectionFileDetection;
    if (!selectedFileURLs.isEmpty()) return true;
    if (!filterRemoteResourceURLs(selectedRemoteFileURLs).isEmpty()) return true;
    if (!detectLocalFileURLs(text).isEmpty()) return true;
    return !detectRemoteURLs(text, true).isEmpty();
}

bool TextContent::hasPendingOCRSelection() const
{
    return source == SelectionSource::ocr && pendingOCRRegion.has_value() && !pendingOCRResponseKinds.isEmpty();
}

bool TextContent::hasContent() const
{
    if (!text.trimmed().isEmpty()) return true;
    if (hasFileCandidates()) return true;
    return hasPendingOCRSelection();
}

QString TextContent::extensionListDescription(const QList<QUrl>& urls)
{
    QStringList extensions;
    for (const QUrl& url : urls) {
        const QString extension = SelectionFileDetection::pathExtension(url).toLower();
        if (!extension.isEmpty() && !extensions.contains(extension)) extensions << extension;
    }
    extensions.sort();
    return QLatin1Char('[') + extensions.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString TextContent::diagnosticDescription() const
{
    using namespace SelectionFileDetection;
    const bool hasFiles = hasFileCandidates();
    QStringList items;
    items << QStringLiteral("source=") + toString(source);
    items << QStringLiteral("bundleID=") + (bundleID ? *bundleID : QStringLiteral("nil"));
    items << QStringLiteral("textLength=") + QString::number(Text::graphemeCount(text));
    items << QStringLiteral("textRole=") + toString(textRole);
    items << QStringLiteral("hasActionableTextSelection=") + boolText(isActionableText(text, hasFiles, textRole));
    items << QStringLiteral("explicitLocalFileURLCount=") + QString::number(selectedFileURLs.size());
    items << QStringLiteral("explicitRemoteFileURLCount=") + QString::number(selectedRemoteFileURLs.size());
    items << QStringLiteral("textLocalFileCandidateCount=") + QString::number(detectLocalFileURLs(text).size());
    items << QStringLiteral("textRemoteFileCandidateCount=") +
                 QString::number(filterRemoteResourceURLs(detectRemoteURLs(text, true)).size());
    items << QStringLiteral("hasFileSelection=") + boolText(hasFiles);
    items << QStringLiteral("hasPendingOCRSelection=") + boolText(hasPendingOCRSelection());
    items << QStringLiteral("canCut=") + boolText(canCut);
    items << QStringLiteral("canPaste=") + boolText(canPaste);
    items << QStringLiteral("localExt=") + extensionListDescription(selectedFileURLs);
    items << QStringLiteral("remoteExt=") + extensionListDescription(selectedRemoteFileURLs);
    return items.join(QLatin1Char(' '));
}
