#include "AccessFixture.h"

#include "access/AXManager.h"
#include "access/AccessibilityManager.h"
#include "access/ClipboardMonitorSuppression.h"
#include "access/InjectedShortcutEventLedger.h"
#include "access/PasteboardWriter.h"
#include "access/ToastPresenter.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Queues.h"

#include <QSet>
#include <QThread>

#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;

namespace {

using Menu = FakeAccessibility::Menu;
using Item = FakeAccessibility::MenuItem;
using A = AXCommandAvailability;

constexpr qint32 kEditor = 300;
constexpr qint32 kOther = 301;

Item item(const QString& title, const QString& id = {}, const QString& ch = {}, std::optional<qint64> mods = {},
          bool enabled = true)
{
    Item i;
    i.title = title;
    i.identifier = id;
    i.commandCharacter = ch;
    i.modifiers = mods;
    i.enabled = enabled;
    return i;
}

RunningApplication app(qint32 pid, const QString& bundle, ActivationPolicy policy = ActivationPolicy::regular,
                       bool active = false)
{
    RunningApplication a;
    a.processIdentifier = pid;
    a.bundleIdentifier = bundle;
    a.activationPolicy = policy;
    a.isActive = active;
    return a;
}

class EditMenuProbeTest : public AccessTest {
protected:
    EditMenuProbeTest() { AXMenuCommandProbe::shared().clearCache(); }
    AXEditCommandAvailability probe(qint32 pid = kEditor) { return awaitTask(AXManager::editCommandAvailability(pid)); }
    MenuCommandPressResult pressPreflighted(SystemMenuItem command, qint32 pid = kEditor)
    {
        return awaitTask(AXManager::performPreflightedEditMenuCommand(command, pid));
    }
};

TEST_F(EditMenuProbeTest, MatchesByIdentifierCharacterAndTitle)
{
    Item withSubmenu = item("Copy");
    withSubmenu.submenu = {item("Copy as HTML")};
    ax().setMenuBar(kEditor, {Menu{"File", {}, {item("Open")}},
                              Menu{"編集",
                                   {},
                                   {withSubmenu, item("Whatever", "copy:", "k"), item("Schneiden", {}, "X", 0),
                                    item("Einfügen", {}, "V", 2), item("Einfügen", {}, {}, {}, false)}}});
    // Copy by identifier after skipping the submenu item; Cut by its upper-case character with
    // Command alone; Paste: a character with other modifiers does not match, the later title does.
    EXPECT_EQ(probe(), (AXEditCommandAvailability{A::enabled, A::enabled, A::disabled}));
}

TEST_F(EditMenuProbeTest, MissingMenuAndFailures)
{
    ax().setMenuBar(kEditor, {Menu{"File", {}, {item("Open")}}});
    EXPECT_EQ(probe(), (AXEditCommandAvailability{A::disabled, A::disabled, A::disabled}));

    AXElementRef bar = ax().setMenuBar(kOther, {Menu{"File", {}, {}}});
    ax().setAttributeError(
        *ax().copyAttributeValue(bar, "AXChildren").value.get<AXValueList>()->front().get<AXElementRef>(), "AXTitle",
        AXErrorCode::cannotComplete);
    EXPECT_EQ(probe(kOther), (AXEditCommandAvailability{A::unknown, A::unknown, A::unknown}));

    // A Paste item whose enabled state does not answer: paste unknown, the others as they are.
    ax().setMenuBar(kEditor, {Menu{"Edit", "Edit", {item("Copy"), item("Cut", {}, {}, {}, false), item("Paste")}}});
    ax().setAttributeError(ax().menuItem(kEditor, "Edit", "Paste"), "AXEnabled", AXErrorCode::cannotComplete);
    EXPECT_EQ(probe(), (AXEditCommandAvailability{A::enabled, A::disabled, A::unknown}));
    // No application at all.
    EXPECT_EQ(probe(999), (AXEditCommandAvailability{A::unknown, A::unknown, A::unknown}));
}

TEST_F(EditMenuProbeTest, PreflightedPressLivesTwoSeconds)
{
    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {item("Copy"), item("Cut", {}, {}, {}, false)}}});
    probe();
    clock.scheduler.advance(2s);
    EXPECT_EQ(pressPreflighted(SystemMenuItem::copy), MenuCommandPressResult::pressed);
    EXPECT_EQ(ax().actionsPerformed().size(), 1);
    EXPECT_FLOAT_EQ(ax().messagingTimeout(ax().actionsPerformed()[0].element), 0.75f);
    // A disabled command is never pressed.
    EXPECT_EQ(pressPreflighted(SystemMenuItem::cut), MenuCommandPressResult::notPerformed);
    EXPECT_EQ(ax().actionsPerformed().size(), 1);
    clock.scheduler.advance(10ms);
    EXPECT_EQ(pressPreflighted(SystemMenuItem::copy), MenuCommandPressResult::notPerformed);
    probe();
    ax().setActionResult(ax().menuItem(kEditor, "Edit", "Copy"), "AXPress", AXErrorCode::cannotComplete);
    EXPECT_EQ(pressPreflighted(SystemMenuItem::copy), MenuCommandPressResult::pressTimedOut);

    // Sandboxed: answered at once, the probe is not touched.
    ax().clearRecords();
    qputenv("APP_SANDBOX_CONTAINER_ID", "x");
    auto availability = AXManager::editCommandAvailability(kEditor);
    auto press = AXManager::performEditMenuCommand(SystemMenuItem::copy, kEditor);
    auto preflighted = AXManager::performPreflightedEditMenuCommand(SystemMenuItem::copy, kEditor);
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    EXPECT_TRUE(availability.isReady() && press.isReady() && preflighted.isReady());
    EXPECT_EQ(awaitTask(std::move(availability)), AXEditCommandAvailability{});
    EXPECT_EQ(awaitTask(std::move(press)), MenuCommandPressResult::notPerformed);
    EXPECT_EQ(awaitTask(std::move(preflighted)), MenuCommandPressResult::notPerformed);
    EXPECT_EQ(ax().callCount(), 0);
}

