#include "AccessFixture.h"

#include "access/AXManager.h"
#include "access/AccessibilityManager.h"
#include "access/ClipboardMonitorSuppression.h"
#include "access/InjectedShortcutEventLedger.h"
#include "access/PasteboardWriter.h"
#include "access/ToastPresenter.h"
#include "foundation/NotificationCenter.h"

namespace {

using Menu = FakeAccessibility::Menu;
using Item = FakeAccessibility::MenuItem;
using A = AXCommandAvailability;

constexpr qint32 kEditor = 300;
constexpr qint32 kOther = 301;

Item item(const QString& title, const QString& id = {}, const QString& ch = {}, std::optional<qint64> mods = {},
          bool enabled = true) {
    Item i;
    i.title = title;
    i.identifier = id;
    i.commandCharacter = ch;
    i.modifiers = mods;
    i.enabled = enabled;
    return i;
}

RunningApplication app(qint32 pid, const QString& bundle, ActivationPolicy policy = ActivationPolicy::regular,
                       bool active = false) {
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
    AXEditCommandAvailability probe(qint32 pid = kEditor) { return AXMenuCommandProbe::shared().preflightEditCommands(pid); }
};

TEST_F(EditMenuProbeTest, MatchesByIdentifierCharacterAndTitle) {
    Item withSubmenu = item("Copy");
    withSubmenu.submenu = {item("Copy as HTML")};
    ax().setMenuBar(kEditor, {Menu{"File", {}, {item("Open")}},
                              Menu{"編集", {}, {withSubmenu, item("Whatever", "copy:", "k"), item("Schneiden", {}, "X", 0),
                                               item("Einfügen", {}, "V", 2), item("Einfügen", {}, {}, {}, false)}}});
    // Copy by identifier after skipping the submenu item; Cut by its upper-case character with
    // Command alone; Paste: a character with other modifiers does not match, the later title does.
    EXPECT_EQ(probe(), (AXEditCommandAvailability{A::enabled, A::enabled, A::disabled}));
}

TEST_F(EditMenuProbeTest, MissingMenuAndFailures) {
    ax().setMenuBar(kEditor, {Menu{"File", {}, {item("Open")}}});
    EXPECT_EQ(probe(), (AXEditCommandAvailability{A::disabled, A::disabled, A::disabled}));

    AXElementRef bar = ax().setMenuBar(kOther, {Menu{"File", {}, {}}});
    ax().setAttributeError(*ax().copyAttributeValue(bar, "AXChildren").value.get<AXValueList>()->front().get<AXElementRef>(), "AXTitle", AXErrorCode::cannotComplete);
    EXPECT_EQ(probe(kOther), (AXEditCommandAvailability{A::unknown, A::unknown, A::unknown}));

    // A Paste item whose enabled state does not answer: paste unknown, the others as they are.
    ax().setMenuBar(kEditor, {Menu{"Edit", "Edit", {item("Copy"), item("Cut", {}, {}, {}, false), item("Paste")}}});
    ax().setAttributeError(ax().menuItem(kEditor, "Edit", "Paste"), "AXEnabled", AXErrorCode::cannotComplete);
    EXPECT_EQ(probe(), (AXEditCommandAvailability{A::enabled, A::disabled, A::unknown}));
    // No application at all.
    EXPECT_EQ(probe(999), (AXEditCommandAvailability{A::unknown, A::unknown, A::unknown}));
}

TEST_F(EditMenuProbeTest, PreflightedPressLivesTwoSeconds) {
    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {item("Copy"), item("Cut", {}, {}, {}, false)}}});
    probe();
    clock.scheduler.advance(2.0);
    EXPECT_EQ(AXManager::performPreflightedEditMenuCommand(SystemMenuItem::copy, kEditor), MenuCommandPressResult::pressed);
    EXPECT_EQ(ax().actionsPerformed().size(), 1);
    EXPECT_FLOAT_EQ(ax().messagingTimeout(ax().actionsPerformed()[0].element), 0.75f);
    // A disabled command is never pressed.
    EXPECT_EQ(AXManager::performPreflightedEditMenuCommand(SystemMenuItem::cut, kEditor), MenuCommandPressResult::notPerformed);
    EXPECT_EQ(ax().actionsPerformed().size(), 1);
    clock.scheduler.advance(0.01);
    EXPECT_EQ(AXManager::performPreflightedEditMenuCommand(SystemMenuItem::copy, kEditor), MenuCommandPressResult::notPerformed);
    probe();
    ax().setActionResult(ax().menuItem(kEditor, "Edit", "Copy"), "AXPress", AXErrorCode::cannotComplete);
    EXPECT_EQ(AXManager::performPreflightedEditMenuCommand(SystemMenuItem::copy, kEditor), MenuCommandPressResult::pressTimedOut);

    qputenv("APP_SANDBOX_CONTAINER_ID", "x");
    EXPECT_EQ(AXManager::editCommandAvailability(kEditor), AXEditCommandAvailability{});
    EXPECT_EQ(AXManager::performEditMenuCommand(SystemMenuItem::copy, kEditor), MenuCommandPressResult::notPerformed);
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
}

