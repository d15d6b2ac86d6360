#include "AccessFixture.h"

#include "access/PasteboardSnapshot.h"

namespace {

class PasteboardSnapshotTest : public AccessTest {};

TEST_F(PasteboardSnapshotTest, EmptyPasteboardGivesNoSnapshotAndRestoreLeavesItEmpty)
{
    EXPECT_EQ(capturePasteboardSnapshot(pb()), std::nullopt);
    restorePasteboardSnapshot(pb(), std::nullopt);
    EXPECT_TRUE(pb().items().isEmpty());
}

TEST_F(PasteboardSnapshotTest, KeptTypesPerItem)
{
    const QString priv = "com.example.private";
    const QString name = PasteboardType::urlName;
    pb().setExternalItems({
        pasteboardItem({{PasteboardType::fileURL, "file:///tmp/a.png"},
                        {name, "a.png"},
                        {PasteboardType::string, "a.png"},
                        {PasteboardType::tiff, "TIFF"}}),
        pasteboardItem({{PasteboardType::html, "<b>x</b>"},
                        {priv, "p"},
                        {PasteboardType::rtf, "{\\rtf}"},
                        {PasteboardType::string, "x"}}),
        pasteboardItem({{priv, "only private"}}),
    });
    auto snapshot = capturePasteboardSnapshot(pb());
    ASSERT_TRUE(snapshot);
    ASSERT_EQ(snapshot->size(), 2);
    EXPECT_EQ((*snapshot)[0].types, (QStringList{PasteboardType::fileURL, name}));
    EXPECT_EQ((*snapshot)[1].types, (QStringList{PasteboardType::html, PasteboardType::rtf, PasteboardType::string}));

    // Restoring after a simulated copy writes exactly the kept items back, large data intact.
    QByteArray big(5 * 1024 * 1024, 'z');
    pb().setExternalItems({pasteboardItem({{PasteboardType::png, big}})});
    auto imageSnapshot = capturePasteboardSnapshot(pb());
    pb().setExternalString("copied");
    restorePasteboardSnapshot(pb(), imageSnapshot);
    ASSERT_EQ(pb().items().size(), 1);
    EXPECT_EQ(pb().items()[0].dataForType(PasteboardType::png), big);
}

TEST_F(PasteboardSnapshotTest, TransientMarkingIsAllOrNothing)
{
    pb().setExternalItems(
        {pasteboardItem({{PasteboardType::string, "one"}}), pasteboardItem({{PasteboardType::html, "<i>2</i>"}})});
    markPasteboardContentTransient(pb());
    const QList<PasteboardItem> items = pb().items();
    ASSERT_EQ(items.size(), 2);
    for (const PasteboardItem& i : items) {
        for (const QString& marker : PasteboardSnapshot::transientMarkerTypes()) {
            ASSERT_TRUE(i.hasType(marker)) << marker.toStdString();
            EXPECT_TRUE(i.dataForType(marker)->isEmpty());
        }
    }
    EXPECT_EQ(items[0].stringForType(PasteboardType::string), "one");
    EXPECT_EQ(PasteboardSnapshot::transientMarkerTypes().size(), 6);

    // One item with only private types: nothing changes, while the snapshot keeps the other item.
    pb().setExternalItems(
        {pasteboardItem({{PasteboardType::string, "one"}}), pasteboardItem({{"com.example.private", "p"}})});
    const int writesBefore = pb().writes().size();
    markPasteboardContentTransient(pb());
    EXPECT_EQ(pb().writes().size(), writesBefore);
    EXPECT_EQ(capturePasteboardSnapshot(pb())->size(), 1);
}

}  // namespace
