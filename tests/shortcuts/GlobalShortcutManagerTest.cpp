#include <gtest/gtest.h>

#include "ShortcutsFixture.h"
#include "foundation/NotificationCenter.h"
#include "settings/PreferencesKeys.h"

using namespace std::chrono_literals;

namespace {
const QString translate = QStringLiteral("com.Quivyx.actions.translate");
const QString copyAction = QStringLiteral("com.Quivyx.actions.copy");
const QString pauseID = GlobalShortcutIdentifiers::pause;
const QString historyID = GlobalShortcutIdentifiers::clipboardHistoryShow;
const QString ocrID = GlobalShortcutIdentifiers::ocrTrigger;

ShortcutRecord leftCommandK()
{
    return ShortcutRecord(kK, cmd, QList<quint16>{kLeftCmd}, false, 1);
}
ShortcutRecord commandK(int taps = 1)
{
    return ShortcutRecord(kK, cmd, std::nullopt, false, taps);
}
ShortcutRecord leftCommandAlone()
{
    return ShortcutRecord(kLeftCmd, cmd, QList<quint16>{kLeftCmd}, true, 1);
}
}  // namespace

TEST(GlobalShortcutRegistration, ReloadCollectsEachIdentifierFromItsSetting)
{
    ShortcutsFixture f;
    f.setExtensionShortcut(pauseID, commandK());
    f.setExtensionShortcut(translate, ShortcutRecord(17, cmd | shift));
    f.manager->reloadRegisteredShortcuts();
    // Without a pause setting the dictionary's entry stays; the history shortcut defaults to left Command.
    EXPECT_EQ(f.manager->registeredShortcuts().value(pauseID), commandK());
    EXPECT_EQ(f.manager->registeredShortcuts().value(historyID),
              PreferencesManager::defaultClipboardHistoryShowShortcut());
    EXPECT_EQ(f.manager->registeredShortcuts().value(translate), ShortcutRecord(17, cmd | shift));
    EXPECT_FALSE(f.manager->registeredShortcuts().contains(ocrID));

    f.preferences->setPauseToggleShortcut(ShortcutRecord(35, cmd | opt));
    f.preferences->setValue(Settings::isOCRTriggerEnabled, true);
    f.manager->reloadRegisteredShortcuts();
    EXPECT_EQ(f.manager->registeredShortcuts().value(pauseID), ShortcutRecord(35, cmd | opt));
    EXPECT_EQ(f.manager->registeredShortcuts().value(ocrID), f.preferences->ocrTriggerShortcut());
}

TEST(GlobalShortcutRegistration, BasicPanelTriggersNeedTrustAndNeverGetAHotKey)
{
    ShortcutsFixture f;
    const ShortcutRecord commandShiftB(11, cmd | shift);
    AppConfig global = f.appConfig->globalConfig;
    global.behavior.basicPanelTriggerShortcutMode = BasicPanelTriggerShortcutMode::custom;
    global.behavior.basicPanelTriggerShortcut = commandShiftB;
    f.appConfig->globalConfig = global;
    const QString identifier = basicPanelTriggerHandlerPrefix + commandShiftB.identityKey();
    f.countHandlers({identifier});

    f.trusted = false;
    f.start();
    EXPECT_FALSE(f.manager->registeredShortcuts().contains(identifier));
    // An accessibility change alone does not reload: the trigger comes with the next change notice.
    f.trusted = true;
    f.manager->accessibilityDidChange();
    EXPECT_FALSE(f.manager->registeredShortcuts().contains(identifier));
    NotificationCenter::defaultCenter().post(SettingsNotification::appConfigDidChange);
    EXPECT_EQ(f.manager->registeredShortcuts().value(identifier), commandShiftB);
    EXPECT_TRUE(f.platform.hotKeys().registrations().isEmpty());
    f.input().keyDown(11, cmd | shift);
    EXPECT_EQ(f.runs, QStringList{identifier});
}

