#include "ocr/model/OCRSelectionTrigger.h"

#include <QtMath>

#include "foundation/AppGroupContainer.h"
#include "foundation/UserDefaults.h"

QRectF ocrSlideCaptureRect(const QPointF& start, const QPointF& end)
{
    const QRectF spanned = QRectF(start, end).normalized().adjusted(-4, -4, 4, 4);
    const qreal left = qFloor(spanned.left());
    const qreal top = qFloor(spanned.top());
    return QRectF(left, top, qCeil(spanned.right()) - left, qCeil(spanned.bottom()) - top);
}

bool isOCRSlideRegionLargeEnough(const QPointF& start, const QPointF& end)
{
    return qAbs(end.x() - start.x()) >= 8.0 && qAbs(end.y() - start.y()) >= 8.0;
}

bool isOCRSlideSelectionTriggerActive(const UserDefaults& defaults)
{
    return defaults.boolForKey(QStringLiteral("isQuivyxEnabled")) &&
           defaults.boolForKey(QStringLiteral("isOCRTriggerEnabled")) &&
           defaults.boolForKey(QStringLiteral("isOCRSlideSelectionTriggerEnabled"));
}

bool isOCRSlideSelectionTriggerActive()
{
    return isOCRSlideSelectionTriggerActive(sharedDefaults());
}
