#include "ClipboardStoreFixture.h"

#include "clipboard/ClipboardHistoryTagName.h"

namespace {

QStringList tagNames(const QList<ClipboardHistoryTag>& tags)
{
    QStringList names;
    for (const auto& tag : tags) names << tag.name;
    return names;
}

}  // namespace

TEST(ClipboardHistoryTagName, Normalization)
{
    struct Case {
        QString input;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QStringLiteral("  Work \n"), QStringLiteral("Work")},
        {QStringLiteral(" \n\t "), std::nullopt},
        {QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"), QStringLiteral("abcdefghijklmnopqrstuvwx")},
        {QStringLiteral("abcdefghijklmnopqrstuvw     tail"), QStringLiteral("abcdefghijklmnopqrstuvw")},
        // 25 flags of two scalars each: cut by user-perceived characters, never inside one.
        {QString(25, QChar(0x00E9)), QString(24, QChar(0x00E9))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizedClipboardHistoryTagName(c.input), c.expected) << c.input.toStdString();
}

TEST_F(ClipboardStoreFixture, CreatingRenamingAndReorderingTags)
{
    auto& s = open();
    const auto work = s.createTag(QStringLiteral(" work "));
    ASSERT_TRUE(work);
    EXPECT_EQ(work->name, QStringLiteral("work"));
    posted.clear();
    EXPECT_EQ(s.createTag(QStringLiteral("WORK"))->id, work->id);  // existing, nothing posted
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_FALSE(s.createTag(QStringLiteral("   ")));
    // \u00c4 and \u00e4 differ beyond ASCII: two tags.
    EXPECT_NE(s.createTag(QStringLiteral("\u00c4"))->id, s.createTag(QStringLiteral("\u00e4"))->id);

    QList<qint64> colors;
    for (int i = 0; i < 6; ++i) s.createTag(QStringLiteral("t%1").arg(i));
    for (const auto& tag : s.allTags()) colors << tag.colorIndex;
    EXPECT_EQ(colors, (QList<qint64>{0, 1, 2, 3, 4, 5, 6, 7, 0}));

    EXPECT_TRUE(s.renameTag(work->id, QStringLiteral("Work")));  // case counts for a rename
    EXPECT_FALSE(s.renameTag(work->id, QStringLiteral("Work")));
    EXPECT_FALSE(s.renameTag(work->id, QStringLiteral("t0")));  // taken by another tag
    EXPECT_EQ(s.allTags().first().name, QStringLiteral("Work"));

    const auto tags = s.allTags();
    s.reorderTags({tags[2].id, Uuid::make(), tags[0].id});
    const auto reordered = s.allTags();
    EXPECT_EQ(reordered[0].id, tags[2].id);
    EXPECT_EQ(reordered[0].sortOrder, 0);
    EXPECT_EQ(reordered[1].sortOrder, 1);  // tags[1] kept its order 1
    EXPECT_EQ(reordered[2].id, tags[0].id);
    EXPECT_EQ(reordered[2].sortOrder, 2);
}

TEST_F(ClipboardStoreFixture, TaggingItemsAndSummaries)
{
    auto& s = open();
    const auto a = textItem(QStringLiteral("a"), 100);
    const auto b = textItem(QStringLiteral("b"), 200);
    s.recordCapturedItem(a);
    s.recordCapturedItem(b);
    const auto work = *s.createTag(QStringLiteral("work"));
    const auto home = *s.createTag(QStringLiteral("home"));
    EXPECT_TRUE(s.setTag(work.id, a.id, true));
    EXPECT_EQ(all()[0].id, a.id);  // moved to the top
    const double updated = all()[0].updatedAt;
    EXPECT_FALSE(s.setTag(work.id, a.id, true));
    EXPECT_EQ(all()[0].updatedAt, updated);
    EXPECT_EQ(tagNames(all()[0].tags), QStringList{QStringLiteral("work")});

    // A write without tags keeps the links.
    ASSERT_TRUE(s.toggleFavorite(a.id));
    EXPECT_EQ(tagNames(s.item(a.id)->tags), QStringList{QStringLiteral("work")});

    const auto summaries = s.tagSummaries(ClipboardHistoryQueryFilter::favorites);
    ASSERT_EQ(summaries.size(), 2);
    EXPECT_EQ(summaries[0].tag.id, work.id);
    EXPECT_EQ(summaries[0].itemCount, 1);
    EXPECT_EQ(summaries[1].itemCount, 0);

    ClipboardHistoryQuery tagged;
    tagged.tagFilter = ClipboardHistoryTagQueryFilter::tag(work.id);
    EXPECT_EQ(s.countItems(tagged), 1);
    tagged.tagFilter = ClipboardHistoryTagQueryFilter::untagged();
    EXPECT_EQ(s.countItems(tagged), 1);

    EXPECT_TRUE(s.setTag(home.id, b.id, true));
    EXPECT_TRUE(s.deleteTag(home.id));
    EXPECT_TRUE(s.item(b.id)->tags.isEmpty());
    EXPECT_EQ(all()[0].id, b.id);  // deleting the tag did not move anything
    EXPECT_TRUE(s.removeAllTags(a.id));
    EXPECT_EQ(all()[0].id, a.id);
    EXPECT_TRUE(s.item(a.id)->tags.isEmpty());
    EXPECT_FALSE(s.removeAllTags(a.id));
    EXPECT_FALSE(s.deleteTag(home.id));
}

TEST_F(ClipboardStoreFixture, RemoteItemsInsertReplaceOrMerge)
{
    auto& s = open();
    ClipboardHistoryItem remote = textItem(QStringLiteral("from afar"), 100);
    const QString name = QStringLiteral("item_x");
    {
        auto db = side();
        db->execute(QStringLiteral("INSERT INTO clipboard_history_sync_tombstones VALUES ('item', 'i', ?, 1, 'd')"),
                    {name});
    }
    EXPECT_TRUE(s.applyRemoteItem(remote, name));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM clipboard_history_sync_tombstones")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM clipboard_history_sync_outbox")), 0);
    EXPECT_TRUE(posted.isEmpty());  // the sync engine posts

    // A newer remote version replaces the local one.
    ClipboardHistoryItem newer = remote;
    newer.copyCount = 7;
    newer.updatedAt = 500;
    EXPECT_TRUE(s.applyRemoteItem(newer, name));
    EXPECT_EQ(s.item(remote.id)->copyCount, 7);

    // Locally newer: nothing to take gives false.
    ClipboardHistoryItem older = newer;
    older.updatedAt = 50;
    EXPECT_FALSE(s.applyRemoteItem(older, name));
}

