#include "ClipboardStoreFixture.h"

#include "access/ClipboardMonitorSuppression.h"
#include "clipboard/ClipboardHistoryQuickPaste.h"
#include "clipboard/ClipboardPasteActionCandidates.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "settings/PreferencesKeys.h"
#include "platform/fake/FakeHotKeyCenter.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

using namespace std::chrono_literals;

namespace {

constexpr quint64 qpControl = 0x40000;

// A pasteboard that refuses every write.
class RefusingPasteboard : public FakePasteboard {
public:
    bool writeItems(const QList<PasteboardItem>&) override { return false; }
    bool setData(const QByteArray&, const QString&) override { return false; }
};

RunningApplication qpApp(qint32 pid, const char* id)
{
    RunningApplication app;
    app.processIdentifier = pid;
    app.bundleIdentifier = QString::fromLatin1(id);
    app.activationPolicy = ActivationPolicy::regular;
    return app;
}

}  // namespace

struct QuickPasteFixture : ClipboardStoreFixture {
    VirtualScheduler clock;
    FakePasteboard fakePasteboard;
    Pasteboard* pasteboard = &fakePasteboard;
    FakeInputMonitor input;
    FakeWorkspace workspace;
    FakeKeyPoster keys;
    ClipboardMonitorSuppression suppression;
    bool focusedText = true;
    bool trusted = true;
    bool sandboxed = false;
    std::optional<ShortcutRecord> modifier = ShortcutRecord(59, qpControl, QList<quint16>{59});
    int beeps = 0;
    QStringList toasts;
    QList<Instant> menuPresses;  // times of the presses
    MenuCommandPressResult menuAnswer = MenuCommandPressResult::notPerformed;
    QList<ClipboardHistoryItem> candidates;
    const RunningApplication editor = qpApp(10, "org.gnome.TextEditor");
    const RunningApplication other = qpApp(20, "org.other.App");
    const RunningApplication own = qpApp(30, "cn.corvane.quivyx");
    std::unique_ptr<ClipboardHistoryQuickPaste> quick;

    QuickPasteFixture()
    {
        Scheduler::install(&clock);
        open();
        workspace.setApplications({editor, other, own});
        workspace.setFrontmost(editor.processIdentifier);
    }
    ~QuickPasteFixture() override
    {
        // Pastes still waiting on the clock finish before their owner goes.
        for (int i = 0; i < 60; ++i) {
            clock.advance(500ms);
            QCoreApplication::processEvents();
        }
        quick.reset();
        Scheduler::install(nullptr);
    }

    ClipboardHistoryQuickPaste& make()
    {
        ClipboardHistoryQuickPaste::Environment e;
        e.pasteboard = pasteboard;
        e.input = &input;
        e.workspace = &workspace;
        e.keyPoster = &keys;
        e.suppression = &suppression;
        e.ownBundleIdentifier = own.bundleIdentifier;
        e.quickPasteModifier = [this] { return modifier; };
        e.frontmostAppHasFocusedTextElement = [this] { return focusedText; };
        e.isAccessibilityTrusted = [this] { return trusted; };
        e.itemAtIndex = [this](qint64 index) { return store->itemAtIndex(index); };
        e.recordPaste = [this](const QString& id, bool notify) { store->recordPaste(id, false, notify); };
        e.candidateItems = [this](const ClipboardHistoryCombinedPasteAction&) { return candidates; };
        e.mixedFileMode = [this](const std::optional<QString>&) { return fileMode; };
        e.beep = [this] { ++beeps; };
        e.showToast = [this](const QString& text) { toasts << text; };
        e.pressPasteMenuItem = [this](qint32) -> QCoro::Task<MenuCommandPressResult> {
            menuPresses << clock.uptime();
            co_return menuAnswer;
        };
        e.sandboxed = sandboxed;
        quick = std::make_unique<ClipboardHistoryQuickPaste>(e);
        return *quick;
    }

    ClipboardHistoryMixedCombinedPasteFileMode fileMode = ClipboardHistoryMixedCombinedPasteFileMode::fileName;

    // Items "1" (oldest) … "n" (newest).
    void fill(int n)
    {
        for (int k = 1; k <= n; ++k) store->recordCapturedItem(textItem(QString::number(k), 1000 + k));
    }
    bool chord(quint16 keyCode, quint16 heldModifier = 59)
    {
        input.modifierDown(heldModifier);
        InputEvent event;
        event.type = InputEventType::keyDown;
        event.keyCode = keyCode;
        event.modifierFlags = qpControl | 0x1;  // a device bit, as the platform reports it
        const bool handled = quick->performQuickPaste(event);
        input.modifierUp(heldModifier);
        return handled;
    }
    std::optional<QString> clipboardText() { return fakePasteboard.stringForType(PasteboardType::string); }
    int pastedChords() const
    {
        int n = 0;
        for (const auto& p : keys.posted())
            if (p.chord == SystemChord::paste) ++n;
        return n;
    }
};

