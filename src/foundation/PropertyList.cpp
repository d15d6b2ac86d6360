#include "foundation/PropertyList.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_set>

namespace {

constexpr qint64 objectCost = qint64(sizeof(PropertyList));

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

void civilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

constexpr qint64 referenceDay = 11323;  // 2001-01-01 in days since 1970-01-01

bool isLeap(qint64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(qint64 y, unsigned m)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Python's repr() of a float: the shortest digits that read back to the same value, in fixed
// notation when the decimal point falls within 16 digits, else as d.ddde+XX.
QByteArray pythonFloatRepr(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    const int exponent = std::stoi(text.substr(e + 1));
    const bool negative = !mantissa.empty() && mantissa[0] == '-';
    if (negative)
        mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    const int decpt = exponent + 1;
    std::string out = negative ? "-" : "";
    if (decpt <= -4 || decpt > 16) {
        out += digits[0];
        if (digits.size() > 1)
            out += "." + digits.substr(1);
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

// Dictionary keys sort by Unicode code point, as Python sorts str.
bool keyLess(const QString& a, const QString& b)
{
    const QList<uint> ua = a.toUcs4();
    const QList<uint> ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

std::vector<const PropertyList::Entry*> sortedEntries(const PropertyList::Dictionary& dictionary)
{
    std::vector<const PropertyList::Entry*> entries;
    entries.reserve(dictionary.size());
    for (const PropertyList::Entry& entry : dictionary)
        entries.push_back(&entry);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PropertyList::Entry* a, const PropertyList::Entry* b) { return keyLess(a->key, b->key); });
    return entries;
}

int countToSize(quint64 count)
{
    if (count < (1ULL << 8))
        return 1;
    if (count < (1ULL << 16))
        return 2;
    if (count < (1ULL << 32))
        return 4;
    return 8;
}

void appendBigEndian(QByteArray& out, quint64 value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

void appendDouble(QByteArray& out, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    appendBigEndian(out, bits, 8);
}

bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Value

PropertyList::PropertyList() = default;
PropertyList::PropertyList(const PropertyList&) = default;
PropertyList::PropertyList(PropertyList&&) noexcept = default;
PropertyList& PropertyList::operator=(const PropertyList&) = default;
PropertyList& PropertyList::operator=(PropertyList&&) noexcept = default;
PropertyList::~PropertyList() = default;

PropertyList PropertyList::fromBool(bool value)
{
    PropertyList p;
    p.m_type = Type::boolean;
    p.m_bool = value;
    return p;
}

PropertyList PropertyList::fromInteger(qint64 value)
{
    PropertyList p;
    p.m_type = Type::integer;
    p.m_int = value;
    return p;
}

PropertyList PropertyList::fromUnsigned(quint64 value)
{
    PropertyList p;
    p.m_type = Type::integer;
    p.m_int = qint64(value);
    p.m_unsigned = value > quint64(std::numeric_limits<qint64>::max());
    return p;
}

PropertyList PropertyList::fromReal(double value)
{
    PropertyList p;
    p.m_type = Type::real;
    p.m_real = value;
    return p;
}

PropertyList PropertyList::fromString(const QString& value)
{
    PropertyList p;
    p.m_type = Type::string;
    p.m_string = value;
    return p;
}

PropertyList PropertyList::fromData(const QByteArray& value)
{
    PropertyList p;
    p.m_type = Type::data;
    p.m_data = value;
    return p;
}

PropertyList PropertyList::fromDate(double secondsSinceReferenceDate)
{
    PropertyList p;
    p.m_type = Type::date;
    p.m_real = secondsSinceReferenceDate;
    return p;
}

PropertyList PropertyList::fromDateTime(const QDateTime& value)
{
    return fromDate(double(value.toMSecsSinceEpoch() - referenceDateUnixSeconds * 1000) / 1000.0);
}

PropertyList PropertyList::fromArray() { return fromArray(Array()); }

PropertyList PropertyList::fromDictionary() { return fromDictionary(Dictionary()); }

PropertyList PropertyList::fromArray(Array values)
{
    PropertyList p;
    p.m_type = Type::array;
    p.m_array = std::move(values);
    return p;
}

PropertyList PropertyList::fromStringList(const QStringList& values)
{
    PropertyList p = fromArray();
    p.m_array.reserve(size_t(values.size()));
    for (const QString& s : values)
        p.m_array.push_back(fromString(s));
    return p;
}

PropertyList PropertyList::fromDictionary(Dictionary entries)
{
    PropertyList p;
    p.m_type = Type::dictionary;
    for (Entry& entry : entries)
        p.insert(entry.key, std::move(entry.value));
    return p;
}

bool PropertyList::toBool() const { return m_type == Type::boolean && m_bool; }

std::optional<qint64> PropertyList::toInt64() const
{
    if (m_type != Type::integer || m_unsigned)
        return std::nullopt;
    return m_int;
}

std::optional<quint64> PropertyList::toUInt64() const
{
    if (m_type != Type::integer || (!m_unsigned && m_int < 0))
        return std::nullopt;
    return quint64(m_int);
}

double PropertyList::toReal() const { return m_type == Type::real ? m_real : 0.0; }
QString PropertyList::toString() const { return m_type == Type::string ? m_string : QString(); }
QByteArray PropertyList::toData() const { return m_type == Type::data ? m_data : QByteArray(); }
double PropertyList::secondsSinceReferenceDate() const { return m_type == Type::date ? m_real : 0.0; }

QDateTime PropertyList::toDateTime() const
{
    if (m_type != Type::date || !std::isfinite(m_real))
        return QDateTime();
    const double ms = std::round(m_real * 1000.0) + double(referenceDateUnixSeconds) * 1000.0;
    if (std::abs(ms) > 9.0e15)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

const PropertyList::Array& PropertyList::toArray() const
{
    static const Array empty;
    return m_type == Type::array ? m_array : empty;
}

const PropertyList::Dictionary& PropertyList::toDictionary() const
{
    static const Dictionary empty;
    return m_type == Type::dictionary ? m_dictionary : empty;
}

std::optional<QStringList> PropertyList::toStringList() const
{
    if (m_type != Type::array)
        return std::nullopt;
    QStringList strings;
    for (const PropertyList& element : m_array) {
        if (!element.isString())
            return std::nullopt;
        strings << element.m_string;
    }
    return strings;
}

const PropertyList* PropertyList::value(const QString& key) const
{
    if (m_type != Type::dictionary)
        return nullptr;
    for (const Entry& entry : m_dictionary)
        if (entry.key == key)
            return &entry.value;
    return nullptr;
}

void PropertyList::append(PropertyList value)
{
    if (m_type == Type::array)
        m_array.push_back(std::move(value));
}

void PropertyList::insert(const QString& key, PropertyList value)
{
    if (m_type != Type::dictionary)
        return;
    for (Entry& entry : m_dictionary)
        if (entry.key == key) {
            entry.value = std::move(value);
            return;
        }
    m_dictionary.push_back(Entry{key, std::move(value)});
}

bool PropertyList::operator==(const PropertyList& other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::boolean:
        return m_bool == other.m_bool;
    case Type::integer:
        return m_int == other.m_int && m_unsigned == other.m_unsigned;
    case Type::real:
    case Type::date:
        return sameNumber(m_real, other.m_real);
    case Type::string:
        return m_string == other.m_string;
    case Type::data:
        return m_data == other.m_data;
    case Type::array:
        return m_array == other.m_array;
    case Type::dictionary: {
        if (m_dictionary.size() != other.m_dictionary.size())
            return false;
        QHash<QString, const PropertyList*> theirs;
        theirs.reserve(qsizetype(other.m_dictionary.size()));
        for (const Entry& entry : other.m_dictionary)
            theirs.insert(entry.key, &entry.value);
        for (const Entry& entry : m_dictionary) {
            const PropertyList* value = theirs.value(entry.key);
            if (!value || !(entry.value == *value))
                return false;
        }
        return true;
    }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Reading and writing

class PropertyListCodec {
public:
    // Binary reader ---------------------------------------------------------------------------
    class BinaryReader {
    public:
        BinaryReader(const QByteArray& data, const PropertyList::Limits& limits) : m_data(data), m_limits(limits) {}

        std::optional<PropertyList> read(QString& error)
        {
            const qint64 size = m_data.size();
            if (size < 8 + 32 || !m_data.startsWith("bplist00"))
                return fail(error, QStringLiteral("not a binary property list"));
            const uchar* trailer = bytes() + size - 32;
            m_offsetSize = trailer[6];
            m_refSize = trailer[7];
            const quint64 objectCount = bigEndian(trailer + 8, 8);
            const quint64 topObject = bigEndian(trailer + 16, 8);
            const quint64 tableOffset = bigEndian(trailer + 24, 8);
            if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
                return fail(error, QStringLiteral("bad integer sizes in the trailer"));
            const quint64 tableEnd = quint64(size) - 32;
            if (objectCount < 1 || topObject >= objectCount || tableOffset < 9 || tableOffset > tableEnd
                || objectCount > (tableEnd - tableOffset) / quint64(m_offsetSize))
                return fail(error, QStringLiteral("offset table out of range"));
            m_objectCount = objectCount;
            m_tableOffset = tableOffset;
            m_objectsEnd = tableOffset;  // objects lie between the header and the offset table
            std::optional<PropertyList> value = readObject(topObject, 0);
            if (!value)
                return fail(error, m_error);
            return value;
        }

    private:
        const uchar* bytes() const { return reinterpret_cast<const uchar*>(m_data.constData()); }

        static std::optional<PropertyList> fail(QString& error, const QString& reason)
        {
            error = reason;
            return std::nullopt;
        }

        std::optional<PropertyList> failure(const QString& reason)
        {
            if (m_error.isEmpty())
                m_error = reason;
            return std::nullopt;
        }

        static quint64 bigEndian(const uchar* p, int size)
        {
            quint64 v = 0;
            for (int i = 0; i < size; ++i)
                v = (v << 8) | p[i];
            return v;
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

        // The length that follows a marker's low nibble: the nibble itself, or an integer object.
        bool readLength(quint64& pos, int nibble, quint64& length)
        {
            if (nibble != 0xF) {
                length = quint64(nibble);
                return true;
            }
            if (pos >= m_objectsEnd) {
                failure(QStringLiteral("truncated object"));
                return false;
            }
            const uchar marker = bytes()[pos++];
            if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) {
                failure(QStringLiteral("bad length of an object"));
                return false;
            }
            const int width = 1 << (marker & 0x0F);
            if (m_objectsEnd - pos < quint64(width)) {
                failure(QStringLiteral("truncated object"));
                return false;
            }
            length = bigEndian(bytes() + pos, width);
            pos += quint64(width);
            return true;
        }

        bool available(quint64 pos, quint64 count, quint64 unit)
        {
            if (pos > m_objectsEnd || count > (m_objectsEnd - pos) / unit) {
                failure(QStringLiteral("object runs past its end"));
                return false;
            }
            return true;
        }

        bool readRef(quint64 pos, quint64& ref)
        {
            ref = bigEndian(bytes() + pos, m_refSize);
            if (ref >= m_objectCount) {
                failure(QStringLiteral("object reference out of range"));
                return false;
            }
            return true;
        }

        std::optional<PropertyList> readObject(quint64 ref, int depth)
        {
            const quint64 offset = bigEndian(bytes() + m_tableOffset + ref * quint64(m_offsetSize), m_offsetSize);
            if (offset < 8 || offset >= m_objectsEnd)
                return failure(QStringLiteral("object offset out of range"));
            quint64 pos = offset;
            const uchar marker = bytes()[pos++];
            const int high = marker >> 4;
            const int low = marker & 0x0F;
            switch (high) {
            case 0x0:
                if (marker == 0x08 || marker == 0x09) {
                    if (!charge(0))
                        return std::nullopt;
                    return PropertyList::fromBool(marker == 0x09);
                }
                return failure(QStringLiteral("unsupported object type"));
            case 0x1: {
                if (low > 4)
                    return failure(QStringLiteral("unsupported integer size"));
                const quint64 width = 1ULL << low;
                if (!available(pos, width, 1) || !charge(0))
                    return std::nullopt;
                if (width == 16) {
                    const quint64 upper = bigEndian(bytes() + pos, 8);
                    const quint64 lower = bigEndian(bytes() + pos + 8, 8);
                    if (upper == 0)
                        return PropertyList::fromUnsigned(lower);
                    if (upper == ~0ULL && (lower >> 63))
                        return PropertyList::fromInteger(qint64(lower));
                    return failure(QStringLiteral("integer out of range"));
                }
                const quint64 v = bigEndian(bytes() + pos, int(width));
                // 1-, 2- and 4-byte integers are unsigned, 8-byte ones signed.
                return PropertyList::fromInteger(qint64(v));
            }
            case 0x2:
            case 0x3: {
                if (marker != 0x22 && marker != 0x23 && marker != 0x33)
                    return failure(QStringLiteral("unsupported real or date"));
                const quint64 width = marker == 0x22 ? 4 : 8;
                if (!available(pos, width, 1) || !charge(0))
                    return std::nullopt;
                double value;
                if (width == 4) {
                    const quint32 bits = quint32(bigEndian(bytes() + pos, 4));
                    float f;
                    std::memcpy(&f, &bits, sizeof f);
                    value = double(f);
                } else {
                    const quint64 bits = bigEndian(bytes() + pos, 8);
                    std::memcpy(&value, &bits, sizeof value);
                }
                return marker == 0x33 ? PropertyList::fromDate(value) : PropertyList::fromReal(value);
            }
            case 0x4: {
                quint64 length;
                if (!readLength(pos, low, length) || !available(pos, length, 1) || !charge(qint64(length)))
                    return std::nullopt;
                return PropertyList::fromData(m_data.mid(qsizetype(pos), qsizetype(length)));
            }
            case 0x5: {
                quint64 length;
                if (!readLength(pos, low, length) || !available(pos, length, 1) || !charge(qint64(length) * 2))
                    return std::nullopt;
                for (quint64 i = 0; i < length; ++i)
                    if (bytes()[pos + i] >= 0x80)
                        return failure(QStringLiteral("non-ASCII byte in an ASCII string"));
                return PropertyList::fromString(QString::fromLatin1(m_data.constData() + pos, qsizetype(length)));
            }
            case 0x6: {
                quint64 length;
                if (!readLength(pos, low, length) || !available(pos, length, 2) || !charge(qint64(length) * 2))
                    return std::nullopt;
                QString s(qsizetype(length), Qt::Uninitialized);
                for (quint64 i = 0; i < length; ++i)
                    s[qsizetype(i)] = QChar(char16_t(bigEndian(bytes() + pos + 2 * i, 2)));
                return PropertyList::fromString(s);
            }
            case 0xA:
            case 0xD: {
                const bool isDictionary = high == 0xD;
                if (depth >= m_limits.maxDepth)
                    return failure(QStringLiteral("nesting too deep"));
                quint64 count;
                if (!readLength(pos, low, count) || !available(pos, count, quint64(m_refSize) * (isDictionary ? 2 : 1)))
                    return std::nullopt;
                if (!charge(0))
                    return std::nullopt;
                if (!m_inProgress.insert(ref).second)
                    return failure(QStringLiteral("cyclic object reference"));
                std::optional<PropertyList> result = isDictionary ? readDictionary(pos, count, depth)
                                                                  : readArray(pos, count, depth);
                m_inProgress.erase(ref);
                return result;
            }
            default:
                return failure(QStringLiteral("unsupported object type"));
            }
        }

        std::optional<PropertyList> readArray(quint64 pos, quint64 count, int depth)
        {
            PropertyList array = PropertyList::fromArray();
            for (quint64 i = 0; i < count; ++i) {
                quint64 childRef;
                if (!readRef(pos + i * quint64(m_refSize), childRef))
                    return std::nullopt;
                std::optional<PropertyList> child = readObject(childRef, depth + 1);
                if (!child)
                    return std::nullopt;
                array.m_array.push_back(std::move(*child));
            }
            return array;
        }

        std::optional<PropertyList> readDictionary(quint64 pos, quint64 count, int depth)
        {
            PropertyList dictionary = PropertyList::fromDictionary();
            const quint64 valuesPos = pos + count * quint64(m_refSize);
            for (quint64 i = 0; i < count; ++i) {
                quint64 keyRef, valueRef;
                if (!readRef(pos + i * quint64(m_refSize), keyRef) || !readRef(valuesPos + i * quint64(m_refSize), valueRef))
                    return std::nullopt;
                std::optional<PropertyList> key = readObject(keyRef, depth + 1);
                if (!key)
                    return std::nullopt;
                if (!key->isString())
                    return failure(QStringLiteral("dictionary key is not a string"));
                std::optional<PropertyList> value = readObject(valueRef, depth + 1);
                if (!value)
                    return std::nullopt;
                dictionary.insert(key->m_string, std::move(*value));
            }
            return dictionary;
        }

        const QByteArray& m_data;
        const PropertyList::Limits& m_limits;
        int m_offsetSize = 0;
        int m_refSize = 0;
        quint64 m_objectCount = 0;
        quint64 m_tableOffset = 0;
        quint64 m_objectsEnd = 0;
        qint64 m_decoded = 0;
        std::unordered_set<quint64> m_inProgress;
        QString m_error;
    };

    // Old-style (OpenStep) reader: { key = value; }, ( a, b ), <0fbd>, quoted and bare strings.
    // Every value is a string, data, an array or a dictionary: the format has no other types. ----
    class OpenStepReader {
    public:
        OpenStepReader(const QByteArray& data, const PropertyList::Limits& limits)
            : m_text(QString::fromUtf8(data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data)), m_limits(limits)
        {
        }

        std::optional<PropertyList> read(QString& error)
        {
            std::optional<PropertyList> value = readValue(0);
            if (value && skipSpace() && m_pos < m_text.size())
                value = failure(QStringLiteral("text after the value"));
            if (!value)
                error = m_error.isEmpty() ? QStringLiteral("malformed old-style property list") : m_error;
            return value;
        }

    private:
        std::optional<PropertyList> failure(const QString& reason)
        {
            if (m_error.isEmpty())
                m_error = reason + QStringLiteral(" at offset %1").arg(m_pos);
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
                    while (m_pos < m_text.size() && m_text[m_pos] != QLatin1Char('\n') && m_text[m_pos] != QLatin1Char('\r'))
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
            return u < 128 && (std::isalnum(u) || u == '_' || u == '$' || u == '/' || u == ':' || u == '.' || u == '-' || u == '+');
        }

        bool expect(char16_t c)
        {
            if (!skipSpace())
                return false;
            if (m_pos >= m_text.size() || m_text[m_pos] != QChar(c)) {
                failure(QStringLiteral("expected '%1'").arg(QChar(c)));
                return false;
            }
            ++m_pos;
            return true;
        }

        std::optional<PropertyList> readValue(int depth)
        {
            if (!skipSpace())
                return std::nullopt;
            if (m_pos >= m_text.size())
                return failure(QStringLiteral("missing value"));
            const QChar c = m_text[m_pos];
            if (c == QLatin1Char('{') || c == QLatin1Char('(')) {
                if (depth >= m_limits.maxDepth)
                    return failure(QStringLiteral("nesting too deep"));
                if (!charge(0))
                    return std::nullopt;
                ++m_pos;
                return c == QLatin1Char('{') ? readDictionary(depth) : readArray(depth);
            }
            if (c == QLatin1Char('<'))
                return readData();
            std::optional<QString> string = readString();
            if (!string)
                return std::nullopt;
            return PropertyList::fromString(*string);
        }

        std::optional<QString> readString()
        {
            if (!skipSpace())
                return std::nullopt;
            if (m_pos >= m_text.size()) {
                failure(QStringLiteral("missing string"));
                return std::nullopt;
            }
            const QChar quote = m_text[m_pos];
            if (quote != QLatin1Char('"') && quote != QLatin1Char('\'')) {
                const qsizetype start = m_pos;
                while (m_pos < m_text.size() && isBareCharacter(m_text[m_pos]))
                    ++m_pos;
                if (m_pos == start) {
                    failure(QStringLiteral("unexpected character"));
                    return std::nullopt;
                }
                if (!charge((m_pos - start) * 2))
                    return std::nullopt;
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
                if (m_pos >= m_text.size())
                    break;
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
                    while (digits < 4 && m_pos < m_text.size() && m_text[m_pos].unicode() < 128
                           && std::isxdigit(m_text[m_pos].unicode())) {
                        code = char16_t(code * 16 + QString(m_text[m_pos++]).toUInt(nullptr, 16));
                        ++digits;
                    }
                    out += QChar(code);
                    break;
                }
                default:
                    if (e >= '0' && e <= '7') {
                        unsigned code = e - '0';
                        for (int digits = 1; digits < 3 && m_pos < m_text.size() && m_text[m_pos] >= QLatin1Char('0')
                                             && m_text[m_pos] <= QLatin1Char('7');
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
            if (!charge(out.size() * 2))
                return std::nullopt;
            return out;
        }

        std::optional<PropertyList> readData()
        {
            ++m_pos;  // <
            QByteArray hex;
            while (m_pos < m_text.size() && m_text[m_pos] != QLatin1Char('>')) {
                const QChar c = m_text[m_pos++];
                if (c.isSpace())
                    continue;
                if (c.unicode() >= 128 || !std::isxdigit(c.unicode()))
                    return failure(QStringLiteral("bad data"));
                hex += char(c.unicode());
            }
            if (m_pos >= m_text.size() || hex.size() % 2 != 0)
                return failure(QStringLiteral("bad data"));
            ++m_pos;
            if (!charge(hex.size() / 2))
                return std::nullopt;
            return PropertyList::fromData(QByteArray::fromHex(hex));
        }

        std::optional<PropertyList> readArray(int depth)
        {
            PropertyList array = PropertyList::fromArray();
            while (true) {
                if (!skipSpace())
                    return std::nullopt;
                if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(')')) {
                    ++m_pos;
                    return array;
                }
                std::optional<PropertyList> element = readValue(depth + 1);
                if (!element)
                    return std::nullopt;
                array.m_array.push_back(std::move(*element));
                if (!skipSpace())
                    return std::nullopt;
                if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char(','))
                    ++m_pos;
                else if (m_pos >= m_text.size() || m_text[m_pos] != QLatin1Char(')'))
                    return failure(QStringLiteral("expected ',' or ')'"));
            }
        }

        std::optional<PropertyList> readDictionary(int depth)
        {
            PropertyList dictionary = PropertyList::fromDictionary();
            while (true) {
                if (!skipSpace())
                    return std::nullopt;
                if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('}')) {
                    ++m_pos;
                    return dictionary;
                }
                const std::optional<QString> key = readString();
                if (!key || !expect('='))
                    return std::nullopt;
                std::optional<PropertyList> value = readValue(depth + 1);
                if (!value || !expect(';'))
                    return std::nullopt;
                dictionary.insert(*key, std::move(*value));
            }
        }

        const QString m_text;
        const PropertyList::Limits& m_limits;
        qsizetype m_pos = 0;
        qint64 m_decoded = 0;
        QString m_error;
    };

    // XML reader ------------------------------------------------------------------------------
    class XMLReader {
    public:
        XMLReader(const QByteArray& data, const PropertyList::Limits& limits) : m_xml(data), m_limits(limits) {}

        std::optional<PropertyList> read(QString& error)
        {
            std::optional<PropertyList> root;
            bool inPlist = false;
            bool plistClosed = false;
            while (!m_xml.atEnd()) {
                const QXmlStreamReader::TokenType token = m_xml.readNext();
                if (token == QXmlStreamReader::Invalid)
                    break;
                if (token == QXmlStreamReader::DTD) {
                    // Entity declarations are how XML expands a few bytes into gigabytes.
                    if (!m_xml.entityDeclarations().isEmpty())
                        return fail(error, QStringLiteral("entity declarations are not allowed"));
                    continue;
                }
                if (token == QXmlStreamReader::StartDocument || token == QXmlStreamReader::EndDocument
                    || token == QXmlStreamReader::Comment || token == QXmlStreamReader::ProcessingInstruction)
                    continue;
                if (token == QXmlStreamReader::Characters) {
                    if (!m_xml.isWhitespace())
                        return fail(error, QStringLiteral("text outside a value"));
                    continue;
                }
                if (token == QXmlStreamReader::StartElement) {
                    if (!root && !inPlist && !plistClosed && m_xml.name() == QLatin1String("plist")) {
                        inPlist = true;
                        continue;
                    }
                    if (root || plistClosed)
                        return fail(error, QStringLiteral("more than one root value"));
                    root = readValue(0);
                    if (!root)
                        return fail(error, m_error.isEmpty() ? QStringLiteral("malformed XML: ") + m_xml.errorString() : m_error);
                    continue;
                }
                if (token == QXmlStreamReader::EndElement && inPlist && !plistClosed) {
                    plistClosed = true;
                    continue;
                }
                return fail(error, QStringLiteral("unexpected XML"));
            }
            if (m_xml.hasError())
                return fail(error, QStringLiteral("malformed XML: ") + m_xml.errorString());
            if (!root)
                return fail(error, QStringLiteral("no value in the property list"));
            if (inPlist && !plistClosed)
                return fail(error, QStringLiteral("unterminated plist element"));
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
            if (m_error.isEmpty())
                m_error = reason;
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
            if (m_xml.hasError())
                return std::nullopt;
            return s;
        }

        // The next element inside a container; absent at its end (or on an error, see m_xml).
        bool nextChild()
        {
            while (!m_xml.atEnd()) {
                const QXmlStreamReader::TokenType token = m_xml.readNext();
                if (token == QXmlStreamReader::StartElement)
                    return true;
                if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::Invalid)
                    return false;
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
                if (depth >= m_limits.maxDepth)
                    return failure(QStringLiteral("nesting too deep"));
                if (!charge(0))
                    return std::nullopt;
                return name == QLatin1String("dict") ? readDictionary(depth) : readArray(depth);
            }
            const std::optional<QString> content = text();
            if (!content)
                return std::nullopt;
            if (!charge(content->size() * 2))
                return std::nullopt;
            if (name == QLatin1String("string"))
                return PropertyList::fromString(*content);
            if (name == QLatin1String("true") || name == QLatin1String("false")) {
                if (!content->trimmed().isEmpty())
                    return failure(QStringLiteral("text inside a Boolean"));
                return PropertyList::fromBool(name == QLatin1String("true"));
            }
            if (name == QLatin1String("integer"))
                return parseInteger(content->trimmed());
            if (name == QLatin1String("real"))
                return parseReal(content->trimmed());
            if (name == QLatin1String("date"))
                return parseDate(content->trimmed());
            if (name == QLatin1String("data")) {
                QByteArray base64;
                for (QChar c : *content)
                    if (!c.isSpace())
                        base64 += char(c.unicode() < 128 ? c.unicode() : '!');
                auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded)
                    return failure(QStringLiteral("bad base64 data"));
                return PropertyList::fromData(*decoded);
            }
            return failure(QStringLiteral("unknown element <%1>").arg(name));
        }

        std::optional<PropertyList> readArray(int depth)
        {
            PropertyList array = PropertyList::fromArray();
            while (nextChild()) {
                std::optional<PropertyList> child = readValue(depth + 1);
                if (!child)
                    return std::nullopt;
                array.m_array.push_back(std::move(*child));
            }
            if (m_xml.hasError() || !m_error.isEmpty())
                return std::nullopt;
            return array;
        }

        std::optional<PropertyList> readDictionary(int depth)
        {
            PropertyList dictionary = PropertyList::fromDictionary();
            while (nextChild()) {
                if (m_xml.name() != QLatin1String("key"))
                    return failure(QStringLiteral("dictionary value without a key"));
                const std::optional<QString> key = text();
                if (!key)
                    return std::nullopt;
                if (!nextChild())
                    return failure(QStringLiteral("dictionary key without a value"));
                std::optional<PropertyList> value = readValue(depth + 1);
                if (!value)
                    return std::nullopt;
                dictionary.insert(*key, std::move(*value));
            }
            if (m_xml.hasError() || !m_error.isEmpty())
                return std::nullopt;
            return dictionary;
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
            if (digits.isEmpty())
                return failure(QStringLiteral("bad integer"));
            for (QChar c : digits)
                if (!(c.unicode() < 128 && std::isxdigit(c.unicode()) && (base == 16 || c.isDigit())))
                    return failure(QStringLiteral("bad integer"));
            bool ok = false;
            const quint64 magnitude = digits.toULongLong(&ok, base);
            if (!ok)
                return failure(QStringLiteral("integer out of range"));
            if (!negative)
                return PropertyList::fromUnsigned(magnitude);
            if (magnitude > (1ULL << 63))
                return failure(QStringLiteral("integer out of range"));
            return PropertyList::fromInteger(qint64(0ULL - magnitude));
        }

        std::optional<PropertyList> parseReal(const QString& text)
        {
            const QString lower = text.toLower();
            if (lower == QLatin1String("nan") || lower == QLatin1String("+nan") || lower == QLatin1String("-nan"))
                return PropertyList::fromReal(std::numeric_limits<double>::quiet_NaN());
            if (lower == QLatin1String("inf") || lower == QLatin1String("+inf") || lower == QLatin1String("infinity")
                || lower == QLatin1String("+infinity"))
                return PropertyList::fromReal(std::numeric_limits<double>::infinity());
            if (lower == QLatin1String("-inf") || lower == QLatin1String("-infinity"))
                return PropertyList::fromReal(-std::numeric_limits<double>::infinity());
            std::string s = lower.toStdString();
            if (!s.empty() && s[0] == '+')
                s.erase(0, 1);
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
            static const QRegularExpression pattern(QStringLiteral(
                "^(\\d{4})-(\\d{2})-(\\d{2})(?:T(\\d{2})(?::(\\d{2})(?::(\\d{2}))?)?)?Z$"));
            const QRegularExpressionMatch m = pattern.match(text);
            if (!m.hasMatch())
                return failure(QStringLiteral("bad date"));
            const qint64 year = m.captured(1).toLongLong();
            const unsigned month = m.captured(2).toUInt();
            const unsigned day = m.captured(3).toUInt();
            const unsigned hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toUInt();
            const unsigned minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toUInt();
            const unsigned second = m.captured(6).isEmpty() ? 0 : m.captured(6).toUInt();
            if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23
                || minute > 59 || second > 59)
                return failure(QStringLiteral("bad date"));
            const qint64 days = daysFromCivil(year, month, day) - referenceDay;
            return PropertyList::fromDate(double(days * 86400 + qint64(hour) * 3600 + qint64(minute) * 60 + second));
        }

        QXmlStreamReader m_xml;
        const PropertyList::Limits& m_limits;
        qint64 m_decoded = 0;
        QString m_error;
    };

    // Binary writer: plistlib's object numbering (pre-order; a dictionary's keys, then its values;
    // equal scalars share one object, containers never do) and its integer widths. --------------
    class BinaryWriter {
    public:
        std::optional<QByteArray> write(const PropertyList& root)
        {
            if (!flatten(root, 0))
                return std::nullopt;
            const quint64 count = m_nodes.size();
            m_refSize = countToSize(count);
            QByteArray out("bplist00");
            std::vector<quint64> offsets(count);
            for (size_t i = 0; i < count; ++i) {
                offsets[i] = quint64(out.size());
                writeNode(out, m_nodes[i]);
            }
            const quint64 tableOffset = quint64(out.size());
            const int offsetSize = countToSize(tableOffset);
            for (quint64 offset : offsets)
                appendBigEndian(out, offset, offsetSize);
            out.append(QByteArray(5, '\0'));
            out.append(char(0));  // sort version
            out.append(char(offsetSize));
            out.append(char(m_refSize));
            appendBigEndian(out, count, 8);
            appendBigEndian(out, 0, 8);  // the root is object 0
            appendBigEndian(out, tableOffset, 8);
            return out;
        }

    private:
        struct Node {
            const PropertyList* value = nullptr;  // null: the dictionary key in `key`
            QString key;
            std::vector<quint64> refs;  // an array's elements; a dictionary's keys, then its values
        };

        // The number of an equal scalar already numbered, else numbers this one.
        template <typename Table, typename Key>
        std::optional<quint64> shared(Table& table, const Key& key)
        {
            auto it = table.find(key);
            if (it != table.end())
                return it->second;
            table.emplace(key, quint64(m_nodes.size()));
            return std::nullopt;
        }

        std::optional<quint64> sharedScalar(const PropertyList& value)
        {
            switch (value.m_type) {
            case PropertyList::Type::boolean:
                return shared(m_bools, value.m_bool);
            case PropertyList::Type::integer:
                return shared(m_integers, std::make_pair(value.m_unsigned, value.m_int));
            case PropertyList::Type::real:
            case PropertyList::Type::date: {
                if (std::isnan(value.m_real))
                    return std::nullopt;  // NaN equals nothing, not even another NaN
                const double key = value.m_real == 0 ? 0.0 : value.m_real;  // 0.0 == -0.0, as in Python
                return value.m_type == PropertyList::Type::real ? shared(m_reals, key) : shared(m_dates, key);
            }
            case PropertyList::Type::string:
                return shared(m_strings, value.m_string);
            case PropertyList::Type::data:
                return shared(m_datas, value.m_data);
            default:
                return std::nullopt;
            }
        }

        // Numbers the value and what it holds; answers its number (or false when too deep).
        bool flatten(const PropertyList& value, int depth, quint64* ref = nullptr)
        {
            const bool container = value.m_type == PropertyList::Type::array || value.m_type == PropertyList::Type::dictionary;
            if (!container) {
                const std::optional<quint64> existing = sharedScalar(value);
                if (ref)
                    *ref = existing ? *existing : quint64(m_nodes.size());
                if (!existing)
                    m_nodes.push_back(Node{&value, {}, {}});
                return true;
            }
            if (depth >= PropertyList::maxNestingDepth)
                return false;
            const size_t index = m_nodes.size();
            if (ref)
                *ref = index;
            m_nodes.push_back(Node{&value, {}, {}});
            std::vector<quint64> refs;
            if (value.m_type == PropertyList::Type::array) {
                for (const PropertyList& element : value.m_array) {
                    quint64 child;
                    if (!flatten(element, depth + 1, &child))
                        return false;
                    refs.push_back(child);
                }
            } else {
                const auto entries = sortedEntries(value.m_dictionary);
                for (const PropertyList::Entry* entry : entries) {
                    const std::optional<quint64> existing = shared(m_strings, entry->key);
                    refs.push_back(existing ? *existing : quint64(m_nodes.size()));
                    if (!existing)
                        m_nodes.push_back(Node{nullptr, entry->key, {}});
                }
                for (const PropertyList::Entry* entry : entries) {
                    quint64 child;
                    if (!flatten(entry->value, depth + 1, &child))
                        return false;
                    refs.push_back(child);
                }
            }
            m_nodes[index].refs = std::move(refs);
            return true;
        }

        static void writeLength(QByteArray& out, int marker, quint64 size)
        {
            if (size < 15) {
                out.append(char(marker | int(size)));
                return;
            }
            out.append(char(marker | 0xF));
            const int width = countToSize(size);
            out.append(char(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)));
            appendBigEndian(out, size, width);
        }

        static void writeString(QByteArray& out, const QString& s)
        {
            bool ascii = true;
            for (QChar c : s)
                if (c.unicode() >= 0x80) {
                    ascii = false;
                    break;
                }
            if (ascii) {
                writeLength(out, 0x50, quint64(s.size()));
                out.append(s.toLatin1());
                return;
            }
            writeLength(out, 0x60, quint64(s.size()));
            for (QChar c : s) {
                out.append(char(c.unicode() >> 8));
                out.append(char(c.unicode() & 0xFF));
            }
        }

        void writeNode(QByteArray& out, const Node& node)
        {
            if (!node.value) {
                writeString(out, node.key);
                return;
            }
            const PropertyList& value = *node.value;
            switch (value.m_type) {
            case PropertyList::Type::boolean:
                out.append(char(value.m_bool ? 0x09 : 0x08));
                break;
            case PropertyList::Type::integer: {
                const quint64 v = quint64(value.m_int);
                if (value.m_unsigned) {
                    out.append(char(0x14));  // 16 bytes, as two's complement
                    appendBigEndian(out, 0, 8);
                    appendBigEndian(out, v, 8);
                } else if (value.m_int < 0) {
                    out.append(char(0x13));
                    appendBigEndian(out, v, 8);
                } else {
                    const int width = countToSize(v);
                    out.append(char(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)));
                    appendBigEndian(out, v, width);
                }
                break;
            }
            case PropertyList::Type::real:
                out.append(char(0x23));
                appendDouble(out, value.m_real);
                break;
            case PropertyList::Type::date:
                out.append(char(0x33));
                appendDouble(out, value.m_real);
                break;
            case PropertyList::Type::data:
                writeLength(out, 0x40, quint64(value.m_data.size()));
                out.append(value.m_data);
                break;
            case PropertyList::Type::string:
                writeString(out, value.m_string);
                break;
            case PropertyList::Type::array:
                writeLength(out, 0xA0, quint64(node.refs.size()));
                for (quint64 ref : node.refs)
                    appendBigEndian(out, ref, m_refSize);
                break;
            case PropertyList::Type::dictionary:
                writeLength(out, 0xD0, quint64(node.refs.size() / 2));
                for (quint64 ref : node.refs)
                    appendBigEndian(out, ref, m_refSize);
                break;
            }
        }

        std::vector<Node> m_nodes;
        std::map<bool, quint64> m_bools;
        std::map<std::pair<bool, qint64>, quint64> m_integers;
        std::map<double, quint64> m_reals;
        std::map<double, quint64> m_dates;
        std::map<QString, quint64> m_strings;
        std::map<QByteArray, quint64> m_datas;
        int m_refSize = 1;
    };

