#include "ClipboardStoreFixture.h"

#include "clipboard/ClipboardHistoryCapture.h"
#include "clipboard/ClipboardHistoryPayloadCache.h"
#include "clipboard/ClipboardHistoryRestore.h"
#include "platform/fake/FakePasteboard.h"

#include <QDir>
#include <QFile>

namespace {

ClipboardHistoryItem restoreRecord(ClipboardHistoryKind kind, const QStringList& paths, std::optional<QString> text)
{
    ClipboardHistoryItem item;
    item.id = Uuid::make();
    item.kind = kind;
    item.localFilePaths = paths;
    item.fullText = text;
    item.preview = QStringLiteral("preview");
    return item;
}

QStringList restoreStrings(FakePasteboard& pasteboard, const QString& type)
{
    QStringList strings;
    for (const auto& item : pasteboard.items())
        if (const auto s = item.stringForType(type)) strings << *s;
    return strings;
}

}  // namespace

TEST_F(ClipboardStoreFixture, RestoringWritesFilesFoldersDataOrTextWithTransientMarkers)
{
    using namespace ClipboardHistoryRestore;
    FakePasteboard pasteboard;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    const QString file = dir.filePath(QStringLiteral("file.txt"));
    QFile(file).open(QIODevice::WriteOnly);

    // A folder and a file: the folder as text first, the file as a file URL.
    EXPECT_TRUE(
        restoreClipboardHistoryItem(pasteboard, restoreRecord(ClipboardHistoryKind::file, {folder, file}, {}), true));
    auto items = pasteboard.items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].stringForType(PasteboardType::string), folder);
    EXPECT_EQ(QUrl(*items[1].stringForType(PasteboardType::fileURL)).toLocalFile(), file);
    for (const auto& item : items)
        for (const QString& marker : transientMarkerTypes()) EXPECT_TRUE(item.hasType(marker));
    // Our own write is never recorded by capture with its default ignore list.
    EXPECT_TRUE(ClipboardHistoryCapture::containsIgnoredType(items, ClipboardHistoryCapture::Settings{}));

    // A file removed for good: its own text, whatever the setting.
    auto gone = restoreRecord(ClipboardHistoryKind::file, {dir.filePath(QStringLiteral("gone.txt"))},
                              QStringLiteral("gone.txt"));
    for (const bool plain : {true, false}) {
        EXPECT_TRUE(restoreClipboardHistoryItem(pasteboard, gone, plain));
        EXPECT_EQ(restoreStrings(pasteboard, PasteboardType::string), QStringList{QStringLiteral("gone.txt")});
    }

    // Rich text: plain text on writes the text, off writes the cached data.
    const auto keys = ClipboardHistoryKeySet::fromMaterial(clipboardTestMaterial());
    auto rich = restoreRecord(ClipboardHistoryKind::richText, {}, QStringLiteral("  bold \n"));
    ClipboardHistoryPayloadCache::writePayloads({{{{PasteboardType::html, QStringLiteral("PGI+Ym9sZDwvYj4="), 11}}}},
                                                rich.id, keys);
    EXPECT_TRUE(restoreClipboardHistoryItem(pasteboard, rich, true));
    EXPECT_EQ(restoreStrings(pasteboard, PasteboardType::string), QStringList{QStringLiteral("bold")});
    EXPECT_TRUE(restoreClipboardHistoryItem(pasteboard, rich, false));
    EXPECT_EQ(restoreStrings(pasteboard, PasteboardType::html), QStringList{QStringLiteral("<b>bold</b>")});

    // Nothing at all: false, and the pasteboard keeps what it had.
    const qint64 before = pasteboard.changeCount();
    auto empty = restoreRecord(ClipboardHistoryKind::unknown, {}, std::nullopt);
    empty.preview.clear();
    EXPECT_FALSE(restoreClipboardHistoryItem(pasteboard, empty, true));
    EXPECT_EQ(pasteboard.changeCount(), before);

    EXPECT_EQ(writeTextAndFiles(pasteboard, {}, QStringLiteral("  \n"), {}), WriteResult::nothingToWrite);
    EXPECT_EQ(writeTextAndFiles(pasteboard, {}, QStringLiteral(" text \n"), {}), WriteResult::written);
    EXPECT_EQ(restoreStrings(pasteboard, PasteboardType::string), QStringList{QStringLiteral("text")});
}