TEST(GlobalShortcutRegistration, TheEnabledSwitchPassesOnlyPauseAndMenuItems)
{
    ShortcutsFixture f;
    const QString menuItem = GlobalShortcutIdentifiers::menuItemPrefix + QStringLiteral("general");
    f.countHandlers({pauseID, translate, menuItem});
    f.preferences->setValue(Settings::isQuivyxEnabled, false);
    for (const QString& id : {pauseID, translate, menuItem}) f.manager->invokeHandler(id, QStringLiteral("Carbon"));
    EXPECT_EQ(f.runs, (QStringList{pauseID, menuItem}));
    EXPECT_TRUE(
        f.logged(QStringLiteral("Global shortcut blocked before handler. identifier=com.Quivyx.actions.translate "
                                "quivyxEnabled=false axTrusted=true")));
    f.manager->invokeHandler(QStringLiteral("no.handler"), QStringLiteral("Carbon"));
    EXPECT_EQ(f.runs.size(), 2);
}

TEST(GlobalShortcutRegistration, SetHandlerRestartsTheHotKeysOnlyForARegisteredIdentifier)
{
    ShortcutsFixture f;
    f.setExtensionShortcut(translate, commandK());
    f.manager->setHandler(translate, [] {});
    EXPECT_FALSE(f.manager->isUsingCarbonBackend());  // not started yet
    EXPECT_TRUE(f.platform.hotKeys().registrations().isEmpty());
    f.start();
    const quint32 next = f.carbon->nextHotkeyID();
    f.manager->setHandler(QStringLiteral("com.Quivyx.actions.unregistered"), [] {});
    EXPECT_EQ(f.carbon->nextHotkeyID(), next);
    f.manager->setHandler(translate, [] {});
    EXPECT_EQ(f.carbon->nextHotkeyID(), next + 1);
}

TEST(CarbonHotkeys, GroupsShareOneHotKeyAndNeverGrabModifiersDoubleTapsOrBasicPanels)
{
    ShortcutsFixture f;
    const ShortcutRecord rightCommandK(kK, cmd, QList<quint16>{kRightCmd}, false, 1);
    f.setExtensionShortcut(QStringLiteral("a.left"), leftCommandK());
    f.setExtensionShortcut(QStringLiteral("b.right"), rightCommandK);
    f.setExtensionShortcut(QStringLiteral("c.double"), ShortcutRecord(17, cmd, std::nullopt, false, 2));
    f.countHandlers({QStringLiteral("a.left"), QStringLiteral("b.right"), QStringLiteral("c.double"), historyID});
    f.start();
    const auto groups = f.manager->buildCarbonShortcutGroups();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].registrationIdentifier, QStringLiteral("com.Quivyx.shortcutGroup.k40.m1048576.t1"));
    EXPECT_EQ(groups[0].targetMatches.size(), 2);
    EXPECT_EQ(groups[1].registrationIdentifier, QStringLiteral("com.Quivyx.shortcutGroup.k17.m1048576.t2"));
    EXPECT_EQ(groups[2].registrationIdentifier, QStringLiteral("com.Quivyx.shortcutGroup.k55.m1048576.mk55.t1"));
    // One system hot key: Command-K. The double tap and left Command alone are left to the monitors.
    ASSERT_EQ(f.platform.hotKeys().registrations().size(), 1);
    EXPECT_EQ(f.platform.hotKeys().registrations().first().keyCode, kK);

    // The side filter decides which of the two runs.
    f.input().modifierDown(kRightCmd);
    f.pressHotKey(kK, cmd);
    EXPECT_EQ(f.runs, QStringList{QStringLiteral("b.right")});
    EXPECT_TRUE(f.logged(QStringLiteral("Carbon hotkey event received. id=1 signature=1366707058 registeredCount=1")));
}

