#include "ClipboardStoreFixture.h"

#include "actions/ActionContext.h"
#include "clipboard/ClipboardPasteToolbarAction.h"
#include "foundation/Queues.h"
#include "platform/fake/FakeWorkspace.h"

#include <QFile>

#include <qcoro/qcorotask.h>

namespace {

using Action = ClipboardHistoryCombinedPasteAction;

Action toolbarSeed(const char* id)
{
    Action a;
    a.id = QString::fromLatin1(id);
    a.isUserConfigured = true;
    return a;
}

ClipboardHistoryItem toolbarText(const QString& text)
{
    ClipboardHistoryItem item;
    item.id = Uuid::make();
    item.kind = ClipboardHistoryKind::text;
    item.fullText = text;
    return item;
}

}  // namespace

struct PasteToolbarActionFixture : ClipboardStoreFixture {
    SerialQueue hintQueue{QStringLiteral("test.paste-preview")};
    std::optional<Action> stored;
    QList<ClipboardHistoryItem> history;
    int reads = 0;
    bool readOnMainThread = false;
    struct Performed {
        Action action;
        qint64 count;
        std::optional<RunningApplication> target;
        bool fallback;
    };
    QList<Performed> performed;

    ClipboardPasteToolbarAction::Services services()
    {
        ClipboardPasteToolbarAction::Services s;
        s.combinedPasteAction = [this](const QString& id, const std::optional<QString>&) {
            return stored && stored->id == id ? stored : std::nullopt;
        };
        s.pasteTargetApplication = [](const std::optional<QString>&) { return std::optional<RunningApplication>(); };
        s.performCombinedPaste = [this](const Action& a, qint64 count, const std::optional<RunningApplication>& t,
                                        bool fallback) {
            performed.append({a, count, t, fallback});
            return true;
        };
        s.candidateItems = [this](const Action&) {
            ++reads;
            readOnMainThread = readOnMainThread || MainQueue::isCurrent();
            return history;
        };
        s.frontmostFileMode = [] { return ClipboardHistoryMixedCombinedPasteFileMode::fileName; };
        s.hintQueue = &hintQueue;
        return s;
    }
    static ActionContext pasteable()
    {
        ActionContext context;
        context.selectedText = QStringLiteral("some words");
        context.canPaste = true;
        return context;
    }
};

TEST_F(PasteToolbarActionFixture, IdentityTitleIconAndDescription)
{
    Action named = toolbarSeed("A1");
    named.name = QStringLiteral("  Signature  ");
    const ClipboardPasteToolbarAction action(named, services());
    EXPECT_EQ(action.identifier(), QStringLiteral("com.Quivyx.clipboardHistory.pasteAction.A1"));
    EXPECT_EQ(action.title(), QStringLiteral("Signature"));
    named.name = QStringLiteral("   ");
    EXPECT_EQ(ClipboardPasteToolbarAction(named, services()).title(), QStringLiteral("All · 3 Items · ↑ · Join"));

    struct Row {
        ClipboardPasteActionSourceFilter source;
        const char* icon;
    };
    for (const Row& row : {Row{ClipboardPasteActionSourceFilter::favorites, "star.fill"},
                           Row{ClipboardPasteActionSourceFilter::tag, "tag.fill"},
                           Row{ClipboardPasteActionSourceFilter::files, "doc.on.clipboard"}}) {
        Action a = toolbarSeed("icon");
        a.sourceFilter = row.source;
        EXPECT_EQ(ClipboardPasteToolbarAction(a, services()).iconName(), QString::fromLatin1(row.icon));
    }

    Action combined = toolbarSeed("d");
    combined.format = ClipboardHistoryCombinedPasteFormat::newline;
    EXPECT_EQ(ClipboardPasteToolbarAction(combined, services()).actionDescription(),
              QStringLiteral("Combined Paste · All · 3 item(s) · Oldest First · New Lines"));
    combined.shortcut = ShortcutRecord(9, ShortcutRecord::commandFlag | ShortcutRecord::shiftFlag);
    const QString withShortcut = ClipboardPasteToolbarAction(combined, services()).actionDescription();
    EXPECT_TRUE(withShortcut.endsWith(QStringLiteral(" · ") + combined.shortcut->displayString()))
        << withShortcut.toStdString();
    Action single = toolbarSeed("s");
    single.kind = ClipboardPasteActionKind::singleItem;
    single.itemPosition = ClipboardPasteActionItemPosition::custom;
    single.customItemIndex = 12;
    EXPECT_EQ(ClipboardPasteToolbarAction(single, services()).actionDescription(),
              QStringLiteral("Single Item · All · 12th Item"));
}

