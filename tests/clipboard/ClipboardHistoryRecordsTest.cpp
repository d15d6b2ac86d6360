#include "clipboard/model/ClipboardHistoryItem.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

ClipboardHistoryTag recordsTag(const char* id, const char* name, qint64 sortOrder = 0, double createdAt = 100)
{
    return {QString::fromLatin1(id), QString::fromUtf8(name), 1, sortOrder, createdAt, createdAt};
}

ClipboardHistoryItem recordsItem()
{
    ClipboardHistoryItem item;
    item.id = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    item.contentHash = QStringLiteral("hash");
    item.kind = ClipboardHistoryKind::richText;
    item.operation = ClipboardHistoryOperation::cut;
    item.preview = QStringLiteral("Hello");
    item.fullText = QStringLiteral("Hello world");
    item.localFilePaths = {QStringLiteral("/tmp/a")};
    item.localFileBookmarkDataBase64s = {QString()};
    item.remoteURLStrings = {QStringLiteral("https://example.com")};
    item.typeIdentifiers = {QStringLiteral("public.rtf")};
    item.itemCount = 1;
    item.byteCount = 11;
    item.payloads = {{{{QStringLiteral("public.rtf"), QStringLiteral("aGk="), 2}}}};
    item.createdAt = 1700000000;
    item.updatedAt = 1700000005;
    item.lastPastedAt = 1700000010;
    item.copyCount = 2;
    item.tags = {recordsTag("00000000-0000-0000-0000-000000000001", "Work")};
    return item;
}

}  // namespace

TEST(ClipboardHistoryRecords, ItemRoundTripsAndLeavesAbsentOptionalsOut)
{
    ClipboardHistoryItem item = recordsItem();
    EXPECT_EQ(ClipboardHistoryItem::fromJson(item.toJson()), item);

    item.fullText.reset();
    item.lastPastedAt.reset();
    const Json json = item.toJson();
    EXPECT_FALSE(json.contains("fullText"));
    EXPECT_FALSE(json.contains("lastPastedAt"));
    EXPECT_FALSE(json.contains("sourceAppName"));
    EXPECT_EQ(json.size(), 25u - 6u);  // all keys but the six optional ones
    EXPECT_EQ(json.at("createdAt"), "2023-11-14T22:13:20Z");
    EXPECT_EQ(json.at("kind"), "richText");
    EXPECT_EQ(ClipboardHistoryItem::fromJson(json), item);
}

// The sealed document is written directly; it must be the library's own text, byte for byte.
TEST(ClipboardHistoryRecords, DirectDocumentEqualsTheLibrarysText)
{
    const QString awkward[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("quote \" backslash \\ slash /"),
        QStringLiteral("controls \b\f\n\r\t and \x01\x1f\x7f"),
        QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80 caf\xc3\xa9"),
        QString(QChar(0xD800)) + QStringLiteral("lone surrogate"),
        QString(1, QChar(0)) + QStringLiteral("after a NUL"),
    };
    ClipboardHistoryItem item = recordsItem();
    EXPECT_EQ(item.toJsonBytes(), QByteArray::fromStdString(item.toJson().dump()));
    for (const QString& text : awkward) {
        item.preview = text;
        item.fullText = text;
        item.remoteURLStrings = {text, QStringLiteral("b")};
        item.sourceAppBundleID = text;
        item.sourceAppName = text;
        item.previewImageDataBase64 = text;
        item.previewImageTypeIdentifier = text;
        item.tags = {recordsTag("00000000-0000-0000-0000-000000000002", "Tag \"x\"")};
        EXPECT_EQ(item.toJsonBytes(), QByteArray::fromStdString(item.toJson().dump())) << text.toStdString();
    }
    // Nothing optional, nothing in the lists, a favourite.
    ClipboardHistoryItem bare;
    bare.id = QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    bare.isFavorite = true;
    bare.createdAt = -5;
    EXPECT_EQ(bare.toJsonBytes(), QByteArray::fromStdString(bare.toJson().dump()));
}

TEST(ClipboardHistoryRecords, FractionalDatesLoseTheirFraction)
{
    ClipboardHistoryItem item = recordsItem();
    item.createdAt += 0.75;
    const ClipboardHistoryItem decoded = ClipboardHistoryItem::fromJson(item.toJson());
    EXPECT_EQ(decoded.createdAt, 1700000000.0);
    EXPECT_NE(decoded, item);
}