class RecordingToasts : public ToastPresenter {
public:
    void showToast(ToastKind kind, const std::optional<QString>& title, const QString& message, double duration,
                   NotificationPosition) override
    {
        shown << message;
        EXPECT_EQ(kind, ToastKind::info);
        EXPECT_FALSE(title);
        EXPECT_EQ(duration, 2.0);
    }
    QStringList shown;
};

class PasteBackTest : public EditMenuProbeTest {
protected:
    PasteBackTest()
    {
        ToastPresenter::install(&toasts);
        ClipboardMonitorSuppression::install(&suppression);
        workspace().setApplications({app(kOther, "org.example.other"), app(kEditor, "org.gnome.TextEditor")});
        workspace().setFrontmost(kEditor, false);
        setTrusted(true);
    }
    ~PasteBackTest() override
    {
        ToastPresenter::install(nullptr);
        ClipboardMonitorSuppression::install(nullptr);
        setTrusted(true);
    }
    void setTrusted(bool trusted)
    {
        ax().setTrusted(trusted);
        AccessibilityManager::shared().refreshTrust();
        clock.scheduler.runDue();
    }
    RecordingToasts toasts;
    ClipboardMonitorSuppression suppression;
};

TEST_F(PasteBackTest, PastePressesEditPasteAfterTheDelay)
{
    ax().setMenuBar(kOther, {Menu{"Edit", {}, {item("Paste")}}});
    PasteboardWriter::pasteTextIntoActiveApp("result", QString("org.example.other"));
    EXPECT_TRUE(suppression.isCopyMonitorSuppressed());
    EXPECT_TRUE(suppression.isHistoryMonitorSuppressed());
    EXPECT_EQ(pb().stringForType(PasteboardType::string), "result");
    EXPECT_EQ(workspace().activated(), (QList<qint32>{kOther}));
    clock.scheduler.advance(190ms);
    EXPECT_TRUE(ax().actionsPerformed().isEmpty());
    clock.scheduler.advance(20ms);
    settleProbe();
    ASSERT_EQ(ax().actionsPerformed().size(), 1);
    EXPECT_EQ(ax().actionsPerformed()[0].element, ax().menuItem(kOther, "Edit", "Paste"));
    EXPECT_TRUE(keys().posted().isEmpty());
}