TEST_F(PasteToolbarActionFixture, AvailabilityReadsThePreviewOffTheMainThread)
{
    stored = toolbarSeed("A");
    history = {toolbarText(QStringLiteral("C")), toolbarText(QStringLiteral("B")), toolbarText(QStringLiteral("A"))};
    ClipboardPasteToolbarAction action(*stored, services());
    EXPECT_EQ(action.toolbarHint(), std::nullopt);  // never read until the toolbar asks availability
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(QCoro::waitFor(action.isAvailable(pasteable())), (ActionAvailability{true, false}));
    EXPECT_EQ(action.toolbarHint(), QStringLiteral("ABC"));
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(readOnMainThread);

    // Unavailable where nothing can be pasted, for a selected file, a gone or disabled action.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QFile(path).open(QIODevice::WriteOnly);
    ActionContext withFile = pasteable();
    withFile.selectedText = path;
    ActionContext noPaste = pasteable();
    noPaste.canPaste = false;
    for (const ActionContext& context : {withFile, noPaste})
        EXPECT_FALSE(QCoro::waitFor(action.isAvailable(context)).isAvailable) << context.selectedText.toStdString();
    stored->isEnabled = false;
    EXPECT_FALSE(QCoro::waitFor(action.isAvailable(pasteable())).isAvailable);
    stored.reset();
    EXPECT_FALSE(QCoro::waitFor(action.isAvailable(pasteable())).isAvailable);
    QCoro::waitFor(action.perform(pasteable()));
    EXPECT_TRUE(performed.isEmpty());
}

TEST_F(PasteToolbarActionFixture, PerformUsesTheFreshAction)
{
    Action seed = toolbarSeed("P");
    ClipboardPasteToolbarAction action(seed, services());
    stored = seed;
    stored->fixedCount = 7;
    QCoro::waitFor(action.perform(pasteable()));
    ASSERT_EQ(performed.size(), 1);
    EXPECT_EQ(performed[0].action.fixedCount, 7);
    EXPECT_EQ(performed[0].count, 7);
    EXPECT_TRUE(performed[0].fallback);

    FakeWorkspace workspace;
    RunningApplication front;
    front.processIdentifier = 4;
    front.bundleIdentifier = QStringLiteral("org.front.App");
    workspace.setApplications({front});
    workspace.setFrontmost(4);
    EXPECT_EQ(ClipboardPasteToolbarAction::pasteTargetApplication(&workspace, QStringLiteral("org.gone.App"))
                  ->processIdentifier,
              4);
}

TEST_F(PasteToolbarActionFixture, PreviewOfTextsFilesAndNothing)
{
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.pdf"));
    QFile(report).open(QIODevice::WriteOnly);
    ClipboardHistoryItem file;
    file.id = Uuid::make();
    file.kind = ClipboardHistoryKind::file;
    file.localFilePaths = {report};
    ClipboardHistoryItem image = file;
    image.localFilePaths = {dir.filePath(QStringLiteral("photo.png"))};
    QFile(image.localFilePaths[0]).open(QIODevice::WriteOnly);

    Action action = toolbarSeed("h");
    action.format = ClipboardHistoryCombinedPasteFormat::comma;
    using Mode = ClipboardHistoryMixedCombinedPasteFileMode;
    EXPECT_EQ(
        ClipboardPasteToolbarAction::pastePreview(
            action, {toolbarText(QStringLiteral("two")), file, toolbarText(QStringLiteral("one"))}, Mode::fileName),
        QStringLiteral("one, report.pdf, two"));
    EXPECT_EQ(ClipboardPasteToolbarAction::pastePreview(action, {image, file}, Mode::fileName),
              QStringLiteral("report.pdf\nphoto.png"));
    EXPECT_EQ(ClipboardPasteToolbarAction::pastePreview(action, {}, Mode::fileName), std::nullopt);
    EXPECT_EQ(ClipboardPasteToolbarAction::pastePreview(action, {toolbarText(QStringLiteral("  "))}, Mode::fileName),
              std::nullopt);
}