TEST(CarbonHotkeys, ARestartKeepsTheToolbarHotKeyAndItsServerTime)
{
    ShortcutsFixture f;
    f.setExtensionShortcut(translate, commandK());
    f.countHandlers({translate});
    f.start();
    quint32 toolbarTime = 0;
    f.carbon->registerHotkey(GlobalShortcutIdentifiers::toolbarHotKey, 3, cmd | opt,
                             [&](quint32 time) { toolbarTime = time; });
    // A shortcut change, a per-application change and an accessibility change each restart the backend.
    NotificationCenter::defaultCenter().post(SettingsNotification::extensionShortcutsDidChange);
    NotificationCenter::defaultCenter().post(SettingsNotification::appConfigDidChange);
    f.trusted = false;
    f.manager->accessibilityDidChange();
    EXPECT_TRUE(f.carbon->registeredHotkeys().contains(GlobalShortcutIdentifiers::toolbarHotKey));
    EXPECT_EQ(f.pressHotKey(3, cmd | opt, 777), 1);
    EXPECT_EQ(toolbarTime, 777u);
    // The groups themselves were registered again, once.
    EXPECT_EQ(f.pressHotKey(kK, cmd, 778), 1);
    EXPECT_EQ(f.runs, QStringList{translate});
    EXPECT_EQ(f.manager->currentInputServerTime(), 778u);
}