TEST_F(PasteBackTest, FallbacksAndTimedOutPress)
{
    // No enabled Paste item: Command-V.
    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {item("Paste", {}, {}, {}, false)}}});
    PasteboardWriter::pasteIntoFrontmostApp();
    EXPECT_TRUE(keys().posted().isEmpty());  // the main thread goes on while the probe searches
    settleProbe();
    ASSERT_EQ(keys().posted().size(), 1);
    EXPECT_EQ(keys().posted()[0].chord, SystemChord::paste);
    // A press the application did not confirm: nothing more.
    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {item("Paste")}}});
    ax().setActionResult(ax().menuItem(kEditor, "Edit", "Paste"), "AXPress", AXErrorCode::cannotComplete);
    PasteboardWriter::pasteIntoFrontmostApp();
    settleProbe();
    EXPECT_EQ(keys().posted().size(), 1);
    // Nothing frontmost: Command-V.
    workspace().setFrontmost(std::nullopt, false);
    PasteboardWriter::pasteIntoFrontmostApp();
    EXPECT_EQ(keys().posted().size(), 2);
}

TEST_F(PasteBackTest, TwoQuickPastesBothDeliverTheSecondText)
{
    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {item("Paste")}}});
    pb().setOnWrite({});
    PasteboardWriter::pasteTextIntoActiveApp("first");
    clock.scheduler.advance(100ms);
    PasteboardWriter::pasteTextIntoActiveApp("second");
    QStringList pastedTexts;
    clock.scheduler.advance(100ms);
    pastedTexts << *pb().stringForType(PasteboardType::string);
    clock.scheduler.advance(100ms);
    pastedTexts << *pb().stringForType(PasteboardType::string);
    settleProbe();
    EXPECT_EQ(ax().actionsPerformed().size(), 2);
    EXPECT_EQ(pastedTexts, (QStringList{"second", "second"}));
}

// The probe is an actor: its work runs on its own thread, one operation at a time in order of
// arrival, while callers on the main thread go on.
class ProbeActorTest : public PasteBackTest {
protected:
    // The first read of "AXMenuBar" hangs like an unresponsive application until an item queued
    // on the main thread now has run there (or 5 s passed): only a main thread that is not
    // blocked by the call can run it.
    void hangFirstMenuBarReadUntilMainThreadRuns()
    {
        ax().setCallHook([this](const AXElementRef& element, const QString& attribute) {
            std::unique_lock lock(mutex);
            calls << Call{QThread::currentThread(), ax().pid(element).value, attribute};
            if (attribute != "AXMenuBar" || hung) return;
            hung = true;
            releasedByMainThread = released.wait_for(lock, std::chrono::seconds(5), [this] { return mainItemRan; });
        });
        MainQueue::async([this] {
            std::lock_guard lock(mutex);
            mainItemRan = true;
            released.notify_all();
        });
    }
    ~ProbeActorTest() override
    {
        settleProbe();
        ax().setCallHook({});
    }
    struct Call {
        QThread* thread;
        qint32 pid;
        QString attribute;
    };
    std::mutex mutex;
    std::condition_variable released;
    bool hung = false;
    bool mainItemRan = false;
    bool releasedByMainThread = false;
    QList<Call> calls;
};

TEST_F(ProbeActorTest, MainThreadRunsWhileTheApplicationHangs)
{
    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {item("Copy"), item("Paste", {}, {}, {}, false)}}});
    hangFirstMenuBarReadUntilMainThreadRuns();
    auto availability = AXManager::editCommandAvailability(kEditor);
    EXPECT_FALSE(availability.isReady());
    EXPECT_EQ(awaitTask(std::move(availability)), (AXEditCommandAvailability{A::enabled, A::disabled, A::disabled}));
    EXPECT_TRUE(releasedByMainThread);
    for (const Call& call : calls) EXPECT_NE(call.thread, QThread::currentThread());
}

