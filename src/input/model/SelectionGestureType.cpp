#include "input/model/SelectionGestureType.h"

#include <cmath>

#include "foundation/Text.h"

namespace {
QString swiftPoint(const QPointF& p)
{
    return QLatin1Char('(') + Text::swiftDouble(p.x()) + QStringLiteral(", ") + Text::swiftDouble(p.y()) +
           QLatin1Char(')');
}

QString roundedCoordinate(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18) return Text::swiftDouble(value);
    return QString::number(static_cast<qint64>(std::round(value)));
}

QString roundedPoint(const QPointF& p)
{
    return QLatin1Char('(') + roundedCoordinate(p.x()) + QLatin1Char(',') + roundedCoordinate(p.y()) + QLatin1Char(')');
}
}  // namespace

SelectionGestureType SelectionGestureType::click(int count, QPointF location)
{
    SelectionGestureType gesture;
    gesture.kind = Kind::click;
    gesture.count = count;
    gesture.location = location;
    return gesture;
}

SelectionGestureType SelectionGestureType::drag(QPointF startPoint, QPointF endPoint)
{
    SelectionGestureType gesture;
    gesture.kind = Kind::drag;
    gesture.count = 0;
    gesture.startPoint = startPoint;
    gesture.endPoint = endPoint;
    return gesture;
}

QPointF SelectionGestureType::anchorPoint() const
{
    return isClick() ? location : endPoint;
}

bool SelectionGestureType::operator==(const SelectionGestureType& other) const
{
    if (kind != other.kind) return false;
    if (isClick())
        return count == other.count && location.x() == other.location.x() && location.y() == other.location.y();
    return startPoint.x() == other.startPoint.x() && startPoint.y() == other.startPoint.y() &&
           endPoint.x() == other.endPoint.x() && endPoint.y() == other.endPoint.y();
}

QString SelectionGestureType::description() const
{
    if (isClick())
        return QStringLiteral("click(count: ") + QString::number(count) + QStringLiteral(", location: ") +
               swiftPoint(location) + QLatin1Char(')');
    return QStringLiteral("drag(startPoint: ") + swiftPoint(startPoint) + QStringLiteral(", endPoint: ") +
           swiftPoint(endPoint) + QLatin1Char(')');
}

QString SelectionGestureType::logDescription() const
{
    if (isClick())
        return QStringLiteral("click(count=") + QString::number(count) + QStringLiteral(",location=") +
               roundedPoint(location) + QLatin1Char(')');
    const QString direction = startPoint.x() > endPoint.x() ? QStringLiteral("left") : QStringLiteral("right");
    return QStringLiteral("drag(direction=") + direction + QStringLiteral(",start=") + roundedPoint(startPoint) +
           QStringLiteral(",end=") + roundedPoint(endPoint) + QLatin1Char(')');
}