TEST(CarbonHotkeys, RegisteringAnIdentifierAgainReplacesItsHotKeyWithANewID)
{
    ShortcutsFixture f;
    int first = 0, second = 0;
    f.carbon->registerHotkey(QStringLiteral("x"), kK, cmd, [&](quint32) { ++first; });
    f.carbon->registerHotkey(QStringLiteral("x"), kK, cmd, [&](quint32) { ++second; });
    EXPECT_EQ(f.carbon->registeredHotkeys().value(QStringLiteral("x")).id, 2u);
    EXPECT_EQ(f.pressHotKey(kK, cmd), 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(CarbonHotkeyManager::carbonModifiers(cmd | opt | ctrl | shift | caps), 0x1F00u);
}

TEST(CarbonHotkeys, AHeldBypassShortcutConsumesTheHotKey)
{
    ShortcutsFixture f;
    AppConfig global = f.appConfig->globalConfig;
    global.behavior.triggerBypassShortcutMode = TriggerBypassShortcutMode::custom;
    global.behavior.triggerBypassHoldShortcut = ShortcutRecord(kLeftShift, shift, QList<quint16>{kLeftShift}, true, 1);
    f.appConfig->globalConfig = global;
    f.setExtensionShortcut(translate, ShortcutRecord(kK, cmd | shift));
    f.countHandlers({translate});
    f.start();
    f.input().modifierDown(kLeftShift);
    f.pressHotKey(kK, cmd | shift);
    EXPECT_TRUE(f.runs.isEmpty());
    EXPECT_TRUE(f.logged(QStringLiteral("Ignoring Carbon hotkey because the trigger bypass hold shortcut is active.")));
}

TEST(CarbonHotkeys, AKeyHeldByAnotherClientStillFiresOnceThroughTheKeyMonitor)
{
    ShortcutsFixture f;
    f.platform.hotKeys().reserveByOtherClient(kK, cmd);
    f.setExtensionShortcut(translate, commandK());
    f.countHandlers({translate});
    f.start();
    EXPECT_TRUE(f.carbon->registeredHotkeys().isEmpty());
    EXPECT_EQ(f.carbon->nextHotkeyID(), 1u);
    f.input().keyDown(kK, cmd);
    EXPECT_EQ(f.runs, QStringList{translate});
}

// Duplicates across backends: the same press seen by both runs once, within 0.12 s only.
TEST(GlobalShortcutDispatch, DuplicateInputsFromTheTwoBackendsRunOnce)
{
    struct Case {
        const char* name;
        double gap;
        bool secondFromMonitor;
        int expectedRuns;
    } cases[] = {
        {"both backends at once", 0.0, true, 1},
        {"both backends 0.1 s apart", 0.1, true, 1},
        {"both backends 0.13 s apart", 0.13, true, 2},
        {"the hot key twice at once", 0.0, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutsFixture f;
        f.setExtensionShortcut(translate, commandK());
        f.countHandlers({translate});
        f.start();
        f.pressHotKey(kK, cmd);
        f.advance(fromSeconds(c.gap));
        if (c.secondFromMonitor)
            f.input().keyDown(kK, cmd);
        else
            f.pressHotKey(kK, cmd);
        EXPECT_EQ(f.runs.size(), c.expectedRuns);
        if (c.expectedRuns == 1)
            EXPECT_TRUE(f.logged(QStringLiteral("Suppressed duplicate global shortcut dispatch across backends. "
                                                "identifiers=com.Quivyx.actions.translate source=NSEvent")));
    }
}

// Modifier-only shortcuts fire on release, within 0.45 s and with nothing else in between.
TEST(GlobalShortcutDispatch, ModifierOnlyShortcutsConfirmOnRelease)
{
    enum Step { pressCmd, releaseCmd, pressShift, releaseShift, pressK, wait50, wait500 };
    struct Case {
        const char* name;
        QList<Step> steps;
        QStringList expected;
    } cases[] = {
        {"tap", {pressCmd, wait50, releaseCmd}, {historyID}},
        {"held too long", {pressCmd, wait500, releaseCmd}, {}},
        {"K while held", {pressCmd, pressK, releaseCmd}, {translate}},
        {"Shift while held", {pressCmd, pressShift, releaseShift, releaseCmd}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutsFixture f;
        f.preferences->setClipboardHistoryShowShortcut(leftCommandAlone());
        f.setExtensionShortcut(translate, leftCommandK());
        f.countHandlers({historyID, translate});
        f.start();
        for (Step s : c.steps) {
            switch (s) {
            case pressCmd: f.input().modifierDown(kLeftCmd); break;
            case releaseCmd: f.input().modifierUp(kLeftCmd); break;
            case pressShift: f.input().modifierDown(kLeftShift); break;
            case releaseShift: f.input().modifierUp(kLeftShift); break;
            case pressK: f.input().keyDown(kK, f.input().currentModifierFlags()); break;
            case wait50: f.advance(50ms); break;
            case wait500: f.advance(500ms); break;
            }
        }
        f.advance(1s);
        EXPECT_EQ(f.runs, c.expected);
    }
}

// Double taps run on the second tap within 0.45 s; a third tap starts a new sequence.
TEST(GlobalShortcutDispatch, DoubleTapsRunOnTheSecondTap)
{
    struct Case {
        const char* name;
        QList<double> gaps;  // before each press after the first
        int expectedRuns;
    } cases[] = {
        {"one tap", {}, 0},
        {"two taps 0.3 s apart", {0.3}, 1},
        {"two taps 0.5 s apart", {0.5}, 0},
        {"three taps", {0.2, 0.2}, 1},
        {"four taps", {0.2, 0.2, 0.2}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutsFixture f;
        f.setExtensionShortcut(translate, commandK(2));
        f.countHandlers({translate});
        f.start();
        f.input().keyDown(kK, cmd);
        for (double gap : c.gaps) {
            f.advance(fromSeconds(gap));
            f.input().keyDown(kK, cmd);
        }
        f.advance(1s);
        EXPECT_EQ(f.runs.size(), c.expectedRuns);
    }
}

TEST(GlobalShortcutDispatch, AModifierOnlyDoubleTapFiresOnce)
{
    ShortcutsFixture f;
    f.preferences->setClipboardHistoryShowShortcut(leftCommandAlone().withTapCount(2));
    f.countHandlers({historyID});
    f.start();
    for (int tap = 0; tap < 2; ++tap) {
        f.input().modifierDown(kLeftCmd);
        f.advance(50ms);
        f.input().modifierUp(kLeftCmd);
        f.advance(100ms);
    }
    f.advance(1s);
    EXPECT_EQ(f.runs, QStringList{historyID});
}

TEST(GlobalShortcutDispatch, SelectionTriggersDeferAShortcutOnce)
{
    ShortcutsFixture f;
    f.setExtensionShortcut(translate, commandK());
    f.countHandlers({translate});
    f.start();
    f.manager->deferShortcutForSelectionTrigger(leftCommandK(), QStringLiteral("quick trigger"));
    f.input().keyDown(kK, cmd);
    EXPECT_TRUE(f.runs.isEmpty());
    EXPECT_TRUE(
        f.logged(QStringLiteral("because a selection trigger claimed the same shortcut. Reason: quick trigger")));
    f.advance(200ms);
    f.input().keyDown(kK, cmd);  // the claim was consumed
    EXPECT_EQ(f.runs.size(), 1);

    // An expired claim holds nothing back; a waiting selection trigger does.
    f.manager->deferShortcutForSelectionTrigger(commandK(), QStringLiteral("late"));
    f.advance(810ms);
    f.input().keyDown(kK, cmd);
    EXPECT_EQ(f.runs.size(), 2);
    f.manager->selectionTriggerDeferralPredicate = [](const ShortcutRecord&, const QStringList&,
                                                      const QString& source) {
        return source == QStringLiteral("NSEvent");
    };
    f.advance(200ms);
    f.input().keyDown(kK, cmd);
    EXPECT_EQ(f.runs.size(), 2);
}

TEST(GlobalShortcutDispatch, TheResolverChoosesAmongSharedHandlers)
{
    ShortcutsFixture f;
    f.setExtensionShortcut(translate, commandK());
    f.setExtensionShortcut(copyAction, commandK());
    f.countHandlers({translate, copyAction});
    f.start();
    f.input().keyDown(kK, cmd);
    EXPECT_EQ(f.runs, (QStringList{copyAction, translate}));  // no resolver: every handler, sorted

    QStringList answer;
    f.manager->shortcutCandidateResolver = [&](QStringList, ShortcutRecord, QString) -> QCoro::Task<QStringList> {
        co_return answer;
    };
    f.runs.clear();
    answer = {translate, QStringLiteral("no.handler")};
    f.advance(200ms);
    f.input().keyDown(kK, cmd);
    f.advance(Duration::zero());
    EXPECT_EQ(f.runs, QStringList{translate});
    answer = {};
    f.advance(200ms);
    f.input().keyDown(kK, cmd);
    f.advance(Duration::zero());
    EXPECT_EQ(f.runs, QStringList{translate});
    EXPECT_TRUE(f.logged(QStringLiteral("Shared shortcut resolved to no runnable handlers. "
                                        "candidates=com.Quivyx.actions.copy,com.Quivyx.actions.translate")));
}

// Handlers chosen together read the selection one at a time: the second starts only once the
// first has finished.
TEST(GlobalShortcutDispatch, ResolvedHandlersRunOneAfterAnother)
{
    ShortcutsFixture f;
    f.setExtensionShortcut(translate, commandK());
    f.setExtensionShortcut(copyAction, commandK());
    for (const QString& identifier : {translate, copyAction})
        f.manager->setHandler(
            identifier, [&f, identifier] { f.runs << "plain:" + identifier; },
            [&f, identifier]() -> QCoro::Task<> {
                f.runs << "start:" + identifier;
                auto wait = Scheduler::shared().sleep(300ms);
                co_await wait;
                f.runs << "end:" + identifier;
            });
    f.manager->shortcutCandidateResolver = [](QStringList ids, ShortcutRecord, QString) -> QCoro::Task<QStringList> {
        co_return ids;
    };
    f.start();
    f.input().keyDown(kK, cmd);
    f.advance(Duration::zero());
    EXPECT_EQ(f.runs, QStringList{"start:" + copyAction});
    f.advance(300ms);
    EXPECT_EQ(f.runs, (QStringList{"start:" + copyAction, "end:" + copyAction, "start:" + translate}));
    f.advance(300ms);
    EXPECT_EQ(f.runs.last(), "end:" + translate);

    // Alone, a press takes the plain handler, which returns at once.
    f.runs.clear();
    f.manager->shortcutCandidateResolver = {};
    f.manager->setHandler(translate, [&f] { f.runs << "plain:only"; });
    f.setExtensionShortcut(copyAction, ShortcutRecord(kK, cmd | ShortcutRecord::shiftFlag));
    f.manager->reloadRegisteredShortcuts();
    f.advance(200ms);
    f.input().keyDown(kK, cmd);
    EXPECT_EQ(f.runs, QStringList{"plain:only"});
}

TEST(GlobalShortcutDispatch, ContextCandidatesPreferTheAskedKind)
{
    using K = PluginExtensionKind;
    const QList<ShortcutContextActionCandidate> candidates{
        {QStringLiteral("text"), K::textAction, true},
        {QStringLiteral("file"), K::fileAction, false},
        {QStringLiteral("plain"), std::nullopt, true},
    };
    EXPECT_EQ(GlobalShortcutManager::selectContextActionCandidates(candidates, K::fileAction), QStringList{});
    EXPECT_EQ(GlobalShortcutManager::selectContextActionCandidates(candidates, K::textAction), QStringList{"text"});
    EXPECT_EQ(GlobalShortcutManager::selectContextActionCandidates(candidates, std::nullopt),
              (QStringList{"text", "plain"}));
}

// Without the Accessibility permission modifier-only shortcuts are served by the modifier poll.
TEST(GlobalShortcutMonitors, ThePollServesModifierOnlyShortcutsWhileNotTrusted)
{
    ShortcutsFixture f;
    f.trusted = false;
    f.preferences->setClipboardHistoryShowShortcut(leftCommandAlone());
    f.countHandlers({historyID});
    f.start();
    EXPECT_FALSE(f.manager->isUsingNSEventBackend());
    ASSERT_TRUE(f.manager->isModifierPollRunning());
    // A right Command press matches the left-Command group by family on this path.
    for (quint16 key : {kLeftCmd, kRightCmd}) {
        f.input().modifierDown(key);
        f.advance(50ms);
        f.input().modifierUp(key);
        f.advance(50ms);
    }
    EXPECT_EQ(f.runs, (QStringList{historyID, historyID}));
    // Held too long: nothing.
    f.input().modifierDown(kLeftCmd);
    f.advance(600ms);
    f.input().modifierUp(kLeftCmd);
    f.advance(100ms);
    EXPECT_EQ(f.runs.size(), 2);
    // Trust turns the poll off and the monitors on.
    f.trusted = true;
    f.manager->accessibilityDidChange();
    EXPECT_FALSE(f.manager->isModifierPollRunning());
    EXPECT_TRUE(f.manager->isUsingNSEventBackend());
}

TEST(GlobalShortcutMonitors, APollTickReportsReleasesInTheOldOrderBeforePresses)
{
    ShortcutsFixture f;
    f.trusted = false;
    f.preferences->setClipboardHistoryShowShortcut(leftCommandAlone());
    f.countHandlers({historyID});
    f.start();
    f.input().modifierDown(kLeftCmd);
    f.input().modifierDown(kRightCmd);
    f.advance(20ms);
    EXPECT_EQ(f.manager->activeModifierKeyCodes(), (QList<quint16>{kLeftCmd, kRightCmd}));
    f.input().modifierUp(kLeftCmd);
    f.input().modifierUp(kRightCmd);
    f.input().modifierDown(kLeftShift);
    f.advance(20ms);
    EXPECT_TRUE(f.logged(QStringLiteral("Carbon modifier-only fallback observed modifier change. flags=shift "
                                        "keyCodes=[0x38] pressed=[0x38] released=[0x37,0x36]")));
}

TEST(GlobalShortcutMonitors, CapsLockShortcutsFireOnEveryCapsLockEvent)
{
    ShortcutsFixture f;
    f.setExtensionShortcut(translate, ShortcutRecord(kCapsLockKey, caps, QList<quint16>{kCapsLockKey}, true, 1));
    f.countHandlers({translate});
    f.start();
    f.input().modifierDown(kCapsLockKey);  // on
    f.input().modifierUp(kCapsLockKey);
    f.input().modifierDown(kCapsLockKey);  // off
    f.input().modifierUp(kCapsLockKey);
    EXPECT_EQ(f.runs.size(), 4);
}

TEST(GlobalShortcutMonitors, RepeatsAndUnmatchedKeysRunNothingAndLogOnlyWithModifiers)
{
    ShortcutsFixture f;
    f.setExtensionShortcut(translate, commandK());
    f.countHandlers({translate});
    f.start();
    f.input().keyDown(kK, cmd, true);
    EXPECT_TRUE(f.runs.isEmpty());
    f.input().keyDown(12, 0);
    EXPECT_FALSE(f.logged(QStringLiteral("Global shortcut keyDown did not match.")));
    f.input().keyDown(12, caps);
    EXPECT_TRUE(f.logged(QStringLiteral("Global shortcut keyDown did not match. keyCode=0xC rawFlags=capsLock")));
}
