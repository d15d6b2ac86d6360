#include "foundation/PropertyListPrivate.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

using namespace PropertyListPrivate;

namespace {

// Python's repr() of a float: the shortest digits that read back to the same value, in fixed
// notation when the decimal point falls within 16 digits, else as d.ddde+XX.
QByteArray pythonFloatRepr(double value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    const int exponent = std::stoi(text.substr(e + 1));
    const bool negative = !mantissa.empty() && mantissa[0] == '-';
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    const int decpt = exponent + 1;
    std::string out = negative ? "-" : "";
    if (decpt <= -4 || decpt > 16) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        const int shown = decpt - 1;
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
        out += exp;
    } else if (decpt <= 0) {
        out += "0." + std::string(size_t(-decpt), '0') + digits;
    } else if (size_t(decpt) < digits.size()) {
        out += digits.substr(0, size_t(decpt)) + "." + digits.substr(size_t(decpt));
    } else {
        out += digits + std::string(size_t(decpt) - digits.size(), '0') + ".0";
    }
    return QByteArray::fromStdString(out);
}

}  // namespace

// XML writer.
class PropertyListXMLWriter {
public:
    std::optional<QByteArray> write(const PropertyList& root)
    {
        m_out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                "<plist version=\"1.0\">\n";
        if (!writeValue(root, 0)) return std::nullopt;
        m_out += "</plist>\n";
        return m_out;
    }

private:
    void line(int indent, const QByteArray& text)
    {
        m_out += QByteArray(indent, '\t');
        m_out += text;
        m_out += '\n';
    }

    // XML 1.0 cannot carry control characters other than tab and line breaks, U+FFFE, U+FFFF
    // or unpaired surrogates: such a string is refused rather than written unreadable.
    static std::optional<QByteArray> escaped(const QString& text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF) return std::nullopt;
            if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
                ++i;
                continue;
            }
            if (QChar::isSurrogate(u)) return std::nullopt;
        }
        QString s = text;
        s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
        s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
        s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
        return s.toUtf8();
    }

    bool simple(int indent, const char* element, const QString& text)
    {
        const std::optional<QByteArray> body = escaped(text);
        if (!body) return false;
        line(indent, QByteArray("<") + element + ">" + *body + "</" + element + ">");
        return true;
    }

    static std::optional<QByteArray> dateText(double seconds)
    {
        if (!std::isfinite(seconds) || std::abs(seconds) > 4.0e11) return std::nullopt;
        // Whole seconds of the value rounded to microseconds, as a Python datetime holds it.
        const qint64 micros = qint64(std::nearbyint(seconds * 1e6));
        qint64 wholeSeconds = micros / 1000000;
        if (micros % 1000000 < 0) --wholeSeconds;
        qint64 days = wholeSeconds / 86400;
        qint64 rest = wholeSeconds % 86400;
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        qint64 year;
        unsigned month, day;
        civilFromDays(days + referenceDay, year, month, day);
        if (year < 1 || year > 9999) return std::nullopt;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(year), month, day, int(rest / 3600),
                      int(rest / 60 % 60), int(rest % 60));
        return QByteArray(buffer);
    }

    bool writeValue(const PropertyList& value, int indent)
    {
        switch (value.m_type) {
        case PropertyList::Type::string: return simple(indent, "string", value.m_string);
        case PropertyList::Type::boolean: line(indent, value.m_bool ? "<true/>" : "<false/>"); return true;
        case PropertyList::Type::integer:
            line(indent,
                 "<integer>" +
                     (value.m_unsigned ? QByteArray::number(quint64(value.m_int)) : QByteArray::number(value.m_int)) +
                     "</integer>");
            return true;
        case PropertyList::Type::real: line(indent, "<real>" + pythonFloatRepr(value.m_real) + "</real>"); return true;
        case PropertyList::Type::date: {
            const std::optional<QByteArray> text = dateText(value.m_real);
            if (!text) return false;
            line(indent, "<date>" + *text + "</date>");
            return true;
        }
        case PropertyList::Type::data: {
            line(indent, "<data>");
            const int lineLength = std::max(16, 76 - 8 * indent);
            const qsizetype chunk = (lineLength / 4) * 3;
            for (qsizetype i = 0; i < value.m_data.size(); i += chunk)
                line(indent, value.m_data.mid(i, chunk).toBase64());
            line(indent, "</data>");
            return true;
        }
        case PropertyList::Type::array:
            if (indent >= PropertyList::maxNestingDepth) return false;
            if (value.m_array.empty()) {
                line(indent, "<array/>");
                return true;
            }
            line(indent, "<array>");
            for (const PropertyList& element : value.m_array)
                if (!writeValue(element, indent + 1)) return false;
            line(indent, "</array>");
            return true;
        case PropertyList::Type::dictionary:
            if (indent >= PropertyList::maxNestingDepth) return false;
            if (value.m_dictionary.empty()) {
                line(indent, "<dict/>");
                return true;
            }
            line(indent, "<dict>");
            for (const PropertyList::Entry* entry : sortedEntries(value.m_dictionary))
                if (!simple(indent + 1, "key", entry->key) || !writeValue(entry->value, indent + 1)) return false;
            line(indent, "</dict>");
            return true;
        }
        return false;
    }

    QByteArray m_out;
};

std::optional<QByteArray> PropertyList::toXML() const
{
    return PropertyListXMLWriter().write(*this);
}
