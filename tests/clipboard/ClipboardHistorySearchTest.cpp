#include "ClipboardStoreFixture.h"

#include "clipboard/ClipboardHistoryContentInsight.h"
#include "clipboard/ClipboardHistorySearch.h"

#include <QRandomGenerator>

using F = ClipboardHistoryTypeSearchFilter;

TEST(ClipboardHistorySearch, ParsingTypeWords)
{
    struct Case {
        QString text;
        QString expectedText;
        QSet<F> expectedFilters;
    };
    const Case cases[] = {
        {QString(), QString(), {}},
        {QStringLiteral(" ,;| "), QString(), {}},
        {QStringLiteral("image,"), QString(), {F::image}},
        {QStringLiteral("image"), QStringLiteral("image"), {}},
        {QStringLiteral("\u56fe\u7247 cat"), QStringLiteral("cat"), {F::image}},
        {QStringLiteral("cat image"), QStringLiteral("cat image"), {}},
        {QStringLiteral("favorites;"), QString(), {F::favorite}},
        {QStringLiteral("Favorites"), QStringLiteral("Favorites"), {}},
        {QStringLiteral("PDF|"), QString(), {F::pdf}},
        {QStringLiteral("image, pdf\uff0c new  york"), QStringLiteral("new york"), {F::image, F::pdf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto parsed = ClipboardHistoryParsedSearch::parse(c.text);
        EXPECT_EQ(parsed.text, c.expectedText);
        EXPECT_EQ(parsed.typeFilters, c.expectedFilters);
    }
}

TEST(ClipboardHistorySearch, FuzzyMatching)
{
    struct Case {
        QString query, document;
        bool matches;
    };
    const Case cases[] = {
        {QStringLiteral("hello"), QStringLiteral("Say Hello!"), true},
        {QStringLiteral("hlo"), QStringLiteral("Say Hello!"), true},
        {QStringLiteral("olleh"), QStringLiteral("Say Hello!"), false},
        {QStringLiteral("CAFE"), QStringLiteral("caf\u00e9"), true},
        {QStringLiteral("\uff21\uff22\uff23"), QStringLiteral("abc"), true},
        {QStringLiteral("nihao"), QStringLiteral("\u4f60\u597d"), true},
        {QStringLiteral("nh"), QStringLiteral("\u4f60\u597d"), true},
        {QStringLiteral("new york"), QStringLiteral("New York City"), true},
        {QStringLiteral("new york"), QStringLiteral("newyorker"), true},
        {QStringLiteral("?!"), QStringLiteral("anything"), true},
        {QStringLiteral("x"), QStringLiteral("   "), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fuzzySearchMatches(c.query, c.document), c.matches)
            << c.query.toStdString() << " / " << c.document.toStdString();
}

TEST(ClipboardHistorySearch, ContentInsight)
{
    ClipboardHistoryItem item;
    item.fullText = QStringLiteral("Use #1E90FF.");
    auto insight = ClipboardHistoryContentInsight::fromItem(item);
    ASSERT_TRUE(insight.hexColor);
    EXPECT_EQ(insight.hexColor->rawValue, QStringLiteral("#1E90FF"));
    EXPECT_EQ(insight.hexColor->color, QColor::fromRgbF(0x1e / 255.f, 0x90 / 255.f, 1.f, 1.f));
    EXPECT_EQ(ClipboardHistoryHexColor::parseHexColor(QStringLiteral("#1e90ff80"))->alpha(), 128);
    EXPECT_EQ(ClipboardHistoryHexColor::parseHexColor(QStringLiteral("#abc")),
              ClipboardHistoryHexColor::parseHexColor(QStringLiteral("#aabbcc")));
    EXPECT_FALSE(ClipboardHistoryHexColor::parseHexColor(QStringLiteral("#abcd")));
    EXPECT_FALSE(ClipboardHistoryHexColor::parseHexColor(QStringLiteral("#abcdefg")));

    struct Case {
        QString text;
        std::optional<double> date;
    };
    const Case cases[] = {
        {QStringLiteral("1700000000"), 1700000000.0},     {QStringLiteral("1700000000123"), 1700000000.123},
        {QStringLiteral("\n1700000000\n"), 1700000000.0}, {QStringLiteral("1700000000.1234567"), std::nullopt},
        {QStringLiteral("0946684799"), std::nullopt},     {QStringLiteral("4102444801"), std::nullopt},
        {QStringLiteral("+700000000"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipboardHistoryContentInsight::parseTimestampDate(c.text), c.date) << c.text.toStdString();

    item.fullText = QString(5000, QLatin1Char('a')) + QStringLiteral(" https://long.example");
    item.preview = QStringLiteral("#fff");
    item.remoteURLStrings = {QStringLiteral("https://short.example/x")};
    insight = ClipboardHistoryContentInsight::fromItem(item);
    EXPECT_EQ(insight.webURL, QUrl(QStringLiteral("https://short.example/x")));
    EXPECT_EQ(insight.hexColor->rawValue, QStringLiteral("#fff"));
}

TEST(ClipboardHistorySearch, WhereClause)
{
    ClipboardHistoryQuery query;
    query.filter = ClipboardHistoryQueryFilter::favorites;
    query.tagFilter = ClipboardHistoryTagQueryFilter::untagged();
    const auto [where, arguments] = ClipboardHistoryStore::whereClause(query);
    EXPECT_EQ(where, QStringLiteral("WHERE is_favorite = 1 AND NOT EXISTS (SELECT 1 FROM clipboard_history_item_tags "
                                    "WHERE item_id = clipboard_history_items.id)"));
    EXPECT_TRUE(arguments.isEmpty());
    EXPECT_EQ(ClipboardHistoryStore::whereClause({}).first, QString());
}

// The cached search answers exactly as opening and matching every row does, while items are
// recorded, deleted, favoured and tagged, and tags renamed and deleted.
TEST_F(ClipboardStoreFixture, CachedSearchEqualsTheLiteralSearchOnRandomHistories)
{
    limit = 50000;
    QRandomGenerator random(21);
    const QStringList texts{"New York City", "newyorker",  "caf\u00e9 au lait", "\u4f60\u597d\u4e16\u754c",
                            "#1E90FF",       "1700000000", "Say Hello!",        "https://example.com/a.pdf",
                            "plain words",   "\u00c4rger"};
    const QStringList searches{"new york", "nihao",       "cafe", "color,", "timestamp;", "fav,",     "work",
                               "hlo",      "text, link,", "",     "收藏",   "xyz",        "image, nh"};
    auto& s = open(true);
    QStringList tagIDs;
    for (const char* name : {"work", "home", "\u5de5\u4f5c"}) tagIDs << s.createTag(QString::fromUtf8(name))->id;

    const auto literal = [&](const ClipboardHistoryQuery& query) {
        ClipboardHistoryQuery unsearched = query;
        unsearched.searchText.clear();
        unsearched.limit = 1'000'000;
        unsearched.offset = 0;
        const auto parsed = ClipboardHistoryParsedSearch::parse(query.searchText.trimmed());
        QStringList ids;
        for (const auto& item : s.fetchPage(unsearched).items)
            if (clipboardHistoryItemMatchesSearch(item, parsed)) ids << item.id;
        return ids;
    };
    for (int round = 0; round < 80; ++round) {
        if (round == 40) s.completeIndexes();  // from here on the warm path answers
        auto item =
            textItem(texts[random.bounded(texts.size())] + QStringLiteral(" %1").arg(random.bounded(5)), 1000 + round);
        if (random.bounded(3) == 0) item.kind = ClipboardHistoryKind::link;
        s.recordCapturedItem(item);
        const auto present = all();
        const QString someID = present.at(random.bounded(int(present.size()))).id;
        switch (random.bounded(6)) {
        case 0: s.toggleFavorite(someID); break;
        case 1: s.setTag(tagIDs[random.bounded(tagIDs.size())], someID, true); break;
        case 2: s.renameTag(tagIDs[random.bounded(tagIDs.size())], QStringLiteral("renamed%1").arg(round)); break;
        case 3: s.deleteItem(someID); break;
        case 4: s.removeAllTags(someID); break;
        default: break;
        }
        ClipboardHistoryQuery query;
        query.searchText = searches[random.bounded(searches.size())];
        query.filter = ClipboardHistoryQueryFilter(random.bounded(4));
        switch (random.bounded(4)) {
        case 0: query.tagFilter = ClipboardHistoryTagQueryFilter::untagged(); break;
        case 1: query.tagFilter = ClipboardHistoryTagQueryFilter::tag(tagIDs[random.bounded(tagIDs.size())]); break;
        default: break;
        }
        query.limit = 5;
        query.offset = random.bounded(3);
        const QStringList expected = literal(query);
        const auto page = s.fetchPage(query);
        QStringList got;
        for (const auto& found : page.items) got << found.id;
        SCOPED_TRACE(query.searchText.toStdString());
        EXPECT_EQ(page.totalCount, expected.size());
        EXPECT_EQ(got, expected.mid(query.offset, 5));
        EXPECT_EQ(s.countItems(query), expected.size());

        // A page of the whole history lists the rows as the SQL order does.
        ClipboardHistoryQuery whole;
        whole.limit = 4;
        whole.offset = random.bounded(6);
        QStringList sqlIDs;
        auto db = side();
        SqliteStatement rows = db->prepare(QStringLiteral("SELECT id FROM clipboard_history_items ORDER BY updated_at "
                                                          "DESC, created_at DESC, id ASC LIMIT ? OFFSET ?"));
        rows.bindAll({whole.limit, whole.offset});
        while (rows.step()) sqlIDs << rows.text(0);
        QStringList pageIDs;
        const auto wholePage = s.fetchPage(whole);
        for (const auto& found : wholePage.items) pageIDs << found.id;
        EXPECT_EQ(pageIDs, sqlIDs);
        EXPECT_EQ(wholePage.totalCount, count(QStringLiteral("SELECT COUNT(*) FROM clipboard_history_items")));
    }
}

TEST_F(ClipboardStoreFixture, ColdSearchLetsOtherOperationsRunWhileItsKeysAreMade)
{
    limit = 5000;
    open();
    for (int i = 0; i < 1300; ++i)
        store->recordCapturedItem(
            textItem(QStringLiteral("note %1 %2").arg(i).arg(i % 7 == 0 ? "zebra" : "pear"), 1000 + i));
    auto& s = open();  // cold, and no background build: the search alone makes the keys
    ClipboardHistoryQuery query;
    query.searchText = QStringLiteral("zebra");
    query.limit = 3;
    query.offset = 2;
    std::optional<ClipboardHistoryPage> answered;
    s.fetchPageAsync(query, [&](ClipboardHistoryPage page) { answered = std::move(page); });
    // The keys of 1300 rows take three turns of the queue: a page read gets in between.
    ClipboardHistoryQuery recent;
    recent.limit = 1;
    EXPECT_EQ(s.fetchPage(recent).items.value(0).preview, QStringLiteral("note 1299 pear"));
    EXPECT_FALSE(s.isSignatureIndexComplete());
    while (!answered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(s.isSignatureIndexComplete());
    EXPECT_EQ(answered->totalCount, 186);
    QStringList previews;
    for (const auto& item : answered->items) previews << item.preview;
    EXPECT_EQ(previews, (QStringList{"note 1281 zebra", "note 1274 zebra", "note 1267 zebra"}));
    EXPECT_EQ(*answered, s.fetchPage(query));
}
