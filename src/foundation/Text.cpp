#include "foundation/Text.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace Text {

namespace {
// Boundaries of the grapheme clusters, first 0, last text.size().
QList<qsizetype> boundaries(const QString& text)
{
    QList<qsizetype> result{0};
    if (text.isEmpty()) return result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1) result.append(finder.position());
    if (result.last() != text.size()) result.append(text.size());
    return result;
}

// Swift's description of a binary floating-point value from its shortest round-trip digits:
// plain decimal notation for magnitudes in [1e-4, 2^mantissaBits], exponent notation otherwise.
template <typename F>
QString swiftDescription(F value, double decimalLimit)
{
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (ec != std::errc()) return {};
    std::string sci(buffer, end);  // "-2.4e+02"
    const bool negative = sci[0] == '-';
    if (negative) sci.erase(0, 1);
    const size_t ePos = sci.find('e');
    std::string digits = sci.substr(0, ePos);
    const int exponent = std::stoi(sci.substr(ePos + 1));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());  // "24"

    std::string out;
    const double magnitude = std::fabs(double(value));
    if (exponent < -4 || magnitude > decimalLimit) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    } else if (exponent < 0) {
        out = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else if (size_t(exponent) + 1 >= digits.size()) {
        out = digits + std::string(size_t(exponent) + 1 - digits.size(), '0') + ".0";
    } else {
        out = digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
    }
    if (negative) out.insert(0, "-");
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}
}  // namespace

int graphemeCount(const QString& text)
{
    return int(boundaries(text).size()) - 1;
}

QString prefixGraphemes(const QString& text, int n)
{
    if (n <= 0) return {};
    const auto b = boundaries(text);
    if (n >= b.size() - 1) return text;
    return text.left(b[n]);
}

QString suffixGraphemes(const QString& text, int n)
{
    if (n <= 0) return {};
    const auto b = boundaries(text);
    const int count = int(b.size()) - 1;
    if (n >= count) return text;
    return text.mid(b[count - n]);
}

QStringList graphemes(const QString& text)
{
    const auto b = boundaries(text);
    QStringList out;
    for (qsizetype i = 0; i + 1 < b.size(); ++i) out.append(text.mid(b[i], b[i + 1] - b[i]));
    return out;
}

QString swiftDouble(double value)
{
    return swiftDescription(value, 9007199254740992.0);
}

QString swiftFloat(float value)
{
    return swiftDescription(value, 16777216.0);
}

QString swiftNumber(qint64 value)
{
    return QString::number(value);
}

QString swiftNumber(int value)
{
    return QString::number(value);
}

QString swiftNumber(double value)
{
    return swiftDouble(value);
}

}  // namespace Text

std::optional<QString> trimmedNonEmptyString(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    QString text = value.toString().trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}
