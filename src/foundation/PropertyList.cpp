#include "foundation/PropertyList.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace {

bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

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

PropertyList PropertyList::fromArray()
{
    return fromArray(Array());
}

PropertyList PropertyList::fromDictionary()
{
    return fromDictionary(Dictionary());
}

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
    for (const QString& s : values) p.m_array.push_back(fromString(s));
    return p;
}

PropertyList PropertyList::fromDictionary(Dictionary entries)
{
    PropertyList p;
    p.m_type = Type::dictionary;
    // The readers build every dictionary here: an index of the keys keeps a large one linear.
    QHash<QString, size_t> positions;
    positions.reserve(qsizetype(entries.size()));
    p.m_dictionary.reserve(entries.size());
    for (Entry& entry : entries) {
        const auto found = positions.constFind(entry.key);
        if (found != positions.constEnd()) {
            p.m_dictionary[*found].value = std::move(entry.value);
            continue;
        }
        positions.insert(entry.key, p.m_dictionary.size());
        p.m_dictionary.push_back(std::move(entry));
    }
    return p;
}

bool PropertyList::toBool() const
{
    return m_type == Type::boolean && m_bool;
}

std::optional<qint64> PropertyList::toInt64() const
{
    if (m_type != Type::integer || m_unsigned) return std::nullopt;
    return m_int;
}

std::optional<quint64> PropertyList::toUInt64() const
{
    if (m_type != Type::integer || (!m_unsigned && m_int < 0)) return std::nullopt;
    return quint64(m_int);
}

double PropertyList::toReal() const
{
    return m_type == Type::real ? m_real : 0.0;
}
QString PropertyList::toString() const
{
    return m_type == Type::string ? m_string : QString();
}
QByteArray PropertyList::toData() const
{
    return m_type == Type::data ? m_data : QByteArray();
}
double PropertyList::secondsSinceReferenceDate() const
{
    return m_type == Type::date ? m_real : 0.0;
}

QDateTime PropertyList::toDateTime() const
{
    if (m_type != Type::date || !std::isfinite(m_real)) return QDateTime();
    const double ms = std::round(m_real * 1000.0) + double(referenceDateUnixSeconds) * 1000.0;
    if (std::abs(ms) > 9.0e15) return QDateTime();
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
    if (m_type != Type::array) return std::nullopt;
    QStringList strings;
    for (const PropertyList& element : m_array) {
        if (!element.isString()) return std::nullopt;
        strings << element.m_string;
    }
    return strings;
}

const PropertyList* PropertyList::value(const QString& key) const
{
    if (m_type != Type::dictionary) return nullptr;
    for (const Entry& entry : m_dictionary)
        if (entry.key == key) return &entry.value;
    return nullptr;
}

void PropertyList::append(PropertyList value)
{
    if (m_type == Type::array) m_array.push_back(std::move(value));
}

void PropertyList::insert(const QString& key, PropertyList value)
{
    if (m_type != Type::dictionary) return;
    for (Entry& entry : m_dictionary)
        if (entry.key == key) {
            entry.value = std::move(value);
            return;
        }
    m_dictionary.push_back(Entry{key, std::move(value)});
}

bool PropertyList::operator==(const PropertyList& other) const
{
    if (m_type != other.m_type) return false;
    switch (m_type) {
    case Type::boolean: return m_bool == other.m_bool;
    case Type::integer: return m_int == other.m_int && m_unsigned == other.m_unsigned;
    case Type::real:
    case Type::date: return sameNumber(m_real, other.m_real);
    case Type::string: return m_string == other.m_string;
    case Type::data: return m_data == other.m_data;
    case Type::array: return m_array == other.m_array;
    case Type::dictionary: {
        if (m_dictionary.size() != other.m_dictionary.size()) return false;
        QHash<QString, const PropertyList*> theirs;
        theirs.reserve(qsizetype(other.m_dictionary.size()));
        for (const Entry& entry : other.m_dictionary) theirs.insert(entry.key, &entry.value);
        for (const Entry& entry : m_dictionary) {
            const PropertyList* value = theirs.value(entry.key);
            if (!value || !(entry.value == *value)) return false;
        }
        return true;
    }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Reading: the format decides the reader (PropertyListBinaryReader.cpp, PropertyListXMLReader.cpp,
// PropertyListOpenStepReader.cpp); the writers are PropertyListBinaryWriter.cpp and PropertyListXMLWriter.cpp.

std::optional<PropertyList> PropertyList::read(const QByteArray& data, QString* error, const Limits& limits)
{
    if (data.startsWith("bplist")) return readBinary(data, error, limits);
    const QByteArray start = data.left(64).trimmed();
    const bool markup = start.startsWith("<?") || start.startsWith("<!") || start.startsWith("<plist") ||
                        start.startsWith("\xEF\xBB\xBF<") || start.startsWith("\xFE\xFF") ||
                        start.startsWith("\xFF\xFE");
    if (!markup && !start.startsWith('<')) return readOpenStep(data, error, limits);
    QString xmlError;
    if (std::optional<PropertyList> value = readXML(data, &xmlError, limits)) {
        if (error) error->clear();
        return value;
    }
    // Without a declaration, "<0fbd>" is old-style data rather than broken XML.
    if (!markup)
        if (std::optional<PropertyList> value = readOpenStep(data, nullptr, limits)) {
            if (error) error->clear();
            return value;
        }
    if (error) *error = xmlError;
    return std::nullopt;
}
