#pragma once

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

// How values are written inside diagnostic messages, one way throughout.
namespace DiagnosticFormat {

QString boolText(bool value);
// The text, or "nil" when absent.
QString optionalText(const std::optional<QString>& value);
// Shortest round-trip decimal, whole values with ".0": 240 -> "240.0".
QString number(double value);
// (x, y) and (x, y, width, height), each number as number().
QString point(const QPointF& point);
QString rect(const QRectF& rect);
// A coordinate rounded to the nearest whole number, halves away from zero.
QString roundedCoordinate(double value);
// (x,y) rounded, no spaces; "nil" when absent.
QString roundedPoint(const std::optional<QPointF>& point);
// (x,y,width,height) rounded, of the standardized rectangle (never a negative size).
QString roundedRect(const QRectF& rect);
// "0x" and upper-case hexadecimal without leading zeros: 58 -> "0x3A".
QString keyCode(quint16 code);
// Key codes as keyCode() joined by ",", no brackets; empty list gives "".
QString keyCodeList(const QList<quint16>& codes);
// (later - earlier) seconds × 1000, truncated toward zero.
qint64 milliseconds(double seconds);
qint64 millisecondsBetween(const QDateTime& earlier, const QDateTime& later);
// Line feeds, then carriage returns, replaced by one space each; then the first 240 characters.
QString oneLine(const QString& text);
// A whole number truncated toward zero; non-finite or out-of-range values as number().
QString truncated(double value);

// Modifier names in the hot-key order: control, option, shift, command, capsLock; "none".
QString modifierFlagNames(quint64 flags);  // describeModifierFlags
// Modifier names in the event monitor's order: command, option, control, shift, capsLock; "none".
QString eventModifierFlagNames(quint64 flags);

}  // namespace DiagnosticFormat