class RecordingToasts : public ToastPresenter {
public:
    void showToast(ToastKind kind, const std::optional<QString>& title, const QString& message, double duration,
                   NotificationPosition) override {
        shown << message;
        EXPECT_EQ(kind, ToastKind::info);
        EXPECT_FALSE(title);
        EXPECT_EQ(duration, 2.0);
    }
    QStringList shown;
};

class PasteBackTest : public EditMenuProbeTest {
protected:
    PasteBackTest() {
        ToastPresenter::install(&toasts);
        ClipboardMonitorSuppression::install(&suppression);
        workspace().setApplications({app(kOther, "org.example.other"), app(kEditor, "org.gnome.TextEditor")});
        workspace().setFrontmost(kEditor, false);
        setTrusted(true);
    }
    ~PasteBackTest() override {
        ToastPresenter::install(nullptr);
        ClipboardMonitorSuppression::install(nullptr);
        setTrusted(true);
    }
    void setTrusted(bool trusted) {
        ax().setTrusted(trusted);
        AccessibilityManager::shared().refreshTrust();
        clock.scheduler.runDue();
    }
    RecordingToasts toasts;
    ClipboardMonitorSuppression suppression;
};

TEST_F(PasteBackTest, PastePressesEditPasteAfterTheDelay) {
    ax().setMenuBar(kOther, {Menu{"Edit", {}, {item("Paste")}}});
    PasteboardWriter::pasteTextIntoActiveApp("result", QString("org.example.other"));
    EXPECT_TRUE(suppression.isCopyMonitorSuppressed());
    EXPECT_TRUE(suppression.isHistoryMonitorSuppressed());
    EXPECT_EQ(pb().stringForType(PasteboardType::string), "result");
    EXPECT_EQ(workspace().activated(), (QList<qint32>{kOther}));
    clock.scheduler.advance(0.19);
    EXPECT_TRUE(ax().actionsPerformed().isEmpty());
    clock.scheduler.advance(0.02);
    ASSERT_EQ(ax().actionsPerformed().size(), 1);
    EXPECT_EQ(ax().actionsPerformed()[0].element, ax().menuItem(kOther, "Edit", "Paste"));
    EXPECT_TRUE(keys().posted().isEmpty());
}

TEST_F(PasteBackTest, FallbacksAndTimedOutPress) {
    // No enabled Paste item: Command-V.
    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {item("Paste", {}, {}, {}, false)}}});
    PasteboardWriter::pasteIntoFrontmostApp();
    ASSERT_EQ(keys().posted().size(), 1);
    EXPECT_EQ(keys().posted()[0].chord, SystemChord::paste);
    // A press the application did not confirm: nothing more.
    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {item("Paste")}}});
    ax().setActionResult(ax().menuItem(kEditor, "Edit", "Paste"), "AXPress", AXErrorCode::cannotComplete);
    PasteboardWriter::pasteIntoFrontmostApp();
    EXPECT_EQ(keys().posted().size(), 1);
    // Nothing frontmost: Command-V.
    workspace().setFrontmost(std::nullopt, false);
    PasteboardWriter::pasteIntoFrontmostApp();
    EXPECT_EQ(keys().posted().size(), 2);
}