TEST_F(QuickPasteFixture, TheChordPastesTheItemAtItsDigit)
{
    fill(12);
    make();
    struct Row {
        quint16 key, held;
        bool handled;
        const char* pasted;  // null: the pasteboard is not written
    };
    const Row rows[] = {
        {20, 59, true, "10"},      // 3: the third newest
        {20, 62, false, nullptr},  // right Control: other held keys
        {29, 59, true, "3"},       // 0: the tenth newest
        {27, 59, false, nullptr},  // the key of "-" is no digit
        {24, 59, false, nullptr},  // nor "="
    };
    for (const Row& row : rows) {
        const int writesBefore = int(fakePasteboard.writes().size());
        EXPECT_EQ(chord(row.key, row.held), row.handled) << row.key;
        if (row.pasted)
            EXPECT_EQ(clipboardText(), QString::fromLatin1(row.pasted)) << row.key;
        else
            EXPECT_EQ(fakePasteboard.writes().size(), writesBefore) << row.key;
    }
    EXPECT_TRUE(suppression.isHistoryMonitorSuppressed());
    EXPECT_TRUE(suppression.isCopyMonitorSuppressed());
    EXPECT_EQ(store->itemAtIndex(2)->pasteCount, 1);  // not moved to the top

    // The paste: the application's Edit > Paste after the settle pause, no key chord.
    const Instant start = clock.uptime();
    menuAnswer = MenuCommandPressResult::pressed;
    clock.advance(1s);
    ASSERT_EQ(menuPresses.size(), 2);
    EXPECT_EQ(menuPresses[0] - start, 180ms);
    EXPECT_EQ(pastedChords(), 0);
}

TEST_F(QuickPasteFixture, TheChordIsNoQuickPasteWhereItCannotPaste)
{
    fill(2);
    make();
    focusedText = false;  // xterm, or a Qt application without accessibility
    EXPECT_FALSE(chord(20));
    focusedText = true;
    workspace.setFrontmost(own.processIdentifier);
    EXPECT_FALSE(chord(20));
    workspace.setFrontmost(editor.processIdentifier);
    modifier.reset();
    EXPECT_FALSE(chord(20));
    EXPECT_TRUE(fakePasteboard.writes().isEmpty());
    EXPECT_EQ(beeps, 0);

    modifier = ShortcutRecord(59, qpControl, QList<quint16>{59});
    EXPECT_TRUE(chord(23));  // 5 over two items: beep only
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(fakePasteboard.writes().isEmpty());

    trusted = false;
    EXPECT_TRUE(chord(18));
    EXPECT_EQ(clipboardText(), QStringLiteral("2"));
    EXPECT_EQ(toasts, QStringList{"Clipboard item copied. Enable Accessibility permission to paste automatically."});
    clock.advance(2s);
    EXPECT_TRUE(menuPresses.isEmpty());
}

TEST_F(QuickPasteFixture, AnApplicationTheDesktopBringsForwardOnTheChordGetsNothing)
{
    // Super+digit (the default chord here) may also be the desktop's launcher shortcut.
    fill(3);
    make();
    EXPECT_TRUE(chord(18));
    workspace.setFrontmost(other.processIdentifier);
    clock.advance(2s);
    EXPECT_TRUE(menuPresses.isEmpty());
    EXPECT_EQ(pastedChords(), 0);
    EXPECT_EQ(clipboardText(), QStringLiteral("3"));  // the item stays on the clipboard
}

TEST_F(QuickPasteFixture, AFailedWriteLeavesTheNextCopyToBeRecorded)
{
    fill(3);
    RefusingPasteboard refusing;
    pasteboard = &refusing;
    make();
    EXPECT_TRUE(chord(18));
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(suppression.isHistoryMonitorSuppressed());
    EXPECT_FALSE(suppression.isCopyMonitorSuppressed());

    ClipboardHistoryCombinedPasteAction action;
    candidates = {textItem(QStringLiteral("a"), 1)};
    EXPECT_TRUE(quick->performCombinedPaste(action, 3, std::nullopt, false));
    EXPECT_EQ(beeps, 2);
    EXPECT_FALSE(suppression.isHistoryMonitorSuppressed());
}

