#include "foundation/PropertyListPrivate.h"

#include <cstring>

using namespace PropertyListPrivate;

// Old-style (OpenStep) reader: { key = value; }, ( a, b ), <0fbd>, quoted and bare strings.
// Every value is a string, data, an array or a dictionary: the format has no other types.
class PropertyListOpenStepReader {
public:
    PropertyListOpenStepReader(const QByteArray& data, const PropertyList::Limits& limits)
        : m_text(QString::fromUtf8(data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data)), m_limits(limits)
    {}

    std::optional<PropertyList> read(QString& error)
    {
        std::optional<PropertyList> value = readValue(0);
        if (value && skipSpace() && m_pos < m_text.size()) value = failure(QStringLiteral("text after the value"));
        if (!value) error = m_error.isEmpty() ? QStringLiteral("malformed old-style property list") : m_error;
        return value;
    }

private:
    std::optional<PropertyList> failure(const QString& reason)
    {
        if (m_error.isEmpty()) m_error = reason + QStringLiteral(" at offset %1").arg(m_pos);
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

    // Skips white space and comments; false on an unterminated comment.
    bool skipSpace()
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c.isSpace()) {
                ++m_pos;
            } else if (m_text.mid(m_pos, 2) == QLatin1String("//")) {
                while (m_pos < m_text.size() && m_text[m_pos] != QLatin1Char('\n') &&
                       m_text[m_pos] != QLatin1Char('\r'))
                    ++m_pos;
            } else if (m_text.mid(m_pos, 2) == QLatin1String("/*")) {
                const qsizetype end = m_text.indexOf(QLatin1String("*/"), m_pos + 2);
                if (end < 0) {
                    failure(QStringLiteral("unterminated comment"));
                    return false;
                }
                m_pos = end + 2;
            } else {
                return true;
            }
        }
        return true;
    }

    static bool isBareCharacter(QChar c)
    {
        const char16_t u = c.unicode();
        return u < 128 &&
               (std::isalnum(u) || u == '_' || u == '$' || u == '/' || u == ':' || u == '.' || u == '-' || u == '+');
    }

    bool expect(char16_t c)
    {
        if (!skipSpace()) return false;
        if (m_pos >= m_text.size() || m_text[m_pos] != QChar(c)) {
            failure(QStringLiteral("expected '%1'").arg(QChar(c)));
            return false;
        }
        ++m_pos;
        return true;
    }

    std::optional<PropertyList> readValue(int depth)
    {
        if (!skipSpace()) return std::nullopt;
        if (m_pos >= m_text.size()) return failure(QStringLiteral("missing value"));
        const QChar c = m_text[m_pos];
        if (c == QLatin1Char('{') || c == QLatin1Char('(')) {
            if (depth >= m_limits.maxDepth) return failure(QStringLiteral("nesting too deep"));
            if (!charge(0)) return std::nullopt;
            ++m_pos;
            return c == QLatin1Char('{') ? readDictionary(depth) : readArray(depth);
        }
        if (c == QLatin1Char('<')) return readData();
        std::optional<QString> string = readString();
        if (!string) return std::nullopt;
        return PropertyList::fromString(*string);
    }

    std::optional<QString> readString()
    {
        if (!skipSpace()) return std::nullopt;
        if (m_pos >= m_text.size()) {
            failure(QStringLiteral("missing string"));
            return std::nullopt;
        }
        const QChar quote = m_text[m_pos];
        if (quote != QLatin1Char('"') && quote != QLatin1Char('\'')) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && isBareCharacter(m_text[m_pos])) ++m_pos;
            if (m_pos == start) {
                failure(QStringLiteral("unexpected character"));
                return std::nullopt;
            }
            if (!charge((m_pos - start) * 2)) return std::nullopt;
            return m_text.mid(start, m_pos - start);
        }
        ++m_pos;
        QString out;
        while (m_pos < m_text.size() && m_text[m_pos] != quote) {
            QChar c = m_text[m_pos++];
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size()) break;
            const char16_t e = m_text[m_pos++].unicode();
            switch (e) {
            case 'a': out += QChar(7); break;
            case 'b': out += QChar(8); break;
            case 'f': out += QChar(12); break;
            case 'n': out += QChar(10); break;
            case 'r': out += QChar(13); break;
            case 't': out += QChar(9); break;
            case 'v': out += QChar(11); break;
            case 'U': {
                char16_t code = 0;
                int digits = 0;
                while (digits < 4 && m_pos < m_text.size() && m_text[m_pos].unicode() < 128 &&
                       std::isxdigit(m_text[m_pos].unicode())) {
                    code = char16_t(code * 16 + QString(m_text[m_pos++]).toUInt(nullptr, 16));
                    ++digits;
                }
                out += QChar(code);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    unsigned code = e - '0';
                    for (int digits = 1; digits < 3 && m_pos < m_text.size() && m_text[m_pos] >= QLatin1Char('0') &&
                                         m_text[m_pos] <= QLatin1Char('7');
                         ++digits)
                        code = code * 8 + (m_text[m_pos++].unicode() - '0');
                    out += QChar(char16_t(code & 0xFF));
                } else {
                    out += QChar(e);  // \", \', \\ and any other character stand for themselves
                }
            }
        }
        if (m_pos >= m_text.size()) {
            failure(QStringLiteral("unterminated string"));
            return std::nullopt;
        }
        ++m_pos;
        if (!charge(out.size() * 2)) return std::nullopt;
        return out;
    }

    std::optional<PropertyList> readData()
    {
        ++m_pos;  // <
        QByteArray hex;
        while (m_pos < m_text.size() && m_text[m_pos] != QLatin1Char('>')) {
            const QChar c = m_text[m_pos++];
            if (c.isSpace()) continue;
            if (c.unicode() >= 128 || !std::isxdigit(c.unicode())) return failure(QStringLiteral("bad data"));
            hex += char(c.unicode());
        }
        if (m_pos >= m_text.size() || hex.size() % 2 != 0) return failure(QStringLiteral("bad data"));
        ++m_pos;
        if (!charge(hex.size() / 2)) return std::nullopt;
        return PropertyList::fromData(QByteArray::fromHex(hex));
    }

    std::optional<PropertyList> readArray(int depth)
    {
        PropertyList array = PropertyList::fromArray();
        while (true) {
            if (!skipSpace()) return std::nullopt;
            if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(')')) {
                ++m_pos;
                return array;
            }
            std::optional<PropertyList> element = readValue(depth + 1);
            if (!element) return std::nullopt;
            array.m_array.push_back(std::move(*element));
            if (!skipSpace()) return std::nullopt;
            if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(','))
                ++m_pos;
            else if (m_pos >= m_text.size() || m_text[m_pos] != QLatin1Char(')'))
                return failure(QStringLiteral("expected ',' or ')'"));
        }
    }

    std::optional<PropertyList> readDictionary(int depth)
    {
        PropertyList::Dictionary entries;
        while (true) {
            if (!skipSpace()) return std::nullopt;
            if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('}')) {
                ++m_pos;
                return PropertyList::fromDictionary(std::move(entries));
            }
            const std::optional<QString> key = readString();
            if (!key || !expect('=')) return std::nullopt;
            std::optional<PropertyList> value = readValue(depth + 1);
            if (!value || !expect(';')) return std::nullopt;
            entries.push_back(PropertyList::Entry{*key, std::move(*value)});
        }
    }

    const QString m_text;
    const PropertyList::Limits& m_limits;
    qsizetype m_pos = 0;
    qint64 m_decoded = 0;
    QString m_error;
};

std::optional<PropertyList> PropertyList::readOpenStep(const QByteArray& data, QString* error, const Limits& limits)
{
    QString reason;
    std::optional<PropertyList> value = PropertyListOpenStepReader(data, limits).read(reason);
    if (error) *error = reason;
    return value;
}