TEST_F(PasteBackTest, TwoQuickPastesBothDeliverTheSecondText) {
    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {item("Paste")}}});
    pb().setOnWrite({});
    PasteboardWriter::pasteTextIntoActiveApp("first");
    clock.scheduler.advance(0.1);
    PasteboardWriter::pasteTextIntoActiveApp("second");
    QStringList pastedTexts;
    clock.scheduler.advance(0.1);
    pastedTexts << *pb().stringForType(PasteboardType::string);
    clock.scheduler.advance(0.1);
    pastedTexts << *pb().stringForType(PasteboardType::string);
    EXPECT_EQ(ax().actionsPerformed().size(), 2);
    EXPECT_EQ(pastedTexts, (QStringList{"second", "second"}));
}

TEST_F(PasteBackTest, ReactivationRules) {
    // The source has quit: the menu-bar owner (frontmost) is activated.
    PasteboardWriter::reactivatePreviousApplication(QString("org.gone"));
    EXPECT_EQ(workspace().activated(), (QList<qint32>{kEditor}));
    // An accessory with the identifier is skipped.
    workspace().setApplications({app(kOther, "org.tool", ActivationPolicy::accessory), app(kEditor, "org.tool")});
    PasteboardWriter::reactivatePreviousApplication(QString("org.tool"));
    EXPECT_EQ(workspace().activated().last(), kEditor);
}

TEST_F(PasteBackTest, BasicModeWritesAndTells) {
    setTrusted(false);
    PasteboardWriter::pasteTextIntoActiveApp("text");
    clock.scheduler.advance(1);
    EXPECT_EQ(pb().stringForType(PasteboardType::string), "text");
    EXPECT_TRUE(workspace().activated().isEmpty());
    EXPECT_TRUE(keys().posted().isEmpty());
    ASSERT_EQ(toasts.shown.size(), 1);

    PasteboardWriter::cutTextInActiveApp("cut me");
    clock.scheduler.advance(0.1);
    EXPECT_EQ(toasts.shown.size(), 2);
    EXPECT_TRUE(suppression.hasTimedSuppression(PasteboardWriter::cutSuppressionReason));
}

TEST_F(PasteBackTest, CutPressesCutOrPostsCommandX) {
    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {item("Cut")}}});
    PasteboardWriter::cutTextInActiveApp("selected");
    EXPECT_EQ(ax().actionsPerformed().size(), 1);
    EXPECT_TRUE(suppression.hasTimedSuppression("selfInitiatedCutAction"));
    pb().setExternalString("the application's cut");
    clock.scheduler.advance(0.45);
    EXPECT_FALSE(suppression.hasTimedSuppression("selfInitiatedCutAction"));
    EXPECT_EQ(suppression.lastChangeCount(), pb().changeCount());

    ax().setMenuBar(kEditor, {Menu{"Edit", {}, {}}});
    PasteboardWriter::cutTextInActiveApp("selected");
    ASSERT_EQ(keys().posted().size(), 1);
    EXPECT_EQ(keys().posted()[0].events.size(), 2);
    std::lock_guard guard(InjectedShortcutEventLedger::lock());
    EXPECT_TRUE(InjectedShortcutEventLedger::shared().consume(7, 0x100000, Scheduler::shared().now()));
}

TEST_F(PasteBackTest, PermissionPollAnnouncesChanges) {
    AccessibilityManager manager;
    int changes = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(AccessibilityManager::permissionDidChangeNotification,
                                                                 [&](const Notification&) { ++changes; });
    EXPECT_TRUE(manager.isTrusted());
    ax().setTrusted(false);
    clock.scheduler.advance(0.99);
    EXPECT_TRUE(manager.isTrusted());
    clock.scheduler.advance(0.01);
    EXPECT_FALSE(manager.isTrusted());
    ax().setTrusted(true);
    clock.scheduler.advance(1.0);
    EXPECT_TRUE(manager.isTrusted());
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_GE(changes, 2);
}

}  // namespace