TEST_F(QuickPasteFixture, PastingWaitsForTheTargetThenTriesTheMenuThenTheChord)
{
    make();
    struct Row {
        const char* what;
        std::optional<RunningApplication> target;
        bool sandboxed;
        QList<double> delays;
        MenuCommandPressResult answer;
        QList<double> presses;  // after the start
        std::optional<double> chordAt;
        bool completed;
    };
    const Row rows[] = {
        {"menu pressed", editor, false, {0.0, 0.08, 0.18}, MenuCommandPressResult::pressed, {0.18}, {}, true},
        {"no menu",
         std::nullopt,
         false,
         {0.0, 0.08, 0.18},
         MenuCommandPressResult::notPerformed,
         {0.18, 0.26, 0.44},
         0.48,
         true},
        {"timed out press", editor, false, {0.0}, MenuCommandPressResult::pressTimedOut, {0.18}, {}, true},
        {"target in the background", other, false, {0.0}, MenuCommandPressResult::pressed, {}, {}, true},
        {"sandboxed", editor, true, {0.0}, MenuCommandPressResult::pressed, {}, 0.18, true},
        {"no delays", editor, false, {}, MenuCommandPressResult::notPerformed, {0.18}, 0.22, true},
    };
    for (const Row& row : rows) {
        sandboxed = row.sandboxed;
        menuAnswer = row.answer;
        make();
        menuPresses.clear();
        keys.clear();
        std::optional<Instant> chordTime;
        keys.setOnPost([&](const FakeKeyPoster::Posted&) { chordTime = clock.uptime(); });
        bool completed = false;
        const Instant start = clock.uptime();
        ClipboardHistoryPasteTiming timing;
        timing.menuPasteRetryDelays = row.delays;
        quick->pasteIntoTarget(
            row.target, std::nullopt, [&] { completed = true; }, timing);
        clock.advance(2s);
        QList<double> presses;
        for (Instant t : menuPresses) presses << std::round(toSeconds(t - start) * 100) / 100;
        EXPECT_EQ(presses, row.presses) << row.what;
        if (row.chordAt)
            EXPECT_EQ(chordTime.value_or(start) - start, fromSeconds(*row.chordAt)) << row.what;
        else
            EXPECT_EQ(chordTime, std::nullopt) << row.what;
        EXPECT_EQ(completed, row.completed) << row.what;
    }
}

TEST_F(QuickPasteFixture, NothingIsPostedToATerminalNorAWindowThatCannotBeIdentified)
{
    const QStringList refusal{"The content is on the clipboard. Terminals are never pasted into automatically."};
    for (const FocusedWindowKind kind : {FocusedWindowKind::terminal, FocusedWindowKind::unknown}) {
        for (const bool sandboxed_ : {false, true}) {
            SCOPED_TRACE(QStringLiteral("kind %1 sandboxed %2").arg(int(kind)).arg(sandboxed_).toStdString());
            sandboxed = sandboxed_;
            make();
            menuPresses.clear();
            toasts.clear();
            keys.setFocusedWindowKind(kind);
            quick->pasteIntoTarget(std::nullopt, std::nullopt, {});
            clock.advance(2s);
            EXPECT_TRUE(menuPresses.isEmpty());
            EXPECT_TRUE(keys.posted().isEmpty());
            EXPECT_EQ(toasts, refusal);
        }
    }

    // The focus moved to one after the check: the menu press itself is refused, and no chord follows.
    sandboxed = false;
    make();
    toasts.clear();
    keys.setFocusedWindowKind(FocusedWindowKind::notTerminal);
    menuAnswer = MenuCommandPressResult::refused;
    quick->pasteIntoTarget(editor, std::nullopt, {});
    clock.advance(2s);
    EXPECT_EQ(menuPresses.size(), 1);
    EXPECT_TRUE(keys.posted().isEmpty());
    EXPECT_EQ(toasts, refusal);
}

TEST_F(QuickPasteFixture, TheChordMatchesTheModifiersHeldAtItsPress)
{
    fill(3);
    make();
    // Released before the event was handled, but held at the press.
    InputEvent event;
    event.type = InputEventType::keyDown;
    event.keyCode = 18;
    event.modifierFlags = qpControl;
    event.modifierKeysDown = QList<quint16>{59};
    EXPECT_TRUE(quick->performQuickPaste(event));
    EXPECT_EQ(clipboardText(), QStringLiteral("3"));
    // Held now, but the right-hand key at the press.
    input.modifierDown(59);
    event.keyCode = 19;
    event.modifierKeysDown = QList<quint16>{62};
    EXPECT_FALSE(quick->performQuickPaste(event));
    input.modifierUp(59);
    EXPECT_EQ(clipboardText(), QStringLiteral("3"));
}