TEST_F(ProbeActorTest, OperationsRunOneAfterAnotherInOrderOfArrival)
{
    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {item("Paste")}}});
    ax().setMenuBar(kOther, {Menu{"Edit", {}, {item("Copy")}}});
    const AXElementRef field = ax().addFocusedTextField(kOther, "abc", "b");
    AXManager manager;
    // The first hangs; the others arrive meanwhile and wait for it.
    hangFirstMenuBarReadUntilMainThreadRuns();
    auto press = AXManager::performEditMenuCommand(SystemMenuItem::paste, kEditor);
    auto availability = AXManager::editCommandAvailability(kOther);
    auto target = manager.capturePasteTarget(app(kOther, "org.example.other"));
    const ClipboardHistoryPasteTarget captured = awaitTask(std::move(target));
    ASSERT_TRUE(captured.focusedTextElement);
    EXPECT_EQ((*captured.focusedTextElement)->element(), field);
    EXPECT_EQ(awaitTask(std::move(availability)).copy, A::enabled);
    EXPECT_EQ(awaitTask(std::move(press)), MenuCommandPressResult::pressed);
    EXPECT_TRUE(releasedByMainThread);

    // One thread; the press (through its AXPress) before the second search, before the focus read.
    // Each search without an enabled Cut also reads the focused element (a text that cuts itself).
    QStringList order;
    QSet<QThread*> threads;
    for (const Call& call : calls) {
        threads << call.thread;
        if (call.attribute == "AXMenuBar" || call.attribute == "AXPress" || call.attribute == "AXFocusedUIElement")
            order << QStringLiteral("%1 %2").arg(call.attribute).arg(call.pid);
    }
    EXPECT_EQ(order, (QStringList{"AXMenuBar 300", "AXFocusedUIElement 300", "AXPress 300", "AXMenuBar 301",
                                  "AXFocusedUIElement 301", "AXFocusedUIElement 301"}));
    EXPECT_EQ(threads.size(), 1);
    EXPECT_FALSE(threads.contains(QThread::currentThread()));
}

TEST_F(PasteBackTest, ReactivationRules)
{
    // The source has quit: the menu-bar owner (frontmost) is activated.
    PasteboardWriter::reactivatePreviousApplication(QString("org.gone"));
    EXPECT_EQ(workspace().activated(), (QList<qint32>{kEditor}));
    // An accessory with the identifier is skipped.
    workspace().setApplications({app(kOther, "org.tool", ActivationPolicy::accessory), app(kEditor, "org.tool")});
    PasteboardWriter::reactivatePreviousApplication(QString("org.tool"));
    EXPECT_EQ(workspace().activated().last(), kEditor);
}

TEST_F(PasteBackTest, BasicModeWritesAndTells)
{
    setTrusted(false);
    PasteboardWriter::pasteTextIntoActiveApp("text");
    clock.scheduler.advance(1s);
    EXPECT_EQ(pb().stringForType(PasteboardType::string), "text");
    EXPECT_TRUE(workspace().activated().isEmpty());
    EXPECT_TRUE(keys().posted().isEmpty());
    ASSERT_EQ(toasts.shown.size(), 1);

    PasteboardWriter::cutTextInActiveApp("cut me");
    clock.scheduler.advance(100ms);
    EXPECT_EQ(toasts.shown.size(), 2);
    EXPECT_TRUE(suppression.hasTimedSuppression(PasteboardWriter::cutSuppressionReason));
}

TEST_F(PasteBackTest, CutPressesCutOrPostsCommandX)
{
    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {item("Cut")}}});
    PasteboardWriter::cutTextInActiveApp("selected");
    settleProbe();
    EXPECT_EQ(ax().actionsPerformed().size(), 1);
    EXPECT_TRUE(suppression.hasTimedSuppression("selfInitiatedCutAction"));
    pb().setExternalString("the application's cut");
    clock.scheduler.advance(450ms);
    EXPECT_FALSE(suppression.hasTimedSuppression("selfInitiatedCutAction"));
    EXPECT_EQ(suppression.lastChangeCount(), pb().changeCount());

    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {}}});
    PasteboardWriter::cutTextInActiveApp("selected");
    settleProbe();
    ASSERT_EQ(keys().posted().size(), 1);
    EXPECT_EQ(keys().posted()[0].events.size(), 2);
    std::lock_guard guard(InjectedShortcutEventLedger::lock());
    EXPECT_TRUE(InjectedShortcutEventLedger::shared().consume(7, 0x100000, Scheduler::shared().now()));
}

