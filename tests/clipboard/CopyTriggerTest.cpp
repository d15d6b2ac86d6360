#include "clipboard/ClipboardMonitor.h"
#include "foundation/Scheduler.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakePasteboard.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr quint64 ctCommand = 0x100000, ctShift = 0x20000, ctOption = 0x80000;

}  // namespace

struct CopyTriggerFixture : ::testing::Test {
    VirtualScheduler clock;
    FakePasteboard pasteboard;
    FakeInputMonitor input;
    bool trusted = true;
    ClipboardTriggerResolution trigger;
    std::optional<ShortcutRecord> bypass;
    BasicPanelTriggerShortcutResolution panel;
    QStringList delivered;
    QList<std::optional<QString>> bundles;
    std::unique_ptr<ClipboardMonitor> monitor;

    CopyTriggerFixture()
    {
        Scheduler::install(&clock);
        ClipboardMonitor::Environment e;
        e.pasteboard = &pasteboard;
        e.input = &input;
        e.frontmostApplication = [] {
            RunningApplication app;
            app.bundleIdentifier = QStringLiteral("org.gnome.TextEditor");
            return std::optional<RunningApplication>(app);
        };
        e.isAccessibilityTrusted = [this] { return trusted; };
        e.clipboardTriggerResolution = [this](const std::optional<QString>&) { return trigger; };
        e.triggerBypassShortcutResolution = [this](const std::optional<QString>&) {
            TriggerBypassShortcutResolution r;
            r.effectiveShortcut = bypass;
            return r;
        };
        e.basicPanelTriggerResolution = [this](const std::optional<QString>&, bool) { return panel; };
        monitor = std::make_unique<ClipboardMonitor>(e);
        monitor->onClipboardTriggerReady = [this](const ClipboardTriggerContent& content,
                                                  const std::optional<QString>& bundle) {
            delivered << content.text;
            bundles << bundle;
        };
    }
    ~CopyTriggerFixture() override
    {
        monitor.reset();
        Scheduler::install(nullptr);
    }

    // Ctrl+C (the Parts' Command-C) pressed and released around the application's copy.
    void keyboardCopy(const QString& text, quint64 extraFlags = 0)
    {
        input.modifierDown(55);
        if (extraFlags & ctShift) input.modifierDown(56);
        input.keyDown(8, ctCommand | extraFlags);
        pasteboard.setExternalString(text);
        input.keyUp(8, ctCommand | extraFlags);
        if (extraFlags & ctShift) input.modifierUp(56);
        input.modifierUp(55);
    }
    void confirmWith(const ShortcutRecord& shortcut) { trigger.effectiveShortcut = shortcut; }
};

TEST_F(CopyTriggerFixture, AKeyboardCopyIsDeliveredAtOnce)
{
    monitor->start();
    keyboardCopy(QStringLiteral("copied"));
    clock.advance(30ms);  // the early checks, before the first tick
    EXPECT_EQ(delivered, QStringList{"copied"});
    EXPECT_EQ(bundles.value(0), QStringLiteral("org.gnome.TextEditor"));

    // Shift-Ctrl+C is no copy; a pending trigger is dropped by it as well.
    keyboardCopy(QStringLiteral("shifted"), ctShift);
    clock.advance(300ms);
    EXPECT_EQ(delivered.size(), 1);

    // One press accepts one change.
    keyboardCopy(QStringLiteral("first"));
    clock.advance(30ms);
    pasteboard.setExternalString(QStringLiteral("second"));
    clock.advance(300ms);
    EXPECT_EQ(delivered, (QStringList{"copied", "first"}));

    // A change through the menu (no key press) is not a copy.
    pasteboard.setExternalString(QStringLiteral("menu"));
    clock.advance(300ms);
    EXPECT_EQ(delivered.size(), 2);
}