    // XML writer --------------------------------------------------------------------------------
    class XMLWriter {
    public:
        std::optional<QByteArray> write(const PropertyList& root)
        {
            m_out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                    "<plist version=\"1.0\">\n";
            if (!writeValue(root, 0))
                return std::nullopt;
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
                if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF)
                    return std::nullopt;
                if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
                    ++i;
                    continue;
                }
                if (QChar::isSurrogate(u))
                    return std::nullopt;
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
            if (!body)
                return false;
            line(indent, QByteArray("<") + element + ">" + *body + "</" + element + ">");
            return true;
        }

        static std::optional<QByteArray> dateText(double seconds)
        {
            if (!std::isfinite(seconds) || std::abs(seconds) > 4.0e11)
                return std::nullopt;
            // Whole seconds of the value rounded to microseconds, as a Python datetime holds it.
            const qint64 micros = qint64(std::nearbyint(seconds * 1e6));
            qint64 wholeSeconds = micros / 1000000;
            if (micros % 1000000 < 0)
                --wholeSeconds;
            qint64 days = wholeSeconds / 86400;
            qint64 rest = wholeSeconds % 86400;
            if (rest < 0) {
                rest += 86400;
                --days;
            }
            qint64 year;
            unsigned month, day;
            civilFromDays(days + referenceDay, year, month, day);
            if (year < 1 || year > 9999)
                return std::nullopt;
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(year), month, day,
                          int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
            return QByteArray(buffer);
        }

        bool writeValue(const PropertyList& value, int indent)
        {
            switch (value.m_type) {
            case PropertyList::Type::string:
                return simple(indent, "string", value.m_string);
            case PropertyList::Type::boolean:
                line(indent, value.m_bool ? "<true/>" : "<false/>");
                return true;
            case PropertyList::Type::integer:
                line(indent, "<integer>"
                                 + (value.m_unsigned ? QByteArray::number(quint64(value.m_int)) : QByteArray::number(value.m_int))
                                 + "</integer>");
                return true;
            case PropertyList::Type::real:
                line(indent, "<real>" + pythonFloatRepr(value.m_real) + "</real>");
                return true;
            case PropertyList::Type::date: {
                const std::optional<QByteArray> text = dateText(value.m_real);
                if (!text)
                    return false;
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
                if (indent >= PropertyList::maxNestingDepth)
                    return false;
                if (value.m_array.empty()) {
                    line(indent, "<array/>");
                    return true;
                }
                line(indent, "<array>");
                for (const PropertyList& element : value.m_array)
                    if (!writeValue(element, indent + 1))
                        return false;
                line(indent, "</array>");
                return true;
            case PropertyList::Type::dictionary:
                if (indent >= PropertyList::maxNestingDepth)
                    return false;
                if (value.m_dictionary.empty()) {
                    line(indent, "<dict/>");
                    return true;
                }
                line(indent, "<dict>");
                for (const PropertyList::Entry* entry : sortedEntries(value.m_dictionary))
                    if (!simple(indent + 1, "key", entry->key) || !writeValue(entry->value, indent + 1))
                        return false;
                line(indent, "</dict>");
                return true;
            }
            return false;
        }

        QByteArray m_out;
    };
};

