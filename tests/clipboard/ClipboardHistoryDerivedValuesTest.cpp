#include "clipboard/ClipboardHistoryCombinedPaste.h"
#include "clipboard/ClipboardHistoryItemValues.h"

#include "access/AccessibilityManager.h"
#include "foundation/Scheduler.h"
#include "platform/Platform.h"
#include "platform/fake/FakeAccessibility.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

ClipboardHistoryItem derivedItem(ClipboardHistoryKind kind, std::optional<QString> fullText, QStringList paths = {},
                                 QStringList urls = {})
{
    ClipboardHistoryItem item;
    item.kind = kind;
    item.fullText = fullText;
    item.preview = fullText.value_or(QStringLiteral("Image"));
    item.localFilePaths = paths;
    item.remoteURLStrings = urls;
    return item;
}

}  // namespace

TEST(ClipboardHistoryDerivedValues, PrimaryAndPasteableTextAndRole)
{
    using namespace ClipboardHistoryItemValues;
    using K = ClipboardHistoryKind;
    const auto text = derivedItem(K::text, QStringLiteral("  word \n"));
    EXPECT_EQ(primaryText(text), QStringLiteral("  word \n"));
    EXPECT_EQ(pasteableText(text), QStringLiteral("word"));
    EXPECT_EQ(selectionTextRole(text), SelectionTextRole::automatic);

    const auto image = derivedItem(K::image, std::nullopt);
    EXPECT_EQ(primaryText(image), QStringLiteral("Image"));
    EXPECT_EQ(pasteableText(image), std::nullopt);
    EXPECT_FALSE(hasPasteableContent(image));

    const auto files = derivedItem(K::file, std::nullopt, {QStringLiteral("/a"), QStringLiteral("/b")});
    EXPECT_EQ(primaryText(files), QStringLiteral("/a\n/b"));
    EXPECT_EQ(pasteableText(files), std::nullopt);

    EXPECT_EQ(primaryText(derivedItem(K::text, QStringLiteral(" "), {}, {QStringLiteral("https://x.y")})),
              QStringLiteral("https://x.y"));
    EXPECT_EQ(selectionTextRole(derivedItem(K::mixed, QStringLiteral("w"))), SelectionTextRole::actionable);
    EXPECT_EQ(selectionTextRole(derivedItem(K::mixed, std::nullopt)), SelectionTextRole::fileReference);
    EXPECT_EQ(selectionTextRole(derivedItem(K::unknown, std::nullopt, {}, {QStringLiteral("https://h/f.zip")})),
              SelectionTextRole::fileReference);
    EXPECT_EQ(selectionTextRole(derivedItem(K::unknown, std::nullopt, {}, {QStringLiteral("https://h/page")})),
              SelectionTextRole::automatic);
    EXPECT_FALSE(isEmptyCombinedPasteResult(QStringLiteral(" "), {}));
    EXPECT_TRUE(isEmptyCombinedPasteResult(std::nullopt, {}));
}

