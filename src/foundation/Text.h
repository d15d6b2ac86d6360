#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Swift's view of text and numbers: character counts are grapheme clusters, and numbers print as
// Swift's description prints them.
namespace Text {
int graphemeCount(const QString& text);
// The first n grapheme clusters (the whole text when it has fewer).
QString prefixGraphemes(const QString& text, int n);
// The last n grapheme clusters.
QString suffixGraphemes(const QString& text, int n);
// The text split into its grapheme clusters.
QStringList graphemes(const QString& text);

// Swift's Double description: shortest round-trip digits, always with a fraction or exponent:
// 240 -> "240.0", 0.1 -> "0.1", 1e16 -> "1e+16", 1e-05 -> "1e-05", nan -> "nan", inf -> "inf".
QString swiftDouble(double value);
// Swift's Float description (shortest round-trip digits of the float).
QString swiftFloat(float value);
// Integers print plainly; doubles as swiftDouble.
QString swiftNumber(qint64 value);
QString swiftNumber(int value);
QString swiftNumber(double value);
}  // namespace Text

// An option value read as text: a string trimmed of white space and line breaks, when something
// is left. Numbers, Booleans, null and containers give none (they are never turned into text).
std::optional<QString> trimmedNonEmptyString(const QVariant& value);