TEST_F(PasteBackTest, TerminalsAndUnknownWindowsGetNoSyntheticPasteCutOrCopy)
{
    const QString refusal = "The content is on the clipboard. Terminals are never pasted into automatically.";
    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {item("Copy"), item("Cut"), item("Paste")}}});
    for (const FocusedWindowKind kind : {FocusedWindowKind::terminal, FocusedWindowKind::unknown}) {
        SCOPED_TRACE(int(kind));
        keys().setFocusedWindowKind(kind);
        toasts.shown.clear();
        // The menu presses themselves, whoever asks.
        EXPECT_EQ(awaitTask(AXManager::performEditMenuCommand(SystemMenuItem::paste, kEditor)),
                  MenuCommandPressResult::refused);
        EXPECT_EQ(probe().copy, A::enabled);
        EXPECT_EQ(pressPreflighted(SystemMenuItem::copy), MenuCommandPressResult::refused);

        // A result pasted back, a cut, and each with no application to press a menu of.
        PasteboardWriter::pasteTextIntoActiveApp("result");
        clock.scheduler.advance(fromSeconds(0.3));
        settleProbe();
        PasteboardWriter::cutTextInActiveApp("selected");
        settleProbe();
        EXPECT_EQ(pb().stringForType(PasteboardType::string), "selected");  // left on the clipboard
        workspace().setFrontmost(std::nullopt, false);
        PasteboardWriter::pasteIntoFrontmostApp();
        PasteboardWriter::cutTextInActiveApp("selected");
        workspace().setFrontmost(kEditor, false);
        clock.scheduler.runDue();
        QCoreApplication::processEvents();

        EXPECT_TRUE(ax().actionsPerformed().isEmpty());
        EXPECT_TRUE(keys().posted().isEmpty());
        EXPECT_EQ(toasts.shown, QStringList(4, refusal));
    }
}

TEST_F(PasteBackTest, CutWithoutAnEditMenuCutsTheFocusedTextItself)
{
    // A window with a header bar and no menu bar: its text view with a selection offers its own cut.
    const AXElementRef text = ax().addFocusedTextField(kEditor, "some words", "words");
    ax().setActions(text, {"AXCut"});
    EXPECT_EQ(probe().cut, A::enabled);
    EXPECT_EQ(probe().paste, A::unknown);
    PasteboardWriter::cutTextInActiveApp("words");
    settleProbe();
    ASSERT_EQ(ax().actionsPerformed().size(), 1);
    EXPECT_EQ(ax().actionsPerformed()[0].element, text);
    EXPECT_EQ(ax().actionsPerformed()[0].action, "AXCut");
    EXPECT_TRUE(keys().posted().isEmpty());

    // An Edit menu with an enabled Cut comes first.
    ax().clearRecords();
    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {item("Cut")}}});
    PasteboardWriter::cutTextInActiveApp("words");
    settleProbe();
    ASSERT_EQ(ax().actionsPerformed().size(), 1);
    EXPECT_EQ(ax().actionsPerformed()[0].element, ax().menuItem(kEditor, "Edit", "Cut"));

    // Nothing selected (no cut offered): no Cut, and a cut falls back to the chord.
    ax().clearRecords();
    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {item("Cut", {}, {}, {}, false)}}});
    ax().setActions(text, {});
    EXPECT_EQ(probe().cut, A::disabled);
    PasteboardWriter::cutTextInActiveApp("words");
    settleProbe();
    EXPECT_TRUE(ax().actionsPerformed().isEmpty());
    ASSERT_EQ(keys().posted().size(), 1);
    EXPECT_EQ(keys().posted()[0].chord, SystemChord::cut);

    // The same rule as every synthetic cut.
    keys().clear();
    ax().setActions(text, {"AXCut"});
    keys().setFocusedWindowTerminal(true);
    PasteboardWriter::cutTextInActiveApp("words");
    settleProbe();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ax().actionsPerformed().isEmpty());
    EXPECT_TRUE(keys().posted().isEmpty());
    EXPECT_EQ(toasts.shown.size(), 1);
}

TEST_F(PasteBackTest, PermissionPollAnnouncesChanges)
{
    AccessibilityManager manager;
    int changes = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(AccessibilityManager::permissionDidChangeNotification,
                                                                 [&](const Notification&) { ++changes; });
    EXPECT_TRUE(manager.isTrusted());
    ax().setTrusted(false);
    clock.scheduler.advance(990ms);
    EXPECT_TRUE(manager.isTrusted());
    clock.scheduler.advance(10ms);
    EXPECT_FALSE(manager.isTrusted());
    ax().setTrusted(true);
    clock.scheduler.advance(1s);
    EXPECT_TRUE(manager.isTrusted());
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_GE(changes, 2);
}

}  // namespace
