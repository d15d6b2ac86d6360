#include "core/KroPrivacyRedactor.h"

#include "foundation/Text.h"

#include <QRegularExpression>

#include <limits>

namespace QuivyxCore::KroPrivacyRedactor {

namespace {

const QString mask = QStringLiteral("\u2022\u2022\u2022");

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}
// [A-Za-z0-9.-]
bool isDomainChar(QChar c)
{
    return isAsciiLetter(c) || isAsciiDigit(c) || c == QLatin1Char('.') || c == QLatin1Char('-');
}
// [A-Z0-9a-z._%+-]
bool isLocalChar(QChar c)
{
    return isDomainChar(c) || c == QLatin1Char('_') || c == QLatin1Char('%') || c == QLatin1Char('+');
}

QString replaceAll(const QString& text, const QRegularExpression& expression, const QString& replacement)
{
    QString copy = text;
    return copy.replace(expression, replacement);
}

}  // namespace

// The pattern "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}" with the matches a backtracking
// engine finds, computed in one pass: a backtracking engine needs time quadratic in the length
// of a long run of address characters that holds no match.
QString maskEmailAddresses(const QString& text)
{
    const qsizetype n = text.size();
    QString out;
    qsizetype copiedUpTo = 0;  // text before this index is already in `out`
    qsizetype searchFrom = 0;  // matches may not start before this index
    qsizetype position = 0;
    while (position < n) {
        const qsizetype at = text.indexOf(QLatin1Char('@'), position);
        if (at < 0) break;
        position = at + 1;
        // The local part is the run of local characters right before "@" (the class holds no
        // "@", so every start inside the run ends at this one).
        qsizetype start = at;
        while (start > searchFrom && isLocalChar(text.at(start - 1))) --start;
        if (start == at) continue;
        // The domain run; the last "." in it that has a label before it and two letters after it
        // is the one a greedy match backtracks to.
        qsizetype domainEnd = at + 1;
        while (domainEnd < n && isDomainChar(text.at(domainEnd))) ++domainEnd;
        qsizetype dot = -1;
        for (qsizetype q = domainEnd - 3; q >= at + 2; --q) {
            if (text.at(q) == QLatin1Char('.') && isAsciiLetter(text.at(q + 1)) && isAsciiLetter(text.at(q + 2))) {
                dot = q;
                break;
            }
        }
        if (dot < 0) continue;
        qsizetype end = dot + 1;
        while (end < n && isAsciiLetter(text.at(end))) ++end;
        out += QStringView(text).mid(copiedUpTo, start - copiedUpTo);
        out += mask;
        copiedUpTo = end;
        searchFrom = end;
        position = end;
    }
    if (copiedUpTo == 0) return text;
    out += QStringView(text).mid(copiedUpTo);
    return out;
}

QString maskTelephoneNumbers(const QString& text)
{
    static const QRegularExpression expression(QStringLiteral("(?<![0-9])(?:\\+?[0-9][0-9 ()-]{6,}[0-9])(?![0-9])"));
    return replaceAll(text, expression, mask);
}

QString maskCredentials(const QString& text)
{
    // ICU's \s is Unicode white space; PCRE needs Unicode properties switched on for that.
    static const QRegularExpression expression(
        QStringLiteral("(?i)(?:api[_-]?key|token|password|secret)\\s*[:=]\\s*[^\\s,;]+"),
        QRegularExpression::UseUnicodePropertiesOption);
    return replaceAll(text, expression, mask);
}

QString redact(const QString& text, qint64 maximumLength)
{
    static const QRegularExpression blanks(QStringLiteral("[\\t ]+"));
    QString result = maskEmailAddresses(text);
    result = maskTelephoneNumbers(result);
    result = maskCredentials(result);
    result = replaceAll(result, blanks, QStringLiteral(" "));
    if (maximumLength <= 0) return QString();
    const int count = int(std::min<qint64>(maximumLength, std::numeric_limits<int>::max()));
    return Text::prefixGraphemes(result, count);
}

}  // namespace QuivyxCore::KroPrivacyRedactor
