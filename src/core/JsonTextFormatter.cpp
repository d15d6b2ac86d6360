#include "core/JsonTextFormatter.h"

#include <algorithm>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace QuivyxCore::JsonTextFormatter {

namespace {

struct ParseError {
    QString message;
};

// Formatted text as a list of pieces: an object writes its members in key order once all are read,
// and splicing each member's pieces in costs nothing, where copying its text into the enclosing
// object's would copy a deep value once for every object around it (cubic in the depth when pretty).
class FormattedText {
public:
    FormattedText& operator+=(char c)
    {
        m_pieces.back() += c;
        return *this;
    }
    FormattedText& operator+=(const char* text)
    {
        m_pieces.back() += text;
        return *this;
    }
    void append(const char* text, size_t length) { m_pieces.back().append(text, length); }
    void append(size_t count, char c) { m_pieces.back().append(count, c); }
    void splice(FormattedText& other)
    {
        m_pieces.splice(m_pieces.end(), other.m_pieces);
        m_pieces.emplace_back();
    }
    std::string joined() const
    {
        size_t size = 0;
        for (const std::string& piece : m_pieces) size += piece.size();
        std::string text;
        text.reserve(size);
        for (const std::string& piece : m_pieces) text += piece;
        return text;
    }

private:
    std::list<std::string> m_pieces{1};
};

class Formatter {
public:
    Formatter(const QByteArray& input, bool pretty, bool write)
        : m_data(input.constData()), m_size(input.size()), m_pretty(pretty), m_emit(write)
    {}

    std::string run()
    {
        FormattedText out;
        skipWhitespace();
        value(out, 0);
        skipWhitespace();
        if (m_pos != m_size) fail("Garbage at end");
        return out.joined();
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        throw ParseError{QStringLiteral("%1 around character %2.").arg(QLatin1String(what)).arg(m_pos)};
    }

    bool atEnd() const { return m_pos >= m_size; }
    char peek() const { return m_data[m_pos]; }

    void skipWhitespace()
    {
        while (m_pos < m_size) {
            const char c = m_data[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++m_pos;
        }
    }

    void newline(FormattedText& out, int level) const
    {
        if (!m_pretty) return;
        out += '\n';
        out.append(size_t(level) * 2, ' ');
    }

    void value(FormattedText& out, int depth)
    {
        if (atEnd()) fail("Unexpected end of file");
        switch (peek()) {
        case '{': object(out, depth + 1); return;
        case '[': array(out, depth + 1); return;
        case '"': {
            const std::u16string text = string();
            if (m_emit) writeString(out, text);
            return;
        }
        case 't': literal(out, "true"); return;
        case 'f': literal(out, "false"); return;
        case 'n': literal(out, "null"); return;
        default: number(out);
        }
    }

    void literal(FormattedText& out, const char* word)
    {
        const qsizetype length = qsizetype(std::char_traits<char>::length(word));
        if (m_size - m_pos < length || std::char_traits<char>::compare(m_data + m_pos, word, size_t(length)) != 0)
            fail("Invalid value");
        if (m_emit) out.append(word, size_t(length));
        m_pos += length;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void number(FormattedText& out)
    {
        const qsizetype start = m_pos;
        if (!atEnd() && peek() == '-') ++m_pos;
        if (atEnd() || !isDigit(peek())) fail("Invalid value");
        if (peek() == '0') {
            ++m_pos;
        } else {
            while (!atEnd() && isDigit(peek())) ++m_pos;
        }
        if (!atEnd() && peek() == '.') {
            ++m_pos;
            if (atEnd() || !isDigit(peek())) fail("Invalid number");
            while (!atEnd() && isDigit(peek())) ++m_pos;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++m_pos;
            if (!atEnd() && (peek() == '+' || peek() == '-')) ++m_pos;
            if (atEnd() || !isDigit(peek())) fail("Invalid number");
            while (!atEnd() && isDigit(peek())) ++m_pos;
        }
        // Kept exactly as written.
        if (m_emit) out.append(m_data + start, size_t(m_pos - start));
    }

    int hexValue(char c) const
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Decodes a string into UTF-16 code units; a lone surrogate escape stays a lone code unit.
    std::u16string string()
    {
        ++m_pos;  // opening quote
        std::u16string text;
        while (true) {
            if (atEnd()) fail("Unterminated string");
            const unsigned char c = static_cast<unsigned char>(m_data[m_pos]);
            if (c == '"') {
                ++m_pos;
                return text;
            }
            if (c < 0x20) fail("Unescaped control character");
            if (c == '\\') {
                ++m_pos;
                if (atEnd()) fail("Unterminated string");
                const char e = m_data[m_pos++];
                switch (e) {
                case '"': text += u'"'; break;
                case '\\': text += u'\\'; break;
                case '/': text += u'/'; break;
                case 'b': text += u'\b'; break;
                case 'f': text += u'\f'; break;
                case 'n': text += u'\n'; break;
                case 'r': text += u'\r'; break;
                case 't': text += u'\t'; break;
                case 'u': {
                    if (m_size - m_pos < 4) fail("Invalid escape sequence");
                    int code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int h = hexValue(m_data[m_pos + i]);
                        if (h < 0) fail("Invalid escape sequence");
                        code = code * 16 + h;
                    }
                    m_pos += 4;
                    text += char16_t(code);
                    break;
                }
                default: --m_pos; fail("Invalid escape sequence");
                }
                continue;
            }
            // One UTF-8 sequence, checked strictly.
            char32_t cp;
            int extra;
            if (c < 0x80) {
                cp = c;
                extra = 0;
            } else if (c >= 0xC2 && c <= 0xDF) {
                cp = c & 0x1F;
                extra = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                cp = c & 0x0F;
                extra = 2;
            } else if (c >= 0xF0 && c <= 0xF4) {
                cp = c & 0x07;
                extra = 3;
            } else {
                fail("Invalid UTF-8");
            }
            if (m_size - m_pos <= extra) fail("Invalid UTF-8");
            for (int i = 1; i <= extra; ++i) {
                const unsigned char cc = static_cast<unsigned char>(m_data[m_pos + i]);
                if ((cc & 0xC0) != 0x80) fail("Invalid UTF-8");
                cp = (cp << 6) | (cc & 0x3F);
            }
            if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
                fail("Invalid UTF-8");
            m_pos += extra + 1;
            if (cp >= 0x10000) {
                cp -= 0x10000;
                text += char16_t(0xD800 + (cp >> 10));
                text += char16_t(0xDC00 + (cp & 0x3FF));
            } else {
                text += char16_t(cp);
            }
        }
    }

    // UTF-16 back to UTF-8 with JSON escapes. A lone surrogate is written as its three-byte
    // form, which is not UTF-8: the caller's check turns that into a failure.
    static void writeString(FormattedText& out, const std::u16string& text)
    {
        out += '"';
        for (size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            switch (c) {
            case u'"': out += "\\\""; continue;
            case u'\\': out += "\\\\"; continue;
            case u'\b': out += "\\b"; continue;
            case u'\f': out += "\\f"; continue;
            case u'\n': out += "\\n"; continue;
            case u'\r': out += "\\r"; continue;
            case u'\t': out += "\\t"; continue;
            default: break;
            }
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
                continue;
            }
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            }
            if (c < 0x80) {
                out += char(c);
            } else if (c < 0x800) {
                out += char(0xC0 | (c >> 6));
                out += char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += char(0xE0 | (c >> 12));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
            } else {
                out += char(0xF0 | (c >> 18));
                out += char(0x80 | ((c >> 12) & 0x3F));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
            }
        }
        out += '"';
    }

