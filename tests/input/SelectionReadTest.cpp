#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include "InputTestSupport.h"
#include "access/ClipboardMonitorSuppression.h"
#include "input/FallbackActor.h"
#include "input/TextFetcher.h"
#include "platform/fake/FakePasteboard.h"

namespace {

// Runs a task to its end: queued resumptions are delivered, and the virtual clock moves only to
// the next sleep the task is waiting for.
template <class T>
T drive(QCoro::Task<T> task, VirtualScheduler& clock)
{
    bool done = false;
    std::optional<T> value;
    auto run = [&]() -> QCoro::Task<void> {
        value = co_await std::move(task);
        done = true;
    };
    QCoro::Task<void> runner = run();
    QElapsedTimer wall;
    wall.start();
    while (!done && wall.elapsed() < 20000) {
        QCoreApplication::processEvents();
        if (done) break;
        if (clock.pendingCount() > 0)
            clock.advance(std::max(clock.nextDueIn(), Duration::zero()));
        else
            QThread::msleep(1);  // work on the actor's queue is under way
    }
    EXPECT_TRUE(done);
    return value.value_or(T{});
}

class ScriptedSelectionAX : public ScriptedAXManager {
public:
    std::optional<SelectedText> selection;
    QCoro::Task<SelectedText> selectedText(QPointF, bool) override
    {
        if (!selection) throw NoValueError();
        co_return *selection;
    }
};

PasteboardItem item(const QList<QPair<QString, QByteArray>>& entries)
{
    PasteboardItem i;
    for (const auto& [type, data] : entries) i.setData(type, data);
    return i;
}

AXEditCommandAvailability availability(AXCommandAvailability copy,
                                       AXCommandAvailability others = AXCommandAvailability::enabled)
{
    return {copy, others, others};
}

const SelectionGestureType copiedDrag = SelectionGestureType::drag({10, 10}, {200, 40});

// The fake desktop with a copy fallback over it; the frontmost application copies `copied` when
// it receives Ctrl+C.
struct FallbackHarness {
    FallbackHarness()
    {
        keys().setOnPost([this](const FakeKeyPoster::Posted& posted) {
            if (posted.chord == SystemChord::copy && copied) pb().setExternalItems(*copied);
        });
        FallbackActor::Dependencies d;
        d.ax = &h.ax;
        d.editCommandAvailability = [this](qint32) -> QCoro::Task<AXEditCommandAvailability> { co_return commands; };
        d.pressCopyMenuItem = [this](qint32) -> QCoro::Task<MenuCommandPressResult> {
            if (copied) pb().setExternalItems(*copied);
            co_return MenuCommandPressResult::pressed;
        };
        actor = std::make_unique<FallbackActor>(d);
    }
    FakePasteboard& pb() { return h.platform.pasteboard(); }
    FakeKeyPoster& keys() { return h.platform.keyPoster(); }
    std::optional<TextContent> read(bool useCommandC = true, quint32 pressTime = 0)
    {
        return drive(actor->readSelectionByCopy(copiedDrag, useCommandC, pressTime), h.clock());
    }
    int copyChords()
    {
        int n = 0;
        for (const auto& p : h.platform.keyPoster().posted()) n += p.chord == SystemChord::copy;
        return n;
    }

    MonitorHarness h;
    std::optional<QList<PasteboardItem>> copied;
    AXEditCommandAvailability commands = availability(AXCommandAvailability::enabled);
    std::unique_ptr<FallbackActor> actor;
};

}  // namespace

