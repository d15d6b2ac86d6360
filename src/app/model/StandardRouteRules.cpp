#include "app/model/StandardRouteRules.h"

#include "input/model/SelectionFileDetection.h"

#include <QtMath>

namespace StandardRouteRules {

bool isLargeDiagonalDrag(const SelectionGestureType& gesture)
{
    if (!gesture.isDrag()) return false;
    const double dx = qAbs(gesture.endPoint.x() - gesture.startPoint.x());
    const double dy = qAbs(gesture.endPoint.y() - gesture.startPoint.y());
    if (dx < 200 || dy < 200) return false;
    if (dx > 400) return true;
    if (dy <= 15) return false;
    const double ratio = dx / dy;
    return ratio > 0.2 && ratio < 5;
}

bool looksLikeAbsoluteFilePath(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('/')) && !trimmed.startsWith(QLatin1String("~/"))) return false;
    for (const QChar c : trimmed) {
        switch (c.unicode()) {
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0085:
        case 0x2028:
        case 0x2029: return false;
        default: break;
        }
    }
    return true;
}

double duplicateSelectionThreshold(const QString& text)
{
    return double(text.count(QLatin1Char('\n')) + 1) * 50 + 80;
}

std::optional<DuplicateSelection> duplicateSelection(const std::optional<SelectionContext>& lastShown,
                                                     const std::optional<TextContent>& finalContent,
                                                     const std::optional<QString>& fetchedBundle, QPointF mouseUp)
{
    if (!lastShown || !finalContent) return std::nullopt;
    const FetchResult& shown = lastShown->fetchResult;
    if (!shown.isText() || !shown.content) return std::nullopt;
    if (lastShown->sourceAppBundleID != fetchedBundle) return std::nullopt;
    const QString& text = finalContent->text;
    if (text.isEmpty() || shown.content->text != text) return std::nullopt;
    if (!lastShown->screenPosition) return std::nullopt;
    const double threshold = duplicateSelectionThreshold(text);
    const double distance = qAbs(mouseUp.y() - lastShown->screenPosition->y());
    if (distance <= threshold) return std::nullopt;
    return DuplicateSelection{distance, threshold};
}

bool namesNoFile(const TextContent& content)
{
    using namespace SelectionFileDetection;
    return content.selectedFileURLs.isEmpty() && filterRemoteResourceURLs(content.selectedRemoteFileURLs).isEmpty() &&
           detectLocalFileURLs(content.text).isEmpty() && detectRemoteURLs(content.text, true).isEmpty();
}

}  // namespace StandardRouteRules