TEST_F(QuickPasteFixture, TakenChordsAreGrabbedAndFollowTheModifier)
{
    FakeHotKeyCenter hotKeys;
    hotKeys.reserveByOtherClient(29, qpControl);  // 0 belongs to another client
    ClipboardHistoryQuickPaste::Environment e;
    e.hotKeys = &hotKeys;
    e.quickPasteModifier = [this] { return modifier; };
    ClipboardHistoryQuickPaste taker(e);
    auto grabbed = [&] {
        QList<QPair<quint16, quint64>> keys;
        for (const auto& entry : hotKeys.registrations()) keys << qMakePair(entry.keyCode, entry.modifierFlags);
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    auto digits = [](quint64 flags, QList<quint16> codes) {
        QList<QPair<quint16, quint64>> keys;
        for (quint16 code : codes) keys << qMakePair(code, flags);
        return keys;
    };
    EXPECT_TRUE(grabbed().isEmpty());
    taker.setChordsTaken(true);
    EXPECT_EQ(grabbed(), digits(qpControl, {18, 19, 20, 21, 22, 23, 25, 26, 28}));
    EXPECT_EQ(hotKeys.press(18, qpControl), 1);

    // Another modifier (left Alt) moves the grabs; none while no modifier is set.
    modifier = ShortcutRecord(58, 0x80000, QList<quint16>{58});
    NotificationCenter::defaultCenter().post(SettingsNotification::triggerSettingsDidChange);
    EXPECT_EQ(grabbed(), digits(0x80000, {18, 19, 20, 21, 22, 23, 25, 26, 28, 29}));
    modifier.reset();
    NotificationCenter::defaultCenter().post(SettingsNotification::triggerSettingsDidChange);
    EXPECT_TRUE(grabbed().isEmpty());
    modifier = ShortcutRecord(59, qpControl, QList<quint16>{59});
    NotificationCenter::defaultCenter().post(SettingsNotification::triggerSettingsDidChange);
    EXPECT_EQ(grabbed().size(), 9);

    taker.setChordsTaken(false);
    EXPECT_TRUE(grabbed().isEmpty());
    NotificationCenter::defaultCenter().post(SettingsNotification::triggerSettingsDidChange);
    EXPECT_TRUE(grabbed().isEmpty());
}

TEST_F(QuickPasteFixture, CombinedPasteJoinsOrdersAndLimits)
{
    make();
    // Candidates come newest first.
    candidates = {textItem(QStringLiteral("C"), 3), textItem(QStringLiteral("B"), 2), textItem(QStringLiteral("A"), 1)};
    ClipboardHistoryCombinedPasteAction action;
    action.format = ClipboardHistoryCombinedPasteFormat::newline;
    struct Row {
        ClipboardHistoryCombinedPasteOrder order;
        ClipboardPasteActionKind kind;
        qint64 count;
        const char* text;
    };
    const Row rows[] = {
        {ClipboardHistoryCombinedPasteOrder::forward, ClipboardPasteActionKind::combined, 3, "A\nB\nC"},
        {ClipboardHistoryCombinedPasteOrder::reverse, ClipboardPasteActionKind::combined, 3, "C\nB\nA"},
        {ClipboardHistoryCombinedPasteOrder::forward, ClipboardPasteActionKind::combined, 2, "B\nC"},
        {ClipboardHistoryCombinedPasteOrder::forward, ClipboardPasteActionKind::combined, 0, "C"},
        {ClipboardHistoryCombinedPasteOrder::forward, ClipboardPasteActionKind::singleItem, 3, "C"},
    };
    for (const Row& row : rows) {
        action.order = row.order;
        action.kind = row.kind;
        EXPECT_TRUE(quick->performCombinedPaste(action, row.count, std::nullopt, false));
        EXPECT_EQ(clipboardText(), QString::fromLatin1(row.text));
    }

    // Text with the target in front but no text field: nothing is written.
    focusedText = false;
    const auto writes = fakePasteboard.writes().size();
    EXPECT_FALSE(quick->performCombinedPaste(action, 3, editor, false));
    EXPECT_EQ(fakePasteboard.writes().size(), writes);
    // With the target in the background it is written and the target brought forward.
    EXPECT_TRUE(quick->performCombinedPaste(action, 3, other, false));
    EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, other.processIdentifier);
    // This application as target: nothing at all.
    EXPECT_FALSE(quick->performCombinedPaste(action, 3, own, false));

    candidates.clear();
    EXPECT_TRUE(quick->performCombinedPaste(action, 3, std::nullopt, false));
    EXPECT_EQ(beeps, 1);
}