TEST(SelectionRead, FetchCurrentSelection)
{
    using K = FetchResult::Kind;
    const struct {
        const char* name;
        bool frontmost;
        bool trusted;
        std::optional<AXManager::SelectedText> selection;
        QString frontmostID;
        AXCommandAvailability copy;
        K expected;
    } cases[] = {
        {"no frontmost application", false, true, std::nullopt, "org.example.Editor", AXCommandAvailability::enabled,
         K::noSelection},
        {"no permission, even with text selected", true, false, AXManager::SelectedText{"word", true, true},
         "org.example.Editor", AXCommandAvailability::enabled, K::noSelection},
        {"selected text", true, true, AXManager::SelectedText{"  two words\n", true, false}, "org.example.Editor",
         AXCommandAvailability::enabled, K::text},
        {"blanks in an editable field that can paste", true, true, AXManager::SelectedText{" \n", true, true},
         "org.example.Editor", AXCommandAvailability::enabled, K::text},
        {"blanks where paste is off: the Edit menu", true, true, AXManager::SelectedText{" ", true, false},
         "org.example.Editor", AXCommandAvailability::enabled, K::menuBarActionAvailable},
        {"nothing read in the file manager", true, true, std::nullopt, "com.apple.finder",
         AXCommandAvailability::enabled, K::fileSelection},
        {"nothing read, Copy disabled", true, true, std::nullopt, "org.example.Editor", AXCommandAvailability::disabled,
         K::commandCFallbackAvailable},
        {"nothing read, Copy unknown", true, true, std::nullopt, "org.example.Editor", AXCommandAvailability::unknown,
         K::commandCFallbackAvailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorHarness h;
        ScriptedSelectionAX ax;
        ax.selection = c.selection;
        h.platform.workspace().setApplications({FakeWorkspace::makeApplication(100, c.frontmostID)});
        h.platform.workspace().setFrontmost(c.frontmost ? std::optional<qint32>(100) : std::nullopt, false);
        TextFetcher::Dependencies d;
        d.ax = &ax;
        d.isTrusted = [&] { return c.trusted; };
        d.editCommandAvailability = [&](qint32) -> QCoro::Task<AXEditCommandAvailability> {
            co_return availability(c.copy);
        };
        TextFetcher fetcher(d);
        const auto [result, bundleID] = drive(fetcher.fetchCurrentSelection(copiedDrag), h.clock());
        EXPECT_EQ(result.kind, c.expected);
        EXPECT_EQ(bundleID, c.frontmost ? std::optional<QString>(c.frontmostID) : std::nullopt);
        if (c.expected == K::text) {
            const TextContent& t = *result.content;
            EXPECT_EQ(t.text, c.selection->text.trimmed().isEmpty() ? QString() : c.selection->text);
            EXPECT_EQ(t.canPaste, c.selection->canPaste);
            EXPECT_EQ(t.canCut, !c.selection->text.trimmed().isEmpty() && c.selection->canCut);
            EXPECT_EQ(t.screenPosition, QPointF(200, 40));
            EXPECT_EQ(t.frame, QRectF(200, 40, 1, 1));
            EXPECT_EQ(t.source, SelectionSource::accessibilityAPI);
        }
    }

    // The sandboxed edition reads nothing through the accessibility interface.
    MonitorHarness h;
    qputenv("APP_SANDBOX_CONTAINER_ID", "test");
    TextFetcher::Dependencies d;
    d.isTrusted = [] { return true; };
    const auto [result, bundleID] = drive(TextFetcher(d).fetchCurrentSelection(copiedDrag), h.clock());
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    EXPECT_EQ(result.kind, K::commandCFallbackAvailable);
}

// The copy fallback reads what the application copies and puts the user's pasteboard back whole,
// with neither clipboard monitor seeing any of it.
TEST(SelectionRead, CopyFallbackRestoresThePasteboard)
{
    const QList<PasteboardItem> user{
        item({{PasteboardType::string, "the user's"}, {PasteboardType::html, "<b>the user's</b>"}}),
        item({{"com.example.private", "p"}})};
    FallbackHarness f;
    f.pb().setExternalItems(user);
    f.copied = QList{item({{PasteboardType::string, "selected words"}})};
    const std::optional<TextContent> content = f.read();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->text, "selected words");
    EXPECT_EQ(content->textRole, SelectionTextRole::automatic);
    EXPECT_EQ(content->source, SelectionSource::menuBarAction);
    EXPECT_EQ(content->bundleID, MonitorHarness::editorID);
    EXPECT_EQ(content->screenPosition, QPointF(200, 40));
    EXPECT_TRUE(content->canCut);
    EXPECT_TRUE(content->canPaste);
    EXPECT_LE(f.pb().lastReadTimeout(), toSeconds(FallbackActor::copyBudget));
    EXPECT_EQ(f.copyChords(), 1);
    EXPECT_EQ(f.pb().items(), user);
    EXPECT_FALSE(ClipboardMonitorSuppression::shared().isScopedSuppressed());
    EXPECT_EQ(ClipboardMonitorSuppression::shared().lastChangeCount(), f.pb().changeCount());
}