TEST_F(ClipboardStoreFixture, ALocallyNewerItemKeepsItsPendingUploadAndTakesRemoteAdditions)
{
    auto& s = open();
    const auto local = textItem(QStringLiteral("mine"), 100);
    s.recordCapturedItem(local);
    ASSERT_TRUE(s.toggleFavorite(local.id));  // a newer local change, queued
    const auto pending = s.pendingSyncChanges(10);
    ASSERT_EQ(pending.size(), 1);

    ClipboardHistoryItem remote = local;
    remote.updatedAt = 150;
    remote.copyCount = 4;
    remote.tags = {{Uuid::make(), QStringLiteral("remote-tag"), 2, 0, 10, 10}};
    EXPECT_TRUE(s.applyRemoteItem(remote, pending[0].recordName));
    const auto merged = *s.item(local.id);
    EXPECT_EQ(merged.copyCount, 4);
    EXPECT_TRUE(merged.isFavorite);
    EXPECT_EQ(tagNames(merged.tags), QStringList{QStringLiteral("remote-tag")});  // inserted from the record
    const auto after = s.pendingSyncChanges(10);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].recordName, pending[0].recordName);
    EXPECT_EQ(after[0].operation, ClipboardHistorySyncOperation::upsert);
}

TEST_F(ClipboardStoreFixture, RemoteTagLinksBecomeExactlyTheRemoteTags)
{
    auto& s = open();
    const auto local = textItem(QStringLiteral("tagged"), 100);
    s.recordCapturedItem(local);
    const auto work = *s.createTag(QStringLiteral("work"));
    ASSERT_TRUE(s.setTag(work.id, local.id, true));

    ClipboardHistoryItem remote = *s.item(local.id);
    remote.updatedAt += 1000;
    remote.tags.clear();
    EXPECT_TRUE(s.applyRemoteItem(remote, QStringLiteral("item_a")));
    EXPECT_TRUE(s.item(local.id)->tags.isEmpty());

    // A remote tag whose name another local tag holds is skipped; the rest of the apply goes on.
    remote.updatedAt += 1000;
    remote.tags = {{Uuid::make(), QStringLiteral("WORK"), 1, 5, 10, 10},
                   {Uuid::make(), QStringLiteral("fresh"), 1, 6, 10, 10}};
    EXPECT_TRUE(s.applyRemoteItem(remote, QStringLiteral("item_a")));
    EXPECT_EQ(tagNames(s.item(local.id)->tags), QStringList{QStringLiteral("fresh")});
    EXPECT_EQ(s.allTags().size(), 2);
}

TEST_F(ClipboardStoreFixture, RemoteTagsAndDeletions)
{
    auto& s = open();
    const auto tag = *s.createTag(QStringLiteral("mine"));
    const QString name = QStringLiteral("tag_") + tag.id.toLower();
    ClipboardHistoryTag older = tag;
    older.name = QStringLiteral("older");
    older.updatedAt = tag.updatedAt - 10;
    EXPECT_FALSE(s.applyRemoteTag(older, name));
    ASSERT_EQ(s.pendingSyncChanges(10).size(), 1);  // the local change stays queued
    ClipboardHistoryTag newer = tag;
    newer.name = QStringLiteral("theirs");
    newer.updatedAt = tag.updatedAt + 10;
    EXPECT_TRUE(s.applyRemoteTag(newer, name));
    EXPECT_EQ(s.allTags()[0].name, QStringLiteral("theirs"));
    EXPECT_TRUE(s.pendingSyncChanges(10).isEmpty());
    ClipboardHistoryTag clash{Uuid::make(), QStringLiteral("THEIRS"), 0, 1, 1, 1};
    EXPECT_FALSE(s.applyRemoteTag(clash, QStringLiteral("tag_") + clash.id.toLower()));

    const auto item = textItem(QStringLiteral("gone elsewhere"), 100);
    s.recordCapturedItem(item);
    const QString itemName = s.pendingSyncChanges(10)[0].recordName;
    EXPECT_TRUE(s.applyRemoteDeletion(itemName));
    EXPECT_FALSE(s.item(item.id));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM clipboard_history_sync_tombstones")), 0);
    EXPECT_TRUE(s.pendingSyncChanges(10).isEmpty());
    EXPECT_TRUE(s.applyRemoteDeletion(name));
    EXPECT_TRUE(s.allTags().isEmpty());
    EXPECT_FALSE(s.applyRemoteDeletion(QStringLiteral("tag_not-a-uuid")));
    EXPECT_FALSE(s.applyRemoteDeletion(QStringLiteral("item_") + QString(64, QLatin1Char('0'))));
}
