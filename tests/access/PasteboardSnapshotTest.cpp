#include "AccessFixture.h"

#include "access/PasteboardSnapshot.h"

namespace {

class PasteboardSnapshotTest : public AccessTest {};

TEST_F(PasteboardSnapshotTest, EmptyPasteboardIsASnapshotOfNothingRestoredAsEmpty)
{
    const auto snapshot = capturePasteboardSnapshot(pb());
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->isEmpty());
    pb().setExternalString("copied by the simulated copy");
    restorePasteboardSnapshot(pb(), snapshot);
    EXPECT_TRUE(pb().items().isEmpty());
}

// The user's clipboard survives a simulated copy whole: every type of every item comes back,
// private ones included, and a pasteboard that could not be read is never cleared.
TEST_F(PasteboardSnapshotTest, EveryTypeIsKeptAndAFailedReadLeavesThePasteboardAlone)
{
    const QString priv = "com.example.private";
    const QList<PasteboardItem> userItems{
        pasteboardItem({{PasteboardType::fileURL, "file:///tmp/a.png"},
                        {PasteboardType::urlName, "a.png"},
                        {PasteboardType::string, "a.png"},
                        {PasteboardType::tiff, "TIFF"}}),
        pasteboardItem({{PasteboardType::html, "<b>x</b>"}, {priv, "p"}, {PasteboardType::string, "x"}}),
        pasteboardItem({{priv, "only private"}}),
    };
    pb().setExternalItems(userItems);
    const auto snapshot = capturePasteboardSnapshot(pb(), 0.3);
    EXPECT_EQ(pb().lastReadTimeout(), 0.3);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(*snapshot, userItems);

    // Restoring after a simulated copy writes exactly those items back, large data intact.
    QByteArray big(5 * 1024 * 1024, 'z');
    pb().setExternalItems({pasteboardItem({{PasteboardType::png, big}, {priv, "p"}})});
    const auto imageSnapshot = capturePasteboardSnapshot(pb());
    pb().setExternalString("copied");
    restorePasteboardSnapshot(pb(), imageSnapshot);
    ASSERT_EQ(pb().items().size(), 1);
    EXPECT_EQ(pb().items()[0].dataForType(PasteboardType::png), big);
    EXPECT_EQ(pb().items()[0].dataForType(priv), "p");

    // A frozen owner: no snapshot, and restoring it touches nothing.
    pb().setExternalString("the user's text");
    pb().setOwnerFrozen(true);
    const auto failed = capturePasteboardSnapshot(pb());
    EXPECT_EQ(failed, std::nullopt);
    const int writesBefore = pb().writes().size();
    restorePasteboardSnapshot(pb(), failed);
    EXPECT_EQ(pb().writes().size(), writesBefore);
    pb().setOwnerFrozen(false);
    EXPECT_EQ(pb().stringForType(PasteboardType::string), "the user's text");
}

TEST_F(PasteboardSnapshotTest, TransientMarkingAddsEveryMarkerToEveryItem)
{
    pb().setExternalItems(
        {pasteboardItem({{PasteboardType::string, "one"}}), pasteboardItem({{"com.example.private", "p"}})});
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
    EXPECT_EQ(items[1].stringForType("com.example.private"), "p");
    EXPECT_EQ(PasteboardSnapshot::transientMarkerTypes().size(), 6);
}

}  // namespace