// Dates are written as whole UTC seconds, leap days and century years included, the same text
// that a formatted QDateTime gives.
TEST(ClipboardHistoryRecords, DateTextAcrossTheCalendar)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {68169600, "1972-02-29T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {1700000000.9, "2023-11-14T22:13:20Z"},
        {4107542399, "2100-02-28T23:59:59Z"},
        {4107542400, "2100-03-01T00:00:00Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
        {-0.5, "1969-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(clipboardHistoryDateText(c.seconds), QLatin1String(c.text)) << c.seconds;
    QRandomGenerator random(7);
    for (int i = 0; i < 20000; ++i) {
        const qint64 seconds = qint64(random.bounded(253402300800.0));
        ASSERT_EQ(clipboardHistoryDateText(double(seconds)),
                  QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")))
            << seconds;
    }
}

TEST(ClipboardHistoryRecords, DecodingDefaultsAndFailures)
{
    const Json full = recordsItem().toJson();
    // Missing or null defaulted keys take their defaults.
    for (const bool asNull : {false, true}) {
        Json json = full;
        for (const char* key : {"localFileBookmarkDataBase64s", "localDirectoryPaths", "isFavorite", "tags"}) {
            if (asNull)
                json[key] = nullptr;
            else
                json.erase(key);
        }
        const ClipboardHistoryItem item = ClipboardHistoryItem::fromJson(json);
        EXPECT_TRUE(item.localFileBookmarkDataBase64s.isEmpty());
        EXPECT_TRUE(item.localDirectoryPaths.isEmpty());
        EXPECT_FALSE(item.isFavorite);
        EXPECT_TRUE(item.tags.isEmpty());
    }
    struct Case {
        const char* name;
        std::function<void(Json&)> damage;
    };
    const Case failures[] = {
        {"missing itemCount", [](Json& j) { j.erase("itemCount"); }},
        {"null preview", [](Json& j) { j["preview"] = nullptr; }},
        {"unknown kind", [](Json& j) { j["kind"] = "movie"; }},
        {"unknown operation", [](Json& j) { j["operation"] = "Copy"; }},
        {"null in a list", [](Json& j) { j["typeIdentifiers"] = Json::array({nullptr}); }},
        {"wrong type of a defaulted key", [](Json& j) { j["isFavorite"] = "yes"; }},
        {"date that is no date", [](Json& j) { j["createdAt"] = "yesterday"; }},
        {"tag without a name", [](Json& j) { j["tags"][0].erase("name"); }},
        {"representation without byteCount",
         [](Json& j) { j["payloads"][0]["representations"][0].erase("byteCount"); }},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        Json json = full;
        c.damage(json);
        EXPECT_THROW(ClipboardHistoryItem::fromJson(json), DecodingError);
    }
}

TEST(ClipboardHistoryRecords, CopyOperations)
{
    const ClipboardHistoryItem item = recordsItem();
    const ClipboardHistoryItem again = item.repeatedCopy(
        1800000000, ClipboardHistoryOperation::copy, ClipboardHistorySourceApplication{QStringLiteral("org.app"), {}});
    EXPECT_EQ(again.operation, ClipboardHistoryOperation::copy);
    EXPECT_EQ(again.sourceAppBundleID, QStringLiteral("org.app"));
    EXPECT_EQ(again.sourceAppName, std::nullopt);  // kept: it was absent before
    EXPECT_EQ(again.updatedAt, 1800000000.0);
    EXPECT_EQ(again.createdAt, item.createdAt);
    EXPECT_EQ(again.copyCount, 3);
    EXPECT_EQ(again.payloads, item.payloads);
    EXPECT_EQ(again.tags, item.tags);

    const ClipboardHistoryItem bare = item.withoutPayloads();
    EXPECT_TRUE(bare.payloads.isEmpty());
    EXPECT_EQ(bare.byteCount, 0);
    const ClipboardHistoryItem withImage =
        item.replacingPreviewImage(QStringLiteral("AAAA"), QStringLiteral("public.png"));
    const ClipboardHistoryItem withoutImage = withImage.withoutPreviewImageData();
    EXPECT_EQ(withoutImage.previewImageDataBase64, std::nullopt);
    EXPECT_EQ(withoutImage.previewImageTypeIdentifier, QStringLiteral("public.png"));
}

TEST(ClipboardHistoryRecords, TagOrderAndNormalization)
{
    QList<ClipboardHistoryTag> tags{recordsTag("00000000-0000-0000-0000-00000000000B", "beta"),
                                    recordsTag("00000000-0000-0000-0000-00000000000A", "Alpha"),
                                    recordsTag("00000000-0000-0000-0000-000000000009", "first", -1),
                                    recordsTag("00000000-0000-0000-0000-000000000008", "early", 0, 50)};
    sortInTagOrder(tags);
    QStringList names;
    for (const auto& tag : tags) names << tag.name;
    EXPECT_EQ(names, (QStringList{"first", "early", "Alpha", "beta"}));

    // Equal names ignoring case: the id decides.
    QList<ClipboardHistoryTag> same{recordsTag("00000000-0000-0000-0000-000000000002", "abc"),
                                    recordsTag("00000000-0000-0000-0000-000000000001", "ABC")};
    sortInTagOrder(same);
    EXPECT_EQ(same[0].name, QStringLiteral("ABC"));

    const auto normalized = normalizedTagList({recordsTag("00000000-0000-0000-0000-000000000002", "kept", 5),
                                               recordsTag("00000000-0000-0000-0000-000000000001", "other", 1),
                                               recordsTag("00000000-0000-0000-0000-000000000002", "dropped", 0)});
    ASSERT_EQ(normalized.size(), 2);
    EXPECT_EQ(normalized[0].name, QStringLiteral("other"));
    EXPECT_EQ(normalized[1].name, QStringLiteral("kept"));

    ClipboardHistoryItem a = recordsItem(), b = recordsItem();
    a.tags = normalized;
    b.tags = {normalized[1], normalized[0]};
    EXPECT_NE(a, b);
}

TEST(ClipboardHistoryRecords, ChangeSources)
{
    const QString key = clipboardHistoryChangeSourceKey;
    EXPECT_TRUE(isRemoteHistoryChange({{key, QStringLiteral("remote")}}));
    EXPECT_FALSE(isRemoteHistoryChange({{key, QStringLiteral("Remote")}}));
    EXPECT_FALSE(isRemoteHistoryChange({{key, QStringLiteral("local")}}));
    EXPECT_FALSE(isRemoteHistoryChange({{key, 1}}));
    EXPECT_FALSE(isRemoteHistoryChange({}));
    using S = ClipboardHistoryChangeSource;
    EXPECT_EQ(mergingClipboardHistoryChangeSources(S::remote, S::local), S::remote);
    EXPECT_EQ(mergingClipboardHistoryChangeSources(std::nullopt, S::local), S::local);
    EXPECT_EQ(mergingClipboardHistoryChangeSources(S::local, S::remote), S::remote);
}