TEST(SelectionRead, CopyFallbackOutcomes)
{
    const QList<PasteboardItem> user{item({{PasteboardType::string, "the user's"}})};
    const QList<PasteboardItem> file{item({{PasteboardType::fileURL, "file:///tmp/report.pdf"}})};
    const struct {
        const char* name;
        QList<PasteboardItem> before;
        std::optional<QList<PasteboardItem>> copied;
        bool useCommandC;
        AXCommandAvailability copyItem;
        bool expectContent;
        int expectedChords;
    } cases[] = {
        {"nothing copied within 0.5 s", user, std::nullopt, true, AXCommandAvailability::enabled, false, 1},
        {"only blanks copied", user, QList{item({{PasteboardType::string, "  \n"}})}, true,
         AXCommandAvailability::enabled, false, 1},
        {"an empty pasteboard stays empty",
         {},
         QList{item({{PasteboardType::string, "x"}})},
         true,
         AXCommandAvailability::enabled,
         true,
         1},
        {"the Edit menu's Copy item", user, QList{item({{PasteboardType::string, "x"}})}, false,
         AXCommandAvailability::enabled, true, 0},
        {"the Edit menu with Copy disabled touches nothing", user, QList{item({{PasteboardType::string, "x"}})}, false,
         AXCommandAvailability::disabled, false, 0},
        {"files copied", user, file, true, AXCommandAvailability::enabled, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FallbackHarness f;
        f.pb().setExternalItems(c.before);
        f.copied = c.copied;
        f.commands = availability(c.copyItem);
        const int writesBefore = f.pb().writes().size();
        const std::optional<TextContent> content = f.read(c.useCommandC);
        EXPECT_EQ(content.has_value(), c.expectContent);
        EXPECT_EQ(f.copyChords(), c.expectedChords);
        EXPECT_EQ(f.pb().items(), c.before);
        if (c.copyItem != AXCommandAvailability::enabled) EXPECT_EQ(f.pb().writes().size(), writesBefore);
        if (content && c.copied == file) {
            EXPECT_EQ(content->textRole, SelectionTextRole::fileReference);
            EXPECT_EQ(content->selectedFileURLs, QList{QUrl("file:///tmp/report.pdf")});
        }
    }
}

// A pasteboard whose owner does not answer cannot be restored: nothing is copied over it.
TEST(SelectionRead, UnreadablePasteboardIsLeftAlone)
{
    FallbackHarness f;
    f.pb().setExternalString("the user's");
    f.pb().setOwnerFrozen(true);
    f.copied = QList{item({{PasteboardType::string, "selected"}})};
    const int writesBefore = f.pb().writes().size();
    EXPECT_EQ(f.read(), std::nullopt);
    EXPECT_EQ(f.copyChords(), 0);
    EXPECT_EQ(f.pb().writes().size(), writesBefore);
    f.pb().setOwnerFrozen(false);
    EXPECT_EQ(f.pb().stringForType(PasteboardType::string), "the user's");
}

// In a terminal no Ctrl+C is posted and CLIPBOARD is never touched; the selection is PRIMARY,
// when it was taken at or after the press.
TEST(SelectionRead, TerminalSelectionIsPrimary)
{
    const quint32 press = 5000;
    const struct {
        const char* name;
        quint32 primaryTakenAt;
        quint32 pressTime;
        std::optional<QString> expected;
    } cases[] = {
        {"taken at the release", press + 120, press, QString("ls -la")},
        {"taken at the press", press, press, QString("ls -la")},
        {"older than the press", press - 1, press, std::nullopt},
        {"press time unknown", press + 120, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FallbackHarness f;
        f.keys().setFocusedWindowTerminal(true);
        f.pb().setExternalString("the user's");
        f.pb().setPrimarySelection(QString("ls -la"), c.primaryTakenAt);
        const int writesBefore = f.pb().writes().size();
        const std::optional<TextContent> content = f.read(true, c.pressTime);
        EXPECT_EQ(content ? std::optional<QString>(content->text) : std::nullopt, c.expected);
        if (content) {
            EXPECT_FALSE(content->canCut);
            EXPECT_FALSE(content->canPaste);
        }
        EXPECT_TRUE(f.keys().posted().isEmpty());
        EXPECT_EQ(f.pb().writes().size(), writesBefore);
    }
}

TEST(SelectionRead, CutAndPasteOfTheCopiedSelection)
{
    const struct {
        TargetAssessment target;
        AXCommandAvailability cut, paste;
        bool canCut, canPaste;
    } cases[] = {
        {TargetAssessment::editable, AXCommandAvailability::enabled, AXCommandAvailability::disabled, true, false},
        {TargetAssessment::indeterminate, AXCommandAvailability::enabled, AXCommandAvailability::enabled, false, false},
        {TargetAssessment::readOnly, AXCommandAvailability::enabled, AXCommandAvailability::enabled, false, false},
    };
    for (const auto& c : cases) {
        FallbackHarness f;
        f.h.ax.assessment = c.target;
        f.commands = {AXCommandAvailability::enabled, c.cut, c.paste};
        f.copied = QList{item({{PasteboardType::string, "x"}})};
        const std::optional<TextContent> content = f.read();
        ASSERT_TRUE(content);
        EXPECT_EQ(content->canCut, c.canCut);
        EXPECT_EQ(content->canPaste, c.canPaste);
    }
    FallbackHarness f;
    qputenv("APP_SANDBOX_CONTAINER_ID", "test");
    f.h.ax.assessment = TargetAssessment::readOnly;
    f.copied = QList{item({{PasteboardType::string, "x"}})};
    const std::optional<TextContent> content = f.read();
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->canCut && content->canPaste);
}

// A second fallback while one runs gets nothing at once; the first completes and restores once.
TEST(SelectionRead, OneCopyFallbackAtATime)
{
    FallbackHarness f;
    f.pb().setExternalString("the user's");
    f.copied = QList{item({{PasteboardType::string, "selected"}})};
    std::optional<TextContent> second = TextContent{};
    bool secondDone = false;
    QCoro::Task<std::optional<TextContent>> first = f.actor->readSelectionByCopy(copiedDrag, true);
    auto runSecond = [&]() -> QCoro::Task<void> {
        second = co_await f.actor->readSelectionByCopy(copiedDrag, true);
        secondDone = true;
    };
    QCoro::Task<void> secondTask = runSecond();
    EXPECT_TRUE(secondDone);
    EXPECT_EQ(second, std::nullopt);
    const std::optional<TextContent> content = drive(std::move(first), f.h.clock());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->text, "selected");
    EXPECT_EQ(f.copyChords(), 1);
    EXPECT_EQ(f.pb().stringForType(PasteboardType::string), "the user's");
}
