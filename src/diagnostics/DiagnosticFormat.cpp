#include "diagnostics/DiagnosticFormat.h"

#include "shortcuts/model/ShortcutLogDescription.h"

#include <cmath>

#include "foundation/Text.h"

namespace DiagnosticFormat {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString optionalText(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("nil");
}

QString number(double value)
{
    return Text::swiftDouble(value);
}

QString point(const QPointF& p)
{
    return QLatin1Char('(') + number(p.x()) + QStringLiteral(", ") + number(p.y()) + QLatin1Char(')');
}

QString rect(const QRectF& r)
{
    return QLatin1Char('(') + number(r.x()) + QStringLiteral(", ") + number(r.y()) + QStringLiteral(", ") +
           number(r.width()) + QStringLiteral(", ") + number(r.height()) + QLatin1Char(')');
}

namespace {
bool fitsWhole(double value)
{
    return std::isfinite(value) && std::fabs(value) < 9.0e18;
}
}  // namespace

QString roundedCoordinate(double value)
{
    if (!fitsWhole(value)) return number(value);
    return QString::number(static_cast<qint64>(std::round(value)));
}

QString roundedPoint(const std::optional<QPointF>& p)
{
    if (!p) return QStringLiteral("nil");
    return QLatin1Char('(') + roundedCoordinate(p->x()) + QLatin1Char(',') + roundedCoordinate(p->y()) +
           QLatin1Char(')');
}

QString roundedRect(const QRectF& r)
{
    const QRectF s = r.normalized();
    return QLatin1Char('(') + roundedCoordinate(s.x()) + QLatin1Char(',') + roundedCoordinate(s.y()) +
           QLatin1Char(',') + roundedCoordinate(s.width()) + QLatin1Char(',') + roundedCoordinate(s.height()) +
           QLatin1Char(')');
}

QString keyCode(quint16 code)
{
    return QStringLiteral("0x") + QString::number(code, 16).toUpper();
}

QString keyCodeList(const QList<quint16>& codes)
{
    QStringList parts;
    for (quint16 code : codes) parts << keyCode(code);
    return parts.join(QLatin1Char(','));
}

qint64 milliseconds(double seconds)
{
    const double ms = std::trunc(seconds * 1000.0);
    if (!fitsWhole(ms)) return 0;
    return static_cast<qint64>(ms);
}

qint64 millisecondsBetween(const QDateTime& earlier, const QDateTime& later)
{
    // Microsecond precision is not kept by QDateTime; milliseconds are exact.
    return earlier.msecsTo(later);
}

QString oneLine(const QString& text)
{
    QString result = text;
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return Text::prefixGraphemes(result, 240);
}

QString truncated(double value)
{
    if (!fitsWhole(value)) return number(value);
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

namespace {
QString flagNames(quint64 flags, std::initializer_list<std::pair<quint64, const char*>> order)
{
    QStringList names;
    for (const auto& [bit, name] : order) {
        if (flags & bit) names << QLatin1String(name);
    }
    return names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1Char('+'));
}
}  // namespace

QString modifierFlagNames(quint64 flags)
{
    return describeModifierFlags(flags);
}

QString eventModifierFlagNames(quint64 flags)
{
    return flagNames(
        flags,
        {{0x100000, "command"}, {0x80000, "option"}, {0x40000, "control"}, {0x20000, "shift"}, {0x10000, "capsLock"}});
}

}  // namespace DiagnosticFormat