TEST_F(QuickPasteFixture, CombinedPasteOfFilesAndMixedContent)
{
    make();
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report.pdf"));
    QFile(report).open(QIODevice::WriteOnly);
    ClipboardHistoryItem file = textItem(QStringLiteral("f"), 2);
    file.kind = ClipboardHistoryKind::file;
    file.fullText.reset();
    file.preview = QString();
    file.payloads.clear();
    file.localFilePaths = {report};
    ClipboardHistoryItem gone = file;
    gone.localFilePaths = {dir.filePath(QStringLiteral("gone.txt"))};

    ClipboardHistoryCombinedPasteAction action;
    action.format = ClipboardHistoryCombinedPasteFormat::comma;
    candidates = {file, gone};
    trusted = false;
    EXPECT_TRUE(quick->performCombinedPaste(action, 3, std::nullopt, false));
    EXPECT_EQ(fakePasteboard.stringForType(PasteboardType::fileURL), QUrl::fromLocalFile(report).toString());
    EXPECT_EQ(
        toasts.last(),
        QStringLiteral("Combined clipboard files copied. Enable Accessibility permission to paste automatically."));

    candidates = {file, textItem(QStringLiteral("note"), 1)};
    EXPECT_TRUE(quick->performCombinedPaste(action, 3, std::nullopt, false));
    EXPECT_EQ(clipboardText(), QStringLiteral("note, report.pdf"));
    fileMode = ClipboardHistoryMixedCombinedPasteFileMode::filePath;
    EXPECT_TRUE(quick->performCombinedPaste(action, 3, editor, false));
    EXPECT_EQ(clipboardText(), QStringLiteral("note, ") + report);
    fileMode = ClipboardHistoryMixedCombinedPasteFileMode::fileResource;
    EXPECT_TRUE(quick->performCombinedPaste(action, 3, editor, false));
    EXPECT_EQ(clipboardText(), QStringLiteral("note, report.pdf"));
}

TEST_F(QuickPasteFixture, CombinedPasteRecordsAndGoesToTheSourceApplication)
{
    fill(3);
    make();
    candidates = all();
    for (auto& item : candidates) item.sourceAppBundleID = other.bundleIdentifier;
    const int before = int(posted.size());
    ClipboardHistoryCombinedPasteAction action;
    EXPECT_TRUE(quick->performCombinedPaste(action, 2, std::nullopt, true));
    EXPECT_EQ(posted.size(), before + 1);  // one notice for the whole paste
    EXPECT_EQ(store->itemAtIndex(0)->pasteCount, 1);
    EXPECT_EQ(store->itemAtIndex(2)->pasteCount, 0);
    EXPECT_EQ(workspace.activated(), QList<qint32>{other.processIdentifier});
    menuAnswer = MenuCommandPressResult::pressed;
    clock.advance(1s);
    EXPECT_EQ(menuPresses.size(), 1);
}

TEST_F(QuickPasteFixture, CandidateItemsByRangeAndPosition)
{
    fill(7);
    using Position = ClipboardPasteActionItemPosition;
    ClipboardHistoryCombinedPasteAction single;
    single.kind = ClipboardPasteActionKind::singleItem;
    struct Row {
        Position position;
        std::optional<qint64> custom;
        const char* expected;
    };
    const Row rows[] = {{Position::first, {}, "7"},
                        {Position::fifth, {}, "3"},
                        {Position::last, {}, "1"},
                        {Position::custom, 6, "2"},
                        {Position::custom, 8, nullptr}};
    for (const Row& row : rows) {
        single.itemPosition = row.position;
        single.customItemIndex = row.custom;
        const auto items = ClipboardPasteActionCandidates::candidateItems(single, *store);
        EXPECT_EQ(items.isEmpty() ? QString() : items.first().preview,
                  row.expected ? QString::fromLatin1(row.expected) : QString());
    }
    ClipboardHistoryCombinedPasteAction combined;
    combined.fixedCount = 4;
    EXPECT_EQ(ClipboardPasteActionCandidates::candidateItems(combined, *store).size(), 4);
    combined.sourceFilter = ClipboardPasteActionSourceFilter::tag;
    EXPECT_TRUE(ClipboardPasteActionCandidates::candidateItems(combined, *store).isEmpty());
    store->clearHistory(true);
    single.itemPosition = Position::last;
    EXPECT_TRUE(ClipboardPasteActionCandidates::candidateItems(single, *store).isEmpty());
    fill(3);
    single.itemPosition = Position::fifth;
    EXPECT_TRUE(ClipboardPasteActionCandidates::candidateItems(single, *store).isEmpty());
}