    void array(FormattedText& out, int depth)
    {
        if (depth > maximumDepth) fail("Too many nested arrays or dictionaries");
        ++m_pos;  // [
        skipWhitespace();
        if (m_emit) out += '[';
        if (!atEnd() && peek() == ']') {
            ++m_pos;
            if (m_emit) out += ']';
            return;
        }
        bool first = true;
        while (true) {
            if (!first && m_emit) out += ',';
            if (m_emit) newline(out, depth);
            first = false;
            skipWhitespace();
            value(out, depth);
            skipWhitespace();
            if (atEnd()) fail("Unexpected end of file");
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == ']') {
                ++m_pos;
                break;
            }
            fail("Badly formed array");
        }
        if (m_emit) {
            newline(out, depth - 1);
            out += ']';
        }
    }

    // Members are formatted one by one and written in key order; a repeated key keeps its last value.
    void object(FormattedText& out, int depth)
    {
        if (depth > maximumDepth) fail("Too many nested arrays or dictionaries");
        ++m_pos;  // {
        skipWhitespace();
        std::vector<std::pair<std::u16string, FormattedText>> members;
        if (!atEnd() && peek() == '}') {
            ++m_pos;
        } else {
            while (true) {
                skipWhitespace();
                if (atEnd() || peek() != '"') fail("No string key for value in object");
                std::u16string key = string();
                skipWhitespace();
                if (atEnd() || peek() != ':') fail("Expected ':' after key in object");
                ++m_pos;
                skipWhitespace();
                FormattedText formatted;
                value(formatted, depth);
                if (m_emit) members.emplace_back(std::move(key), std::move(formatted));
                skipWhitespace();
                if (atEnd()) fail("Unexpected end of file");
                if (peek() == ',') {
                    ++m_pos;
                    continue;
                }
                if (peek() == '}') {
                    ++m_pos;
                    break;
                }
                fail("Badly formed object");
            }
        }
        if (!m_emit) return;
        // Sorted by UTF-16 code units; stable, so the last of equal keys is last.
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        out += '{';
        bool first = true;
        for (size_t i = 0; i < members.size(); ++i) {
            if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
            if (!first) out += ',';
            first = false;
            newline(out, depth);
            writeString(out, members[i].first);
            out += m_pretty ? " : " : ":";
            out.splice(members[i].second);
        }
        if (!members.empty()) newline(out, depth - 1);
        out += '}';
    }

    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_pretty;
    bool m_emit;
};

}  // namespace

Result format(const QByteArray& utf8, bool pretty)
{
    try {
        Formatter formatter(utf8, pretty, true);
        const std::string out = formatter.run();
        return Result{QByteArray(out.data(), qsizetype(out.size())), std::nullopt};
    } catch (const ParseError& e) {
        return Result{{}, e.message};
    }
}

bool isValid(const QByteArray& utf8)
{
    try {
        Formatter(utf8, false, false).run();
        return true;
    } catch (const ParseError&) {
        return false;
    }
}

}  // namespace QuivyxCore::JsonTextFormatter
