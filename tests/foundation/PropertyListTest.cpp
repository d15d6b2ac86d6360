#include "foundation/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Failures show the value as XML (or as binary when XML cannot carry it).
void PrintTo(const PropertyList& value, std::ostream* os)
{
    const std::optional<QByteArray> xml = value.toXML();
    *os << (xml ? xml->toStdString() : value.toBinary().value_or(QByteArray()).toHex().toStdString());
}

namespace {

QString fixtureDir()
{
    return qEnvironmentVariable("QUIVYX_SOURCE_DIR") + QStringLiteral("/tests/foundation/fixtures/plist");
}

QByteArray readFixture(const QString& name)
{
    QFile file(fixtureDir() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

using P = PropertyList;

P dict(std::initializer_list<std::pair<const char*, P>> entries)
{
    P d = P::fromDictionary();
    for (const auto& [key, value] : entries) d.insert(QString::fromUtf8(key), value);
    return d;
}

P array(std::initializer_list<P> values)
{
    return P::fromArray(P::Array(values));
}

void appendBE(QByteArray& out, quint64 v, int size)
{
    for (int i = size - 1; i >= 0; --i) out.append(char((v >> (8 * i)) & 0xFF));
}

// A binary property list from raw objects (object i at the i-th offset), for crafting bad input.
QByteArray craft(const QList<QByteArray>& objects, int refSize = 1, quint64 top = 0)
{
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (const QByteArray& object : objects) {
        offsets << quint64(out.size());
        out += object;
    }
    const quint64 table = quint64(out.size());
    const int offsetSize = table < 256 ? 1 : table < 65536 ? 2 : 4;
    for (quint64 offset : offsets) appendBE(out, offset, offsetSize);
    out += QByteArray(6, '\0');
    out += char(offsetSize);
    out += char(refSize);
    appendBE(out, quint64(objects.size()), 8);
    appendBE(out, top, 8);
    appendBE(out, table, 8);
    return out;
}

QByteArray ref(quint64 r, int size = 1)
{
    QByteArray out;
    appendBE(out, r, size);
    return out;
}

// Arrays nested `depth` deep around an empty array: object i holds object i + 1.
QByteArray nestedBinary(int depth)
{
    QList<QByteArray> objects;
    for (int i = 0; i < depth; ++i) objects << (QByteArray(1, char(0xA1)) + ref(quint64(i + 1), 2));
    objects << QByteArray(1, char(0xA0));
    return craft(objects, 2);
}

QByteArray nestedXML(int depth)
{
    return "<plist version=\"1.0\">" + QByteArray("<array>").repeated(depth) + "<true/>" +
           QByteArray("</array>").repeated(depth) + "</plist>";
}

QByteArray withTrailerField(QByteArray data, int offset, quint64 value, int size)
{
    QByteArray field;
    appendBE(field, value, size);
    data.replace(data.size() - 32 + offset, size, field);
    return data;
}

}  // namespace

// Every fixture written by Python's plistlib reads, and writes back to the very same bytes.
TEST(PropertyList, ByteIdenticalWithPythonFixtures)
{
    const QStringList names = QDir(fixtureDir()).entryList({QStringLiteral("*.bplist")}, QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 7) << fixtureDir().toStdString();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray binary = readFixture(name);
        QString error;
        const std::optional<P> value = P::read(binary, &error);
        ASSERT_TRUE(value) << error.toStdString();
        EXPECT_EQ(value->toBinary(), binary);

        const QString xmlName = QFileInfo(name).completeBaseName() + QStringLiteral(".xml");
        const QByteArray xml = readFixture(xmlName);
        if (xml.isEmpty()) continue;
        EXPECT_EQ(value->toXML(), xml);
        const std::optional<P> fromXML = P::read(xml, &error);
        ASSERT_TRUE(fromXML) << error.toStdString();
        EXPECT_EQ(fromXML->toXML(), xml);
    }
}

// What the reader makes of the fixtures: the values Python wrote, types and ranges kept.
TEST(PropertyList, ReadsPythonValues)
{
    const std::optional<P> scalars = P::read(readFixture(QStringLiteral("scalars.bplist")));
    ASSERT_TRUE(scalars);
    EXPECT_TRUE(scalars->value("true")->toBool());
    EXPECT_TRUE(scalars->value("false")->isBool());

    const P::Array& integers = scalars->value("integers")->toArray();
    ASSERT_EQ(integers.size(), 17u);
    EXPECT_EQ(integers[10].toInt64(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(integers[11].toUInt64(), 1ULL << 63);
    EXPECT_FALSE(integers[11].toInt64());
    EXPECT_EQ(integers[12].toUInt64(), std::numeric_limits<quint64>::max());
    EXPECT_EQ(integers[13].toInt64(), -1);
    EXPECT_EQ(integers[16].toInt64(), std::numeric_limits<qint64>::min());
    EXPECT_FALSE(integers[16].toUInt64());

    const P::Array& reals = scalars->value("reals")->toArray();
    EXPECT_EQ(reals[2].toReal(), 0.1);  // a double, not rounded through float
    EXPECT_EQ(reals[9].toReal(), 1e300);
    EXPECT_EQ(reals[10].toReal(), 5e-324);
    EXPECT_TRUE(std::isnan(reals[13].toReal()));

    const P::Array& strings = scalars->value("strings")->toArray();
    EXPECT_EQ(strings[4].toString(), QString::fromUtf8("日本語"));
    EXPECT_EQ(strings[5].toString(), QString::fromUtf8("smile 😀"));

    const P::Array& dates = scalars->value("dates")->toArray();
    EXPECT_EQ(dates[0].secondsSinceReferenceDate(), 0.0);
    EXPECT_EQ(dates[1].toDateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC));
    EXPECT_EQ(dates[2].toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(12, 30, 15, 500), Qt::UTC));

    const P::Array& data = scalars->value("data")->toArray();
    EXPECT_EQ(data[1].toData(), QByteArray("\x00\x01\x02\xff", 4));

    const std::optional<P> nested = P::read(readFixture(QStringLiteral("nested.xml")));
    ASSERT_TRUE(nested);
    const P* deep = nested->value("level1")->value("level2")->value("level3");
    ASSERT_TRUE(deep && deep->isArray());
    EXPECT_EQ(deep->toArray()[0].value("deep")->toArray()[0].toArray()[0].toArray()[0].toData(),
              QByteArray("deep data ").repeated(9));
    // Python sorts keys by code point: U+FF5E before U+10000 (UTF-16 order would swap them).
    QStringList keys;
    for (const P::Entry& entry : nested->toDictionary()) keys << entry.key;
    EXPECT_EQ(keys.indexOf(QString(QChar(0xFF5E))) + 1, keys.indexOf(QString::fromUcs4(U"\U00010000")));

    EXPECT_EQ(P::read(readFixture(QStringLiteral("root-integer.bplist")))->toInt64(), -42);
    EXPECT_EQ(P::read(readFixture(QStringLiteral("filenames.xml")))->toStringList(),
              QStringList({"/home/user/Pictures/a photo.png", QString::fromUtf8("/tmp/café & <b>.txt")}));
}

TEST(PropertyList, WritesValuesBuiltInCode)
{
    const P value =
        dict({{"WebMainResource", dict({{"WebResourceURL", P::fromString("https://example.com/images/photo.png")},
                                        {"WebResourceMIMEType", P::fromString("image/png")},
                                        {"WebResourceData", P::fromData(QByteArray("\x89PNG\r\n\x1a\nmain"))},
                                        {"WebResourceTextEncodingName", P::fromString("UTF-8")}})},
              {"WebSubresources", array({dict({{"WebResourceURL", P::fromString("https://example.com/style.css")},
                                               {"WebResourceMIMEType", P::fromString("text/css")}}),
                                         dict({{"WebResourceURL", P::fromString("https://example.com/a.jpeg")},
                                               {"WebResourceMIMEType", P::fromString("image/jpeg")},
                                               {"WebResourceData", P::fromData(QByteArray("\xff\xd8\xffjpeg"))}})})},
              {"WebSubframeArchives",
               array({dict({{"WebMainResource",
                             dict({{"WebResourceURL", P::fromString("https://example.com/frame.pdf")}})}})})}});
    EXPECT_EQ(value.toBinary(), readFixture(QStringLiteral("webarchive.bplist")));
    EXPECT_EQ(value.toXML(), readFixture(QStringLiteral("webarchive.xml")));
    EXPECT_EQ(P::fromStringList({"/home/user/Pictures/a photo.png", QString::fromUtf8("/tmp/café & <b>.txt")}).toXML(),
              readFixture(QStringLiteral("filenames.xml")));
}

TEST(PropertyList, RoundTripsAndKeepsKeyOrder)
{
    P value =
        dict({{"zebra", P::fromInteger(-7)},
              {"apple", array({P::fromBool(true), P::fromUnsigned(18446744073709551615ULL), P::fromReal(1.0 / 3.0),
                               P::fromReal(-0.0), P::fromData(QByteArray(300, 'x')), P::fromDate(-1234567.0)})},
              {"mango", dict({{"ü", P::fromString(QString::fromUtf8("ü 😀"))}, {"empty", P::fromArray()}})}});
    for (const auto& bytes : {value.toBinary(), value.toXML()}) {
        ASSERT_TRUE(bytes);
        const std::optional<P> back = P::read(*bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, value);
    }
    // The reader keeps the order it reads; the writers sort.
    const std::optional<P> read = P::read("<plist><dict><key>b</key><integer>1</integer><key>a</key>"
                                          "<integer>0x1F</integer></dict></plist>");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->toDictionary()[0].key, "b");
    EXPECT_EQ(read->value("a")->toInt64(), 31);
    EXPECT_EQ(P::read(*read->toBinary())->toDictionary()[0].key, "a");
    // A duplicate key keeps its first place and takes the later value.
    const std::optional<P> duplicate = P::read("<dict><key>k</key><string>1</string><key>j</key><true/>"
                                               "<key>k</key><string>2</string></dict>");
    ASSERT_TRUE(duplicate);
    ASSERT_EQ(duplicate->toDictionary().size(), 2u);
    EXPECT_EQ(duplicate->toDictionary()[0].value.toString(), "2");
}

