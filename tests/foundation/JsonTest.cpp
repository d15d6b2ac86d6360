#include "foundation/Json.h"

#include <gtest/gtest.h>

TEST(Json, LenientDecoding)
{
    const Json doc = Json::parse(
        R"({"name":"Ada","legacy_title":"Dr","count":"seven","ratio":2,"tags":["a","b"],"n":null,"big":9007199254740993})");
    EXPECT_EQ(JsonCoding::value<QString>(doc, "name", "?"), QStringLiteral("Ada"));
    EXPECT_EQ(JsonCoding::value<QString>(doc, {"title", "legacy_title"}, "?"), QStringLiteral("Dr"));  // legacy key
    EXPECT_EQ(JsonCoding::value<int>(doc, "count", 3), 3);                                             // wrong type
    EXPECT_EQ(JsonCoding::value<int>(doc, "missing", 4), 4);
    EXPECT_EQ(JsonCoding::value<double>(doc, "ratio", 0), 2.0);  // int reads as double
    EXPECT_EQ(JsonCoding::value<QStringList>(doc, "tags", {}), (QStringList{"a", "b"}));
    EXPECT_FALSE(JsonCoding::optional<QString>(doc, "n"));
    EXPECT_EQ(JsonCoding::value<qint64>(doc, "big", 0), 9007199254740993LL);  // past 2^53, exact
    EXPECT_EQ(JsonCoding::value<QString>(Json::array(), "name", "fallback"), QStringLiteral("fallback"));
    // Integers out of range, huge and fractional doubles fall back instead of wrapping.
    const Json numbers =
        Json::parse(R"({"wide":4294967296,"huge":1e300,"half":2.5,"whole":7.0,"u":18446744073709551615})");
    EXPECT_EQ(JsonCoding::value<int>(numbers, "wide", -1), -1);
    EXPECT_EQ(JsonCoding::value<qint64>(numbers, "wide", -1), 4294967296LL);
    EXPECT_EQ(JsonCoding::value<qint64>(numbers, "huge", -1), -1);
    EXPECT_EQ(JsonCoding::value<int>(numbers, "half", -1), -1);
    EXPECT_EQ(JsonCoding::value<int>(numbers, "whole", -1), 7);
    EXPECT_EQ(JsonCoding::value<qint64>(numbers, "u", -1), -1);
}

TEST(Json, StrictDecoding)
{
    const Json doc = Json::parse(R"({"name":"Ada","age":"x","n":null,"whole":3.0,"half":3.5})");
    EXPECT_EQ(JsonCoding::require<QString>(doc, "name"), QStringLiteral("Ada"));
    EXPECT_EQ(JsonCoding::require<int>(doc, "whole"), 3);
    struct Case {
        const char* key;
        DecodingError::Kind kind;
    };
    for (Case c : {Case{"missing", DecodingError::KeyNotFound}, Case{"age", DecodingError::TypeMismatch},
                   Case{"n", DecodingError::ValueNotFound}, Case{"half", DecodingError::TypeMismatch}}) {
        try {
            (void)JsonCoding::require<int>(doc, c.key);
            ADD_FAILURE() << c.key;
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind, c.kind) << c.key;
            EXPECT_TRUE(e.description.contains(QString::fromLatin1(c.key)));
        }
    }
    EXPECT_FALSE(JsonCoding::requireIfPresent<int>(doc, "n"));
    EXPECT_THROW(JsonCoding::requireIfPresent<int>(doc, "age"), DecodingError);
    EXPECT_THROW(JsonCoding::require<int>(Json::array(), "x"), DecodingError);
    EXPECT_THROW(JsonCoding::parseOrThrow("{not json"), DecodingError);
    EXPECT_FALSE(JsonCoding::parse("{\"a\":"));
}

TEST(Json, SwiftFormatting)
{
    OrderedJson doc = OrderedJson::object();
    doc["zeta"] = "a/b";
    doc["alpha"] = 240.0;
    doc["list"] = OrderedJson::array({1, 0.5, true});
    doc["empty"] = OrderedJson::object();
    EXPECT_EQ(JsonCoding::encode(doc), R"({"zeta":"a\/b","alpha":240,"list":[1,0.5,true],"empty":{}})");
    EXPECT_EQ(JsonCoding::encode(doc, {.pretty = false, .sortedKeys = true, .escapeSlashes = false}),
              R"({"alpha":240,"empty":{},"list":[1,0.5,true],"zeta":"a/b"})");
    EXPECT_EQ(JsonCoding::encode(OrderedJson{{"k", OrderedJson::array({1})}}, {.pretty = true}),
              "{\n  \"k\" : [\n    1\n  ]\n}");
    EXPECT_EQ(JsonCoding::encode(Json("tab\tquote\"\x01")), "\"tab\\tquote\\\"\\u0001\"");
}

TEST(Json, DatesDataAndVariants)
{
    const QDateTime date(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC);
    EXPECT_DOUBLE_EQ(JsonCoding::toReferenceSeconds(date), 86400.0);
    EXPECT_EQ(JsonCoding::fromReferenceSeconds(86400.5), date.addMSecs(500));
    EXPECT_EQ(JsonCoding::toIso8601(date), QStringLiteral("2001-01-02T00:00:00Z"));
    EXPECT_EQ(JsonCoding::fromIso8601(QStringLiteral("2001-01-02T01:00:00+01:00")).value(), date);
    EXPECT_FALSE(JsonCoding::fromIso8601(QStringLiteral("yesterday")));
    EXPECT_EQ(JsonCoding::fromBase64(QStringLiteral("aGk=")).value(), QByteArray("hi"));
    EXPECT_FALSE(JsonCoding::fromBase64(QStringLiteral("a*b")));

    const QVariantMap map{{"s", "x"}, {"i", 3}, {"d", 1.5}, {"b", true}, {"l", QVariantList{1, "two"}}};
    const Json j = JsonCoding::fromVariant(map);
    EXPECT_EQ(j.dump(), R"({"b":true,"d":1.5,"i":3,"l":[1,"two"],"s":"x"})");
    const QVariantMap back = JsonCoding::toVariant(j).toMap();
    EXPECT_EQ(back.value("i").typeId(), QMetaType::LongLong);
    EXPECT_EQ(back.value("l").toList().at(1).toString(), QStringLiteral("two"));

    QString s = QStringLiteral("ünïcode");
    Json js = s;
    EXPECT_EQ(js.get<QString>(), s);
    Json list = QStringList{"a", "b"};
    EXPECT_EQ(list.get<QStringList>(), (QStringList{"a", "b"}));
}
