#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

// A property-list value (bool, integer, real, string, data, date, array, dictionary with string
// keys) with a reader for binary ("bplist00"), XML and old-style (OpenStep) property lists and
// writers for binary and XML.
//
// The reader takes outside input (pasteboards, files): every offset, reference and count is
// checked against the input, nesting is bounded, cyclic references are refused, and the total
// size of what it decodes is capped, so a small file cannot expand into gigabytes.
//
// The writers produce exactly the bytes of Python's plistlib.dumps(value, fmt=..., sort_keys=True),
// so files we write compare equal with files other tools write.
// Bounds of what the property-list reader accepts.
struct PropertyListLimits {
    int maxDepth = 512;                    // containers inside containers, at most
    qint64 maxDecodedBytes = 256LL << 20;  // estimated memory of the decoded value, at most
};

class PropertyList {
public:
    enum class Type { boolean, integer, real, string, data, date, array, dictionary };
    struct Entry;
    using Array = std::vector<PropertyList>;
    using Dictionary = std::vector<Entry>;  // keys unique, in the order read or inserted

    static constexpr int maxNestingDepth = 512;

    using Limits = PropertyListLimits;

    // Seconds between 1970-01-01 and 2001-01-01 (the reference date of property-list dates).
    static constexpr qint64 referenceDateUnixSeconds = 978307200;

    PropertyList();  // an empty dictionary
    PropertyList(const PropertyList&);
    PropertyList(PropertyList&&) noexcept;
    PropertyList& operator=(const PropertyList&);
    PropertyList& operator=(PropertyList&&) noexcept;
    ~PropertyList();

    static PropertyList fromBool(bool value);
    static PropertyList fromInteger(qint64 value);
    static PropertyList fromUnsigned(quint64 value);
    static PropertyList fromReal(double value);
    static PropertyList fromString(const QString& value);
    static PropertyList fromData(const QByteArray& value);
    static PropertyList fromDate(double secondsSinceReferenceDate);
    static PropertyList fromDateTime(const QDateTime& value);
    static PropertyList fromArray();  // empty
    static PropertyList fromArray(Array values);
    static PropertyList fromStringList(const QStringList& values);
    static PropertyList fromDictionary();                    // empty
    static PropertyList fromDictionary(Dictionary entries);  // a later duplicate key replaces the earlier value

    Type type() const { return m_type; }
    bool isBool() const { return m_type == Type::boolean; }
    bool isInteger() const { return m_type == Type::integer; }
    bool isReal() const { return m_type == Type::real; }
    bool isString() const { return m_type == Type::string; }
    bool isData() const { return m_type == Type::data; }
    bool isDate() const { return m_type == Type::date; }
    bool isArray() const { return m_type == Type::array; }
    bool isDictionary() const { return m_type == Type::dictionary; }

    // Each accessor answers the neutral value (false, 0, empty) for a value of another type.
    bool toBool() const;
    std::optional<qint64> toInt64() const;    // absent for another type or a value above INT64_MAX
    std::optional<quint64> toUInt64() const;  // absent for another type or a negative value
    double toReal() const;
    QString toString() const;
    QByteArray toData() const;
    double secondsSinceReferenceDate() const;
    QDateTime toDateTime() const;  // UTC, millisecond precision
    const Array& toArray() const;
    const Dictionary& toDictionary() const;
    // The strings of an array whose elements are all strings; absent otherwise.
    std::optional<QStringList> toStringList() const;

    // Dictionary lookup: null for a missing key or a value that is not a dictionary.
    const PropertyList* value(const QString& key) const;
    // Building: append to an array, insert into a dictionary (replacing a present key in place).
    void append(PropertyList value);
    void insert(const QString& key, PropertyList value);

    // Reads a binary, XML or old-style property list; absent (with a reason in `error`) when the input is
    // malformed, exceeds the limits or holds something a property list cannot.
    static std::optional<PropertyList> read(const QByteArray& data, QString* error = nullptr,
                                            const Limits& limits = Limits());
    static std::optional<PropertyList> readBinary(const QByteArray& data, QString* error = nullptr,
                                                  const Limits& limits = Limits());
    static std::optional<PropertyList> readXML(const QByteArray& data, QString* error = nullptr,
                                               const Limits& limits = Limits());
    // The old-style text form ({ key = value; }, ( a, b ), <0fbd>, strings): strings, data,
    // arrays and dictionaries only.
    static std::optional<PropertyList> readOpenStep(const QByteArray& data, QString* error = nullptr,
                                                    const Limits& limits = Limits());

    // Absent when the value nests deeper than maxNestingDepth; the XML form is also absent for
    // strings XML cannot carry (control characters other than tab and line breaks, U+FFFE, U+FFFF,
    // unpaired surrogates), and for dates that are not
    // finite or fall outside the years 1 to 9999. Like plistlib, XML turns "\r\n" and "\r" into
    // "\n" and keeps whole seconds of dates.
    std::optional<QByteArray> toBinary() const;
    std::optional<QByteArray> toXML() const;

    // Structural equality; dictionaries compare regardless of key order; reals and dates compare as numbers
    // (0.0 equals -0.0) with NaN equal to NaN.
    bool operator==(const PropertyList& other) const;
    bool operator!=(const PropertyList& other) const { return !(*this == other); }

private:
    friend class PropertyListBinaryReader;
    friend class PropertyListXMLReader;
    friend class PropertyListOpenStepReader;
    friend class PropertyListBinaryWriter;
    friend class PropertyListXMLWriter;
    Type m_type = Type::dictionary;
    bool m_bool = false;
    bool m_unsigned = false;  // m_int holds the bits of a value of 2^63 or more
    qint64 m_int = 0;
    double m_real = 0;  // also the date, in seconds since the reference date
    QString m_string;
    QByteArray m_data;
    Array m_array;
    Dictionary m_dictionary;
};

struct PropertyList::Entry {
    QString key;
    PropertyList value;
    bool operator==(const Entry& other) const { return key == other.key && value == other.value; }
};
