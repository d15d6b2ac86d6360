#include "foundation/PropertyListPrivate.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using namespace PropertyListPrivate;

// XML reader.
class PropertyListXMLReader {
public:
    PropertyListXMLReader(const QByteArray& data, const PropertyList::Limits& limits) : m_xml(data), m_limits(limits) {}

    std::optional<PropertyList> read(QString& error)
    {
        std::optional<PropertyList> root;
        bool inPlist = false;
        bool plistClosed = false;
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::Invalid) break;
            if (token == QXmlStreamReader::DTD) {
                // Entity declarations are how XML expands a few bytes into gigabytes.
                if (!m_xml.entityDeclarations().isEmpty())
                    return fail(error, QStringLiteral("entity declarations are not allowed"));
                continue;
            }
            if (token == QXmlStreamReader::StartDocument || token == QXmlStreamReader::EndDocument ||
                token == QXmlStreamReader::Comment || token == QXmlStreamReader::ProcessingInstruction)
                continue;
            if (token == QXmlStreamReader::Characters) {
                if (!m_xml.isWhitespace()) return fail(error, QStringLiteral("text outside a value"));
                continue;
            }
            if (token == QXmlStreamReader::StartElement) {
                if (!root && !inPlist && !plistClosed && m_xml.name() == QLatin1String("plist")) {
                    inPlist = true;
                    continue;
                }
                if (root || plistClosed) return fail(error, QStringLiteral("more than one root value"));
                root = readValue(0);
                if (!root)
                    return fail(error,
                                m_error.isEmpty() ? QStringLiteral("malformed XML: ") + m_xml.errorString() : m_error);
                continue;
            }
            if (token == QXmlStreamReader::EndElement && inPlist && !plistClosed) {
                plistClosed = true;
                continue;
            }
            return fail(error, QStringLiteral("unexpected XML"));
        }
        if (m_xml.hasError()) return fail(error, QStringLiteral("malformed XML: ") + m_xml.errorString());
        if (!root) return fail(error, QStringLiteral("no value in the property list"));
        if (inPlist && !plistClosed) return fail(error, QStringLiteral("unterminated plist element"));
        return root;
    }