std::optional<PropertyList> PropertyList::read(const QByteArray& data, QString* error, const Limits& limits)
{
    if (data.startsWith("bplist"))
        return readBinary(data, error, limits);
    const QByteArray start = data.left(64).trimmed();
    const bool markup = start.startsWith("<?") || start.startsWith("<!") || start.startsWith("<plist")
                     || start.startsWith("\xEF\xBB\xBF<") || start.startsWith("\xFE\xFF") || start.startsWith("\xFF\xFE");
    if (!markup && !start.startsWith('<'))
        return readOpenStep(data, error, limits);
    QString xmlError;
    if (std::optional<PropertyList> value = readXML(data, &xmlError, limits)) {
        if (error)
            error->clear();
        return value;
    }
    // Without a declaration, "<0fbd>" is old-style data rather than broken XML.
    if (!markup)
        if (std::optional<PropertyList> value = readOpenStep(data, nullptr, limits)) {
            if (error)
                error->clear();
            return value;
        }
    if (error)
        *error = xmlError;
    return std::nullopt;
}

std::optional<PropertyList> PropertyList::readOpenStep(const QByteArray& data, QString* error, const Limits& limits)
{
    QString reason;
    std::optional<PropertyList> value = PropertyListCodec::OpenStepReader(data, limits).read(reason);
    if (error)
        *error = reason;
    return value;
}

std::optional<PropertyList> PropertyList::readBinary(const QByteArray& data, QString* error, const Limits& limits)
{
    QString reason;
    std::optional<PropertyList> value = PropertyListCodec::BinaryReader(data, limits).read(reason);
    if (error)
        *error = reason;
    return value;
}

std::optional<PropertyList> PropertyList::readXML(const QByteArray& data, QString* error, const Limits& limits)
{
    QString reason;
    std::optional<PropertyList> value = PropertyListCodec::XMLReader(data, limits).read(reason);
    if (error)
        *error = reason;
    return value;
}

std::optional<QByteArray> PropertyList::toBinary() const { return PropertyListCodec::BinaryWriter().write(*this); }

std::optional<QByteArray> PropertyList::toXML() const { return PropertyListCodec::XMLWriter().write(*this); }