TEST(ClipboardHistoryDerivedValues, TextContentAtAScreenPoint)
{
    static int argc = 1;
    static char name[] = "clipboard_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    ScopedVirtualScheduler clock;
    FakeAccessibility ax;
    const Platform previous = Platform::current();
    Platform services = previous;
    services.accessibility = &ax;
    Platform::install(services);

    auto item = derivedItem(ClipboardHistoryKind::unknown, std::nullopt, {QStringLiteral("/tmp/a b.txt")},
                            {QStringLiteral("https://h/f.zip"), QStringLiteral("https://h/page"),
                             QStringLiteral("ftp://h/g.zip"), QStringLiteral("http://h/p.PDF")});
    item.sourceAppBundleID = QStringLiteral("org.example.editor");
    for (const bool trusted : {true, false}) {
        ax.setTrusted(trusted);
        AccessibilityManager::shared().refreshTrust();
        QCoreApplication::processEvents();  // the new state is taken on the main queue
        const TextContent content = ClipboardHistoryItemValues::makeTextContent(item, 100, 200);
        EXPECT_EQ(content.text, QStringLiteral("https://h/f.zip\nhttps://h/page\nftp://h/g.zip\nhttp://h/p.PDF"));
        EXPECT_EQ(content.textRole, SelectionTextRole::fileReference);
        EXPECT_EQ(content.selectedFileURLs, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt"))});
        EXPECT_EQ(content.selectedRemoteFileURLs,
                  (QList<QUrl>{QUrl(QStringLiteral("https://h/f.zip")), QUrl(QStringLiteral("http://h/p.PDF"))}));
        EXPECT_EQ(content.frame, QRectF(100, 200, 1, 1));
        EXPECT_EQ(content.screenPosition, QPointF(100, 200));
        EXPECT_EQ(content.bundleID, QStringLiteral("org.example.editor"));
        EXPECT_EQ(content.source, SelectionSource::clipboard);
        EXPECT_FALSE(content.canCut);
        EXPECT_EQ(content.canPaste, trusted);
        EXPECT_FALSE(content.pendingOCRRegion);
        EXPECT_TRUE(content.pendingOCRResponseKinds.isEmpty());
    }
    Platform::install(previous);
}

TEST(ClipboardHistoryCombinedPaste, JoiningFormats)
{
    using namespace ClipboardHistoryCombinedPaste;
    using Format = ClipboardHistoryCombinedPasteFormat;
    struct Case {
        QStringList segments;
        Format format;
        QString expected;
    };
    const Case cases[] = {
        {{"a", "b"}, Format::none, "ab"},
        {{"a", "b"}, Format::comma, "a, b"},
        {{"a\nb", "c"}, Format::bulletList, "- a\nb\n- c"},
        {{"a", "b", "c"}, Format::numberedList, "1. a\n2. b\n3. c"},
        {{"x,y", "plain"}, Format::csvRow, "\"x,y\",plain"},
        {{"say \"hi\"", "b"}, Format::excelRow, "\"say \"\"hi\"\"\"\tb"},
        {{"a\tb", "c"}, Format::excelColumn, "\"a\tb\"\nc"},
        {{"l1\nl2", "\\|"}, Format::markdownRow, "| l1<br>l2 | \\\\\\| |"},
        {{}, Format::markdownRow, "|  |"},
        {{"a|b", "c"}, Format::markdownTable, "| 1 | 2 |\n| --- | --- |\n| a\\|b | c |"},
    };
    for (const Case& c : cases) EXPECT_EQ(joinCombinedPasteSegments(c.segments, c.format), c.expected);
}

TEST(ClipboardHistoryCombinedPaste, OrderFilesAndOffers)
{
    using namespace ClipboardHistoryCombinedPaste;
    using K = ClipboardHistoryKind;
    using Order = ClipboardHistoryCombinedPasteOrder;
    using Mode = ClipboardHistoryMixedCombinedPasteFileMode;
    const QList<ClipboardHistoryItem> xyz{derivedItem(K::text, QStringLiteral("x")),
                                          derivedItem(K::text, QStringLiteral("y")),
                                          derivedItem(K::text, QStringLiteral("z"))};
    EXPECT_EQ(combinedPasteText(xyz, 2, Order::forward, ClipboardHistoryCombinedPasteFormat::newline),
              QStringLiteral("y\nx"));
    EXPECT_EQ(combinedPasteText(xyz, 2, Order::reverse, ClipboardHistoryCombinedPasteFormat::newline),
              QStringLiteral("x\ny"));
    EXPECT_EQ(orderedCombinedPasteItems(xyz, 10, Order::reverse).size(), 3);
    EXPECT_TRUE(orderedCombinedPasteItems(xyz, 0, Order::reverse).isEmpty());
    EXPECT_EQ(combinedPasteText({}, 3, Order::reverse, ClipboardHistoryCombinedPasteFormat::newline), std::nullopt);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a b.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString gone = dir.filePath(QStringLiteral("gone.txt"));
    const auto mixed = derivedItem(K::mixed, QStringLiteral("hello"), {file});
    EXPECT_EQ(combinedPasteItemSegments(mixed, Mode::fileName), (QStringList{"a b.txt", "hello"}));
    EXPECT_EQ(combinedPasteItemSegments(mixed, Mode::filePath), (QStringList{file, "hello"}));
    EXPECT_EQ(combinedPasteItemSegments(mixed, Mode::fileResource), (QStringList{"a b.txt", "hello"}));
    const auto sameFile = derivedItem(K::file, std::nullopt, {file, gone});
    EXPECT_EQ(collectExistingFileURLs({mixed, sameFile}).size(), 1);
    EXPECT_EQ(combinedPasteTextSegments({mixed, sameFile}, Mode::fileName).size(), 3);
    const auto fallback = derivedItem(K::file, QStringLiteral("its text"), {gone});
    EXPECT_EQ(combinedPasteItemSegments(fallback, Mode::fileName), QStringList{QStringLiteral("its text")});

    EXPECT_FALSE(canOfferCombinedPaste({xyz[0]}, xyz[0]));
    EXPECT_TRUE(canOfferCombinedPaste({sameFile, xyz[0]}, xyz[0]));
    EXPECT_TRUE(canOfferCombinedPaste({xyz[0], xyz[1]}, xyz[0]));
    const auto fileOnly = derivedItem(K::file, std::nullopt, {file});
    const auto nothing = derivedItem(K::image, std::nullopt);
    EXPECT_FALSE(canOfferCombinedPaste({fileOnly, nothing}, fileOnly));
}