TEST_F(CopyTriggerFixture, TheMonitorSleepsUnlessATriggerWaitsForItsConfirmation)
{
    monitor->start();
    EXPECT_EQ(clock.pendingCount(), 0);
    input.modifierDown(55);
    input.keyDown(8, ctCommand);
    input.keyUp(8, ctCommand);
    input.modifierUp(55);
    clock.advance(2s);  // the keyboard checks are done
    EXPECT_EQ(clock.pendingCount(), 0);
    pasteboard.setExternalString(QStringLiteral("no press"));  // heard at once, no copy
    clock.runDue();
    EXPECT_EQ(monitor->lastChangeCount(), pasteboard.changeCount());

    // A pending trigger polls the held keys until it ends.
    confirmWith(ShortcutRecord(8, ctOption));
    keyboardCopy(QStringLiteral("pending"));
    clock.advance(300ms);
    ASSERT_TRUE(monitor->pendingClipboardTrigger());
    EXPECT_GT(clock.pendingCount(), 0);
    clock.advance(fromSeconds(monitor->pendingTriggerTimeout + 0.5));
    EXPECT_FALSE(monitor->pendingClipboardTrigger());
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(CopyTriggerFixture, TheGraceWindowAfterTheKeyPress)
{
    monitor->start();
    input.modifierDown(55);
    input.keyDown(8, ctCommand);
    input.keyUp(8, ctCommand);
    input.modifierUp(55);
    clock.advance(600ms);
    pasteboard.setExternalString(QStringLiteral("late"));
    clock.advance(300ms);
    EXPECT_TRUE(delivered.isEmpty());

    // With the left button down at the key press the window is 2 s.
    input.mouseDown(QPointF(5, 5));
    input.modifierDown(55);
    input.keyDown(8, ctCommand);
    input.keyUp(8, ctCommand);
    input.modifierUp(55);
    input.mouseUp(QPointF(5, 5));
    clock.advance(1700ms);
    pasteboard.setExternalString(QStringLiteral("dragged"));
    monitor->handleSelectionMouseUp();
    clock.advance(50ms);
    EXPECT_EQ(delivered, QStringList{"dragged"});
}

TEST_F(CopyTriggerFixture, HeldKeysAndTheMissingPermission)
{
    // Ctrl+C still held when the change is seen counts, although the press was not.
    input.modifierDown(55);
    input.keyDown(8, ctCommand);
    monitor->start();
    pasteboard.setExternalString(QStringLiteral("held"));
    clock.advance(200ms);
    EXPECT_EQ(delivered, QStringList{"held"});
    monitor->stop();
    input.keyUp(8, ctCommand);
    input.modifierUp(55);

    // Without the permission there are no key monitors: every change is delivered, even with a
    // confirmation shortcut.
    trusted = false;
    confirmWith(ShortcutRecord(8, ctOption));
    monitor->start();
    pasteboard.setExternalString(QStringLiteral("any change"));
    clock.advance(200ms);
    EXPECT_EQ(delivered, (QStringList{"held", "any change"}));
    EXPECT_EQ(input.monitorCount(), 0);

    // Started twice: one timer, one delivery per change. Changes while stopped are never seen.
    monitor->start();
    monitor->stop();
    pasteboard.setExternalString(QStringLiteral("while stopped"));
    monitor->start();
    clock.advance(400ms);
    EXPECT_EQ(delivered.size(), 2);
}

TEST_F(CopyTriggerFixture, SuppressionsDropOurOwnWrites)
{
    trusted = false;  // every change counts
    monitor->start();
    monitor->setSuppressed(true);
    pasteboard.setExternalString(QStringLiteral("ours"));
    clock.advance(200ms);
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_FALSE(monitor->isSuppressed());

    // A change during a scoped pause is dropped and leaves the one-shot flag for the next one.
    monitor->setSuppressed(true);
    monitor->beginScopedSuppression(QStringLiteral("scopedOperation"));
    pasteboard.setExternalString(QStringLiteral("borrowed"));
    clock.advance(200ms);
    monitor->endScopedSuppression(false);
    pasteboard.setExternalString(QStringLiteral("ours again"));
    clock.advance(200ms);
    EXPECT_TRUE(delivered.isEmpty());

    // A timed pause with resync: a change it covered but no check saw is never delivered.
    monitor->beginTimedSuppression(QStringLiteral("selfInitiatedCutAction"), true, 0.45);
    EXPECT_TRUE(monitor->hasTimedSuppression(QStringLiteral("selfInitiatedCutAction")));
    clock.advance(300ms);
    pasteboard.setExternalString(QStringLiteral("cut"));
    clock.advance(150ms);
    clock.advance(200ms);
    EXPECT_TRUE(delivered.isEmpty());

    // Ending a scoped pause on an empty list still takes over the change count.
    pasteboard.setExternalString(QStringLiteral("restored"));
    monitor->endScopedSuppression(true);
    clock.advance(200ms);
    EXPECT_TRUE(delivered.isEmpty());
    pasteboard.setExternalString(QStringLiteral("user"));
    clock.advance(200ms);
    EXPECT_EQ(delivered, QStringList{"user"});
}

TEST_F(CopyTriggerFixture, BypassDisabledConfigurationAndCustomBasicPanel)
{
    monitor->start();
    bypass = ShortcutRecord(58, ctOption, QList<quint16>{58});
    input.modifierDown(58);
    keyboardCopy(QStringLiteral("bypassed"));
    input.modifierUp(58);
    clock.advance(300ms);
    bypass.reset();

    trigger.isEnabled = false;
    keyboardCopy(QStringLiteral("disabled"));
    clock.advance(300ms);
    trigger.isEnabled = true;

    panel.isEnhancedModeAvailable = true;
    panel.effectiveShortcut = ShortcutRecord(8, ctCommand, std::nullopt, false, 2);  // a double Ctrl+C
    keyboardCopy(QStringLiteral("custom panel"));
    clock.advance(300ms);
    EXPECT_TRUE(delivered.isEmpty());
    panel.effectiveShortcut = ShortcutRecord(8, ctCommand);
    keyboardCopy(QStringLiteral("plain panel"));
    clock.advance(300ms);
    EXPECT_EQ(delivered, QStringList{"plain panel"});
    EXPECT_EQ(ClipboardMonitor::carbonHotKeyModifiers(ctCommand | ctShift | 0x10000 | ctOption | 0x40000 | 0xFF),
              0x1F00u);
}

TEST_F(CopyTriggerFixture, ConfirmationShortcuts)
{
    monitor->start();
    // A key with modifiers: Alt+C confirms; C alone drops.
    confirmWith(ShortcutRecord(8, ctOption));
    keyboardCopy(QStringLiteral("a"));
    clock.advance(300ms);
    EXPECT_TRUE(delivered.isEmpty());
    input.modifierDown(58);
    input.keyDown(8, ctOption);
    input.keyUp(8, ctOption);
    input.modifierUp(58);
    clock.advance(10ms);
    EXPECT_EQ(delivered, QStringList{"a"});
    keyboardCopy(QStringLiteral("b"));
    clock.advance(300ms);
    input.keyDown(8, 0);
    input.keyUp(8, 0);
    clock.advance(300ms);
    EXPECT_FALSE(monitor->pendingClipboardTrigger());

    // Ctrl+C itself: confirmed by a second Ctrl+C once the first was released.
    confirmWith(ShortcutRecord(8, ctCommand));
    keyboardCopy(QStringLiteral("c"));
    clock.advance(300ms);
    input.modifierDown(55);
    input.keyDown(8, ctCommand);
    clock.advance(10ms);
    EXPECT_EQ(delivered, (QStringList{"a", "c"}));
    input.keyUp(8, ctCommand);
    input.modifierUp(55);

    // Left Ctrl alone: fires on its release; right Ctrl instead drops.
    confirmWith(ShortcutRecord(55, ctCommand, QList<quint16>{55}));
    keyboardCopy(QStringLiteral("d"));
    clock.advance(300ms);
    input.modifierDown(55);
    clock.advance(10ms);
    ASSERT_EQ(delivered.size(), 2);
    input.modifierUp(55);
    clock.advance(10ms);
    EXPECT_EQ(delivered.last(), QStringLiteral("d"));
    keyboardCopy(QStringLiteral("e"));
    clock.advance(300ms);
    input.modifierDown(54);
    input.modifierUp(54);
    clock.advance(300ms);
    EXPECT_FALSE(monitor->pendingClipboardTrigger());
    EXPECT_EQ(delivered.last(), QStringLiteral("d"));
}

TEST_F(CopyTriggerFixture, SequentialTapsCapsLockAndExpiry)
{
    monitor->start();
    // Left Alt then right Alt, strict: fires on the press of right Alt.
    confirmWith(ShortcutRecord(61, ctOption, QList<quint16>{58, 61}, true));
    keyboardCopy(QStringLiteral("taps"));
    clock.advance(300ms);
    input.modifierDown(58);
    input.modifierUp(58);
    clock.advance(200ms);
    input.modifierDown(61);
    clock.advance(10ms);
    EXPECT_EQ(delivered, QStringList{"taps"});
    input.modifierUp(61);

    keyboardCopy(QStringLiteral("wrong order"));
    clock.advance(300ms);
    input.modifierDown(61);
    input.modifierUp(61);
    EXPECT_FALSE(monitor->pendingClipboardTrigger());

    keyboardCopy(QStringLiteral("slow"));
    clock.advance(300ms);
    input.modifierDown(58);
    input.modifierUp(58);
    clock.advance(500ms);  // too long a pause: the taps start over, so right Alt now drops
    input.modifierDown(61);
    input.modifierUp(61);
    EXPECT_FALSE(monitor->pendingClipboardTrigger());
    ASSERT_EQ(delivered.size(), 1);

    // Caps Lock alone: its key event confirms.
    confirmWith(ShortcutRecord(57, 0, QList<quint16>{57}));
    keyboardCopy(QStringLiteral("caps"));
    clock.advance(10ms);
    input.modifierDown(57);
    input.modifierUp(57);
    clock.advance(10ms);
    EXPECT_EQ(delivered.last(), QStringLiteral("caps"));

    // Unconfirmed: gone between 5.0 and 5.2 s after arming, never delivered.
    confirmWith(ShortcutRecord(8, ctOption));
    keyboardCopy(QStringLiteral("expires"));
    clock.advance(30ms);
    ASSERT_TRUE(monitor->pendingClipboardTrigger());
    clock.advance(4950ms);
    EXPECT_TRUE(monitor->pendingClipboardTrigger());
    clock.advance(200ms);
    EXPECT_FALSE(monitor->pendingClipboardTrigger());

    // A changed shortcut, even only in its tap count, drops it at the next tick.
    keyboardCopy(QStringLiteral("changed"));
    clock.advance(30ms);
    ASSERT_TRUE(monitor->pendingClipboardTrigger());
    confirmWith(ShortcutRecord(8, ctOption, std::nullopt, false, 2));
    clock.advance(200ms);
    EXPECT_FALSE(monitor->pendingClipboardTrigger());
    EXPECT_EQ(delivered.size(), 2);
}