private:
    static std::optional<PropertyList> fail(QString& error, const QString& reason)
    {
        error = reason;
        return std::nullopt;
    }

    std::optional<PropertyList> failure(const QString& reason)
    {
        if (m_error.isEmpty()) m_error = reason;
        return std::nullopt;
    }

    bool charge(qint64 bytes)
    {
        m_decoded += objectCost + bytes;
        if (m_decoded > m_limits.maxDecodedBytes) {
            failure(QStringLiteral("decoded size exceeds the limit"));
            return false;
        }
        return true;
    }

    std::optional<QString> text()
    {
        const QString s = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError()) return std::nullopt;
        return s;
    }

    // The next element inside a container; absent at its end (or on an error, see m_xml).
    bool nextChild()
    {
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement) return true;
            if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::Invalid) return false;
            if (token == QXmlStreamReader::Characters && !m_xml.isWhitespace()) {
                failure(QStringLiteral("text inside a container"));
                return false;
            }
        }
        return false;
    }

    // At a StartElement: reads the whole value, ending at its EndElement.
    std::optional<PropertyList> readValue(int depth)
    {
        const QString name = m_xml.name().toString();
        if (name == QLatin1String("dict") || name == QLatin1String("array")) {
            if (depth >= m_limits.maxDepth) return failure(QStringLiteral("nesting too deep"));
            if (!charge(0)) return std::nullopt;
            return name == QLatin1String("dict") ? readDictionary(depth) : readArray(depth);
        }
        const std::optional<QString> content = text();
        if (!content) return std::nullopt;
        if (!charge(content->size() * 2)) return std::nullopt;
        if (name == QLatin1String("string")) return PropertyList::fromString(*content);
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            if (!content->trimmed().isEmpty()) return failure(QStringLiteral("text inside a Boolean"));
            return PropertyList::fromBool(name == QLatin1String("true"));
        }
        if (name == QLatin1String("integer")) return parseInteger(content->trimmed());
        if (name == QLatin1String("real")) return parseReal(content->trimmed());
        if (name == QLatin1String("date")) return parseDate(content->trimmed());
        if (name == QLatin1String("data")) {
            QByteArray base64;
            for (QChar c : *content)
                if (!c.isSpace()) base64 += char(c.unicode() < 128 ? c.unicode() : '!');
            auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) return failure(QStringLiteral("bad base64 data"));
            return PropertyList::fromData(*decoded);
        }
        return failure(QStringLiteral("unknown element <%1>").arg(name));
    }

    std::optional<PropertyList> readArray(int depth)
    {
        PropertyList array = PropertyList::fromArray();
        while (nextChild()) {
            std::optional<PropertyList> child = readValue(depth + 1);
            if (!child) return std::nullopt;
            array.m_array.push_back(std::move(*child));
        }
        if (m_xml.hasError() || !m_error.isEmpty()) return std::nullopt;
        return array;
    }

    std::optional<PropertyList> readDictionary(int depth)
    {
        PropertyList::Dictionary entries;
        while (nextChild()) {
            if (m_xml.name() != QLatin1String("key")) return failure(QStringLiteral("dictionary value without a key"));
            const std::optional<QString> key = text();
            if (!key) return std::nullopt;
            if (!nextChild()) return failure(QStringLiteral("dictionary key without a value"));
            std::optional<PropertyList> value = readValue(depth + 1);
            if (!value) return std::nullopt;
            entries.push_back(PropertyList::Entry{*key, std::move(*value)});
        }
        if (m_xml.hasError() || !m_error.isEmpty()) return std::nullopt;
        return PropertyList::fromDictionary(std::move(entries));
    }

    std::optional<PropertyList> parseInteger(const QString& text)
    {
        QString digits = text;
        bool negative = false;
        if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) {
            negative = digits.startsWith(QLatin1Char('-'));
            digits.remove(0, 1);
        }
        int base = 10;
        if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            base = 16;
            digits.remove(0, 2);
        }
        if (digits.isEmpty()) return failure(QStringLiteral("bad integer"));
        for (QChar c : digits)
            if (!(c.unicode() < 128 && std::isxdigit(c.unicode()) && (base == 16 || c.isDigit())))
                return failure(QStringLiteral("bad integer"));
        bool ok = false;
        const quint64 magnitude = digits.toULongLong(&ok, base);
        if (!ok) return failure(QStringLiteral("integer out of range"));
        if (!negative) return PropertyList::fromUnsigned(magnitude);
        if (magnitude > (1ULL << 63)) return failure(QStringLiteral("integer out of range"));
        return PropertyList::fromInteger(qint64(0ULL - magnitude));
    }

    std::optional<PropertyList> parseReal(const QString& text)
    {
        const QString lower = text.toLower();
        if (lower == QLatin1String("nan") || lower == QLatin1String("+nan") || lower == QLatin1String("-nan"))
            return PropertyList::fromReal(std::numeric_limits<double>::quiet_NaN());
        if (lower == QLatin1String("inf") || lower == QLatin1String("+inf") || lower == QLatin1String("infinity") ||
            lower == QLatin1String("+infinity"))
            return PropertyList::fromReal(std::numeric_limits<double>::infinity());
        if (lower == QLatin1String("-inf") || lower == QLatin1String("-infinity"))
            return PropertyList::fromReal(-std::numeric_limits<double>::infinity());
        std::string s = lower.toStdString();
        if (!s.empty() && s[0] == '+') s.erase(0, 1);
        const size_t first = !s.empty() && s[0] == '-' ? 1 : 0;
        if (s.size() <= first || !(std::isdigit(uchar(s[first])) || s[first] == '.'))
            return failure(QStringLiteral("bad real"));
        double value = 0;
        const auto result = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
        if (result.ec == std::errc::invalid_argument || result.ptr != s.data() + s.size())
            return failure(QStringLiteral("bad real"));
        if (result.ec == std::errc::result_out_of_range)
            value = std::strtod(s.c_str(), nullptr);  // overflow to ±inf, underflow to 0, as Python
        return PropertyList::fromReal(value);
    }

    std::optional<PropertyList> parseDate(const QString& text)
    {
        static const QRegularExpression pattern(
            QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:T(\\d{2})(?::(\\d{2})(?::(\\d{2}))?)?)?Z$"));
        const QRegularExpressionMatch m = pattern.match(text);
        if (!m.hasMatch()) return failure(QStringLiteral("bad date"));
        const qint64 year = m.captured(1).toLongLong();
        const unsigned month = m.captured(2).toUInt();
        const unsigned day = m.captured(3).toUInt();
        const unsigned hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toUInt();
        const unsigned minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toUInt();
        const unsigned second = m.captured(6).isEmpty() ? 0 : m.captured(6).toUInt();
        if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
            minute > 59 || second > 59)
            return failure(QStringLiteral("bad date"));
        const qint64 days = daysFromCivil(year, month, day) - referenceDay;
        return PropertyList::fromDate(double(days * 86400 + qint64(hour) * 3600 + qint64(minute) * 60 + second));
    }

    QXmlStreamReader m_xml;
    const PropertyList::Limits& m_limits;
    qint64 m_decoded = 0;
    QString m_error;
};

std::optional<PropertyList> PropertyList::readXML(const QByteArray& data, QString* error, const Limits& limits)
{
    QString reason;
    std::optional<PropertyList> value = PropertyListXMLReader(data, limits).read(reason);
    if (error) *error = reason;
    return value;
}