TEST(PropertyList, WritersRefuseWhatTheFormatCannotCarry)
{
    EXPECT_FALSE(P::fromString(QStringLiteral("bell\a")).toXML());
    EXPECT_TRUE(P::fromString(QStringLiteral("bell\a")).toBinary());
    EXPECT_FALSE(P::fromString(QString(QChar(0xFFFF))).toXML());
    EXPECT_FALSE(P::fromString(QString(QChar(0xD800)) + QStringLiteral("x")).toXML());
    EXPECT_FALSE(P::fromDate(std::numeric_limits<double>::infinity()).toXML());
    EXPECT_FALSE(P::fromDate(-7.0e10).toXML());  // before the year 1
    P deep = P::fromArray();
    for (int i = 0; i < 600; ++i) deep = array({deep});
    EXPECT_FALSE(deep.toBinary());
    EXPECT_FALSE(deep.toXML());
}

TEST(PropertyList, DepthLimitIsExact)
{
    // 512 containers nest; 513 do not, in either format.
    EXPECT_TRUE(P::read(nestedBinary(511)));
    EXPECT_FALSE(P::read(nestedBinary(512)));
    EXPECT_TRUE(P::read(nestedXML(512)));
    EXPECT_FALSE(P::read(nestedXML(513)));
}

TEST(PropertyList, RefusesMalformedInput)
{
    const QByteArray valid = *dict({{"a", array({P::fromString("x"), P::fromInteger(5)})}}).toBinary();
    ASSERT_TRUE(P::read(valid));
    const quint64 validTable = quint64(valid.size()) - 32 - 5;  // 5 objects, 1-byte offsets

    // Exponential expansion: each array holds the next one twice.
    QList<QByteArray> doubling;
    for (int i = 0; i < 40; ++i) doubling << (QByteArray(1, char(0xA2)) + ref(quint64(i + 1)) + ref(quint64(i + 1)));
    doubling << (QByteArray(1, char(0x4F)) + QByteArray("\x11\x04\x00", 3) + QByteArray(1024, 'z'));

    struct Case {
        const char* name;
        QByteArray data;
        const char* reason;  // a part of the error text
    };
    const QList<Case> cases{
        {"empty", QByteArray(), "missing value"},
        {"header only", QByteArray("bplist00"), "not a binary"},
        {"truncated trailer", valid.left(valid.size() - 1), "trailer"},
        {"truncated objects", valid.left(20) + valid.right(32), "out of range"},
        {"bad integer sizes", withTrailerField(valid, 6, 0, 1), "integer sizes"},
        {"offset table past the end", withTrailerField(valid, 24, 1ULL << 40, 8), "offset table"},
        {"huge object count", withTrailerField(valid, 8, 1ULL << 62, 8), "offset table"},
        {"top object out of range", withTrailerField(valid, 16, 5, 8), "offset table"},
        {"offset out of range",
         [&] {
             QByteArray d = valid;
             d[qsizetype(validTable)] = char(0xF0);
             return d;
         }(),
         "offset out of range"},
        {"reference out of range", craft({QByteArray("\xA1\x07", 2)}), "reference out of range"},
        {"self reference", craft({QByteArray("\xA1\x00", 2)}), "cyclic"},
        {"cycle through two containers",
         craft({QByteArray("\xA1\x01", 2), QByteArray("\xD1\x02\x00", 3), QByteArray("\x51k", 2)}), "cyclic"},
        {"huge array count", craft({QByteArray("\xAF\x13\x10\x00\x00\x00\x00\x00\x00\x00", 10)}), "past its end"},
        {"huge string length", craft({QByteArray("\x5F\x13\x7F\x00\x00\x00\x00\x00\x00\x00", 10)}), "past its end"},
        {"huge UTF-16 length", craft({QByteArray("\x6F\x13\x80\x00\x00\x00\x00\x00\x00\x01", 10)}), "past its end"},
        {"bad length marker", craft({QByteArray("\x4F\x22\x00\x00\x00\x00", 6)}), "bad length"},
        {"non-string key", craft({QByteArray("\xD1\x01\x01", 3), QByteArray("\x10\x01", 2)}), "key is not a string"},
        {"16-byte integer out of range",
         craft({QByteArray(1, char(0x14)) + QByteArray(7, '\0') + QByteArray(1, 1) + QByteArray(8, '\0')}),
         "integer out of range"},
        {"null object", craft({QByteArray(1, '\0')}), "unsupported"},
        {"UID object", craft({QByteArray("\x80\x01", 2)}), "unsupported"},
        {"non-ASCII byte in an ASCII string", craft({QByteArray("\x51\xE9", 2)}), "non-ASCII"},
        {"exponential expansion", craft(doubling), "limit"},
        {"deep nesting", nestedBinary(5000), "too deep"},
        {"old style: not a plist", QByteArray("{ this is not a plist }"), "expected '='"},
        {"old style: unterminated string", QByteArray("( \"abc"), "unterminated string"},
        {"old style: missing semicolon", QByteArray("{ a = b }"), "expected ';'"},
        {"old style: odd hex digits", QByteArray("<0fb>"), "malformed"},
        {"old style: unterminated comment", QByteArray("( a /* b"), "unterminated comment"},
        {"old style: trailing text", QByteArray("( a ) b"), "after the value"},
        {"old style: deep nesting", QByteArray("(").repeated(5000), "too deep"},
        {"XML: unclosed", QByteArray("<plist><array><string>a</string>"), "malformed"},
        {"XML: entity declaration",
         QByteArray("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                    "<plist><string>&b;</string></plist>"),
         "entity"},
        {"XML: deep nesting", nestedXML(100000), "too deep"},
        {"XML: unknown element", QByteArray("<plist><set/></plist>"), "unknown element"},
        {"XML: key without value", QByteArray("<plist><dict><key>a</key></dict></plist>"), "without a value"},
        {"XML: value without key", QByteArray("<plist><dict><string>a</string></dict></plist>"), "without a key"},
        {"XML: text in a container", QByteArray("<plist><array>loose<true/></array></plist>"), "text inside"},
        {"XML: integer too big", QByteArray("<plist><integer>18446744073709551616</integer></plist>"), "out of range"},
        {"XML: negative integer too big", QByteArray("<plist><integer>-9223372036854775809</integer></plist>"),
         "out of range"},
        {"XML: bad integer", QByteArray("<plist><integer>12abc</integer></plist>"), "bad integer"},
        {"XML: bad real", QByteArray("<plist><real>1.5.2</real></plist>"), "bad real"},
        {"XML: bad date", QByteArray("<plist><date>2023-02-30T00:00:00Z</date></plist>"), "bad date"},
        {"XML: bad base64", QByteArray("<plist><data>@@@@</data></plist>"), "base64"},
        {"XML: two roots", QByteArray("<plist><true/><false/></plist>"), "more than one"},
        {"XML: empty plist", QByteArray("<plist version=\"1.0\"></plist>"), "no value"},
    };
    PropertyList::Limits small;
    small.maxDecodedBytes = 1 << 20;
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(P::read(c.data, &error, small)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.name << ": " << error.toStdString();
    }
}

TEST(PropertyList, DefaultLimitStopsExpansion)
{
    // 2^40 references to one kilobyte: refused long before memory runs out.
    QList<QByteArray> doubling;
    for (int i = 0; i < 40; ++i) doubling << (QByteArray(1, char(0xA2)) + ref(quint64(i + 1)) + ref(quint64(i + 1)));
    doubling << (QByteArray(1, char(0x4F)) + QByteArray("\x11\x04\x00", 3) + QByteArray(1024, 'z'));
    QString error;
    EXPECT_FALSE(P::read(craft(doubling), &error));
    EXPECT_TRUE(error.contains(QLatin1String("limit")));
}

// Containers that hold each other twice over grow exponentially; the reader refuses more objects
// than the input has bytes, long before the size limit, and still reads what shares a little.
TEST(PropertyList, SharedReferencesExpandNoFurtherThanTheInput)
{
    // 2^20 objects (about 120 MiB decoded, inside the default limit) from 160 bytes.
    QList<QByteArray> doubling;
    for (int i = 0; i < 19; ++i) doubling << (QByteArray(1, char(0xA2)) + ref(quint64(i + 1)) + ref(quint64(i + 1)));
    doubling << QByteArray(1, char(0xA0));
    QString error;
    EXPECT_FALSE(P::read(craft(doubling), &error));
    EXPECT_TRUE(error.contains(QLatin1String("one object per input byte"))) << error.toStdString();

    // One array in three places; one string in a thousand.
    const std::optional<P> three =
        P::read(craft({QByteArray("\xA3\x01\x01\x01", 4), QByteArray("\xA1\x02", 2), QByteArray(1, char(0x09))}));
    const P inner = array({P::fromBool(true)});
    EXPECT_EQ(three, std::optional<P>(array({inner, inner, inner})));
    QByteArray thousand("\xAF\x11\x03\xE8", 4);
    for (int i = 0; i < 1000; ++i) thousand += ref(1, 2);
    const std::optional<P> strings = P::read(craft({thousand, QByteArray("\x51x", 2)}, 2));
    ASSERT_TRUE(strings);
    EXPECT_EQ(strings->toStringList(), QStringList(1000, QStringLiteral("x")));
}

// Every reader builds a large dictionary in linear time (one that looked each key up among the
// keys before it took minutes here), and a repeated key still replaces the first one's value.
TEST(PropertyList, LargeDictionariesReadInEveryForm)
{
    const int count = 40000;
    P::Dictionary entries;
    QByteArray xml("<plist><dict>"), openStep("{");
    for (int i = 0; i < count; ++i) {
        const QByteArray key = "key" + QByteArray::number(i), value = QByteArray::number(i);
        entries.push_back({QString::fromLatin1(key), P::fromString(QString::fromLatin1(value))});
        xml += "<key>" + key + "</key><string>" + value + "</string>";
        openStep += key + " = " + value + ";";
    }
    xml += "<key>key0</key><string>last</string></dict></plist>";
    openStep += "key0 = last; }";
    entries.push_back({QStringLiteral("key0"), P::fromString(QStringLiteral("last"))});
    const P expected = P::fromDictionary(entries);
    ASSERT_EQ(expected.toDictionary().size(), size_t(count));
    EXPECT_EQ(expected.toDictionary().front().value, P::fromString(QStringLiteral("last")));
    const std::optional<QByteArray> binary = expected.toBinary();
    ASSERT_TRUE(binary);
    for (const QByteArray& data : {*binary, xml, openStep}) {
        const std::optional<P> value = P::read(data);
        ASSERT_TRUE(value) << data.left(16).toStdString();
        EXPECT_EQ(value->toDictionary().size(), size_t(count));
        EXPECT_EQ(*value, expected);
        EXPECT_EQ(value->toDictionary().front().key, QStringLiteral("key0"));
    }
}

TEST(PropertyList, ReadsLenientXMLForms)
{
    // A bare value without <plist>, comments, whitespace around numbers, short dates, special reals.
    QString error;
    const std::optional<P> value = P::read("<?xml version=\"1.0\"?>\n<!-- c --><array>\n <integer> -3 </integer>"
                                           "<real>inf</real><real>-Infinity</real><real>+2.5E3</real>"
                                           "<date>2001-01-02Z</date><data>AA EC\n/w==</data><string/></array>",
                                           &error);
    ASSERT_TRUE(value) << error.toStdString();
    const P::Array& a = value->toArray();
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a[0].toInt64(), -3);
    EXPECT_EQ(a[1].toReal(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(a[2].toReal(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(a[3].toReal(), 2500.0);
    EXPECT_EQ(a[4].secondsSinceReferenceDate(), 86400.0);
    EXPECT_EQ(a[5].toData(), QByteArray("\x00\x01\x02\xff", 4));
    EXPECT_EQ(a[6].toString(), QString());
}

TEST(PropertyList, ReadsOldStyleForm)
{
    QString error;
    const std::optional<P> value = P::read("// a comment\n{ \"quoted key\" = bare/value-1.0;\n"
                                           "  list = ( a, \"b c\", <0fbd 12>, ); /* block */ empty = ();\n"
                                           "  nested = { x = \"\\U00e9\\n\\101\\\"\"; }; }",
                                           &error);
    ASSERT_TRUE(value) << error.toStdString();
    EXPECT_EQ(value->value("quoted key")->toString(), "bare/value-1.0");
    const P::Array& list = value->value("list")->toArray();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].toString(), "b c");
    EXPECT_EQ(list[2].toData(), QByteArray("\x0f\xbd\x12", 3));
    EXPECT_TRUE(value->value("empty")->isArray());
    EXPECT_EQ(value->value("nested")->value("x")->toString(), QString::fromUtf8("é\nA\""));
    EXPECT_EQ(value->toDictionary()[0].key, "quoted key");
    // Data at the root looks like markup, and is still read.
    EXPECT_EQ(P::read("<0fbd>")->toData(), QByteArray("\x0f\xbd", 2));
    EXPECT_EQ(P::read("\"just text\"")->toString(), "just text");
}
