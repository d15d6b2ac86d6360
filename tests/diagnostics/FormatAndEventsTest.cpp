#include <gtest/gtest.h>

#include <QRegularExpression>

#include "TestSupport.h"
#include "diagnostics/DiagnosticFormat.h"
#include "diagnostics/events/ClipboardSyncCheckupDiagnostics.h"
#include "diagnostics/events/ConfigurationSnapshotDiagnostics.h"
#include "diagnostics/events/CoreEventDiagnostics.h"
#include "diagnostics/events/DiagnosticSnapshotEvents.h"
#include "diagnostics/events/GlobalShortcutDiagnostics.h"
#include "diagnostics/events/InputDiagnostics.h"
#include "diagnostics/events/SelectionRouteDiagnostics.h"
#include "diagnostics/events/StandardRouteDiagnostics.h"
#include "diagnostics/events/ToolbarDiagnostics.h"
#include "diagnostics/events/TriggerRoutingDiagnostics.h"
#include "diagnostics/events/VisualOverlayDiagnostics.h"

using namespace std::chrono_literals;

using namespace DiagnosticFormat;

namespace {

// Command-C, and the left Command key held alone.
const ShortcutRecord commandC(8, ShortcutRecord::commandFlag);
const ShortcutRecord leftCommand(55, ShortcutRecord::commandFlag, QList<quint16>{55}, true);

class EventsTest : public ::testing::Test, public DiagnosticsFixture {
protected:
    QList<LogEntry> record(const std::function<void()>& emitEvents)
    {
        DiagnosticRecording::shared().start();
        emitEvents();
        return InMemoryLogStore::shared().snapshot();
    }
};

TEST(DiagnosticFormatTest, ValueRenderings)
{
    EXPECT_EQ(number(240), "240.0");
    EXPECT_EQ(number(612.5), "612.5");
    EXPECT_EQ(rect(QRectF(100, 612.5, 320, 44)), "(100.0, 612.5, 320.0, 44.0)");
    EXPECT_EQ(point(QPointF(412.5, 300)), "(412.5, 300.0)");
    const std::vector<std::pair<QPointF, QString>> rounded = {
        {{10.5, -3.5}, "(11,-4)"}, {{100.5, 200.49}, "(101,200)"}, {{-0.5, 3.5}, "(-1,4)"}};
    for (const auto& [p, text] : rounded) EXPECT_EQ(roundedPoint(p), text);
    EXPECT_EQ(roundedPoint(std::nullopt), "nil");
    EXPECT_EQ(roundedRect(QRectF(0.4, 0, 99.6, 10)), "(0,0,100,10)");
    EXPECT_EQ(roundedRect(QRectF(10, 10, -5, -5)), "(5,5,5,5)");
    EXPECT_EQ(keyCode(58), "0x3A");
    EXPECT_EQ(keyCode(8), "0x8");
    EXPECT_EQ(keyCode(9), "0x9");
    EXPECT_EQ(milliseconds(0.0129), 12);
    EXPECT_EQ(milliseconds(-0.0031), -3);
    EXPECT_EQ(modifierFlagNames(0x180000), "option+command");
    EXPECT_EQ(eventModifierFlagNames(0x180000), "command+option");
    EXPECT_EQ(modifierFlagNames(0x800000), "none");
    EXPECT_EQ(oneLine("a\nb\r\nc"), "a b  c");
    EXPECT_EQ(oneLine(QString(300, 'x')).size(), 240);
}

TEST(ToolbarMessages, Table)
{
    using T = ToolbarDiagnostics;
    EXPECT_EQ(T::showRequestedMessage("menuBar"), "TOOLBAR show requested source=menuBar");
    EXPECT_EQ(T::presentingMessage(3, QRectF(100, 612.5, 320, 44)),
              "TOOLBAR presenting actionCount=3 frame=(100.0, 612.5, 320.0, 44.0)");
    EXPECT_EQ(T::layoutMessage(QSizeF(320, 44), QRectF(1, 2, 3, 4), QRectF(0, 25, 200, 600), 240, 88),
              "TOOLBAR layout panelSize=(320.0, 44.0) selectionFrame=(1.0, 2.0, 3.0, 4.0) screenFrame=(0.0, 25.0, "
              "200.0, 600.0) maxWidth=240.0 maxHeight=88.0");
    EXPECT_EQ(T::presentationCompletedMessage(QRectF(5, 6, 7, 8), true, false),
              "TOOLBAR presentation completed panelFrame=(5.0, 6.0, 7.0, 8.0) visible=true fileDragMode=false");
    EXPECT_EQ(T::hideRequestedMessage(false, false), "TOOLBAR hide requested hasPresenter=false hasContent=false");
    EXPECT_EQ(T::hideReasonMessage(T::HideReason::basicModeAppActivation),
              "TOOLBAR hide reason=basic-mode-app-activation");
    EXPECT_EQ(T::hideReasonMessage(T::HideReason::mouseExitTimer), "TOOLBAR hide reason=mouse-exit-timer");
}

TEST_F(EventsTest, ToolbarEventsUseTheirCategoriesAndTheFrontmostSource)
{
    const auto logs = record([] {
        ToolbarDiagnostics::showRequested("direct");
        ToolbarDiagnostics::presenterReceived(2);
        ToolbarDiagnostics::hideReason(ToolbarDiagnostics::HideReason::keyboardEvent);
        ToolbarDiagnostics::abortedNoContextualActions();
    });
    ASSERT_EQ(logs.size(), 4);
    for (const LogEntry& e : logs) {
        EXPECT_EQ(e.category, "D04");
        EXPECT_EQ(e.sourceApp, "TextEdit");
        EXPECT_FALSE(e.operationID);
    }
    EXPECT_EQ(logs[1].message, "TOOLBAR presenter received actionCount=2");
    EXPECT_EQ(logs[3].message, "TOOLBAR aborted reason=no-contextual-actions");
}

TEST_F(EventsTest, ClipboardCheckupFindingsInOrderWithOneLineErrors)
{
    EXPECT_TRUE(
        ClipboardSyncCheckupDiagnostics::makeOperationID().contains(QRegularExpression("^clip-sync-[0-9A-F]{8}$")));
    ClipboardHistoryCloudSyncDiagnosticSnapshot snapshot;
    snapshot.isSupportedOnCurrentSystem = false;
    snapshot.accountStatusError = QStringLiteral("line one\nline two\rthree");
    snapshot.lastSyncError = QString(300, 'e');
    snapshot.local.latestOutboxError = QStringLiteral("outbox");
    const QStringList messages = ClipboardSyncCheckupDiagnostics::snapshotFindingMessages("before", snapshot);
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[0], "CLIPBOARD-CLOUD-CHECK phase=before unsupportedReason=Clipboard History Cloud Sync is not "
                           "available in this build.");
    EXPECT_EQ(messages[1], "CLIPBOARD-CLOUD-CHECK phase=before accountStatusError=line one line two three");
    EXPECT_EQ(messages[2], "CLIPBOARD-CLOUD-CHECK phase=before lastSyncError=" + QString(240, 'e'));
    EXPECT_EQ(messages[3], "CLIPBOARD-LOCAL-CHECK phase=before latestOutboxError=outbox");

    snapshot = {};
    snapshot.isSupportedOnCurrentSystem = true;
    EXPECT_TRUE(ClipboardSyncCheckupDiagnostics::snapshotFindingMessages("after", snapshot).isEmpty());

    const auto logs = record([] {
        ClipboardSyncCheckupDiagnostics::checkupStart("clip-sync-ABCD1234", "developer-panel\nx");
        ClipboardSyncCheckupDiagnostics::repairBackfill("clip-sync-ABCD1234", {true, 3, 1, 4});
        ClipboardSyncCheckupDiagnostics::checkupEnd("clip-sync-ABCD1234", "developer-panel");
    });
    ASSERT_EQ(logs.size(), 3);
    EXPECT_EQ(logs[0].message, "CLIPBOARD-SYNC-CHECKUP start reason=developer-panel\nx");  // reason unchanged
    EXPECT_EQ(logs[1].message,
              "CLIPBOARD-SYNC-CHECKUP repairBackfill didEnqueue=true itemUpserts=3 tagUpserts=1 outbox=4");
    for (const LogEntry& e : logs) {
        EXPECT_EQ(e.category, "D06");
        EXPECT_EQ(e.operationID, "clip-sync-ABCD1234");
        EXPECT_EQ(e.sourceApp, "Quivyx");
    }
    EXPECT_TRUE(capturedLines().last().contains("[Quivyx] [D06 [1234]] CLIPBOARD-SYNC-CHECKUP end"));
}

TEST(ConfigurationSnapshotTexts, ListAndRuleTexts)
{
    using C = ConfigurationSnapshotDiagnostics;
    EXPECT_EQ(C::listText({}), "[]");
    EXPECT_EQ(C::listText({" a ", "", "\n", "b"}), "[a,b]");
    QStringList twenty;
    for (int i = 1; i <= 20; ++i) twenty << QString::number(i);
    EXPECT_EQ(C::listText(twenty), "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,\u2026+4]");
    EXPECT_TRUE(C::listText(twenty.mid(0, 17)).endsWith(",16,\u2026+1]"));

    EXPECT_EQ(C::toolbarRulesText({}), "configured=false count=0 []");
    EXPECT_EQ(C::toolbarRulesText({{{"pdf"}, {}}, {{}, {"x"}}}), "configured=false count=0 []");
    EXPECT_EQ(C::toolbarRulesText({{{" ", ""}, {"a"}}, {{"png", "jpg"}, {"x", "y"}}}),
              "configured=true count=2 [ext=[]:actions=[a];ext=[png,jpg]:actions=[x,y]]");
    OpenFileWithAppRule withApp{{"txt"}, QStringLiteral("org.gnome.TextEditor")};
    OpenFileWithAppRule withoutApp{{"md"}, std::nullopt};
    EXPECT_EQ(C::openWithRulesText({withoutApp, withApp}),
              "configured=true count=1 [ext=[txt]:app=org.gnome.TextEditor]");

    C::OcrSettings ocr;
    ocr.enabled = true;
    ocr.shortcut = commandC;
    ocr.responseKinds = {"recognizedText", "capturedImageFile"};
    EXPECT_EQ(C::ocrText(ocr), "enabled=true slideSelectionEnabled=false shortcut=" + commandC.displayString() +
                                   " responseKinds=[capturedImageFile,recognizedText] autoShowToolbar=false "
                                   "autoTranslate=false toolbarActionIDs=[]");
}

TEST(ConfigurationSnapshotTexts, DragTriggerAndFileDragTexts)
{
    using C = ConfigurationSnapshotDiagnostics;
    C::DragTrigger config;
    config.mode = "shortcutThenDrag";
    config.angleSpacing = 45.9;
    config.shortcut = commandC;
    config.usesSharedShortcut = true;
    config.effectiveToolbarDirectionSlotIndices = {3, 0};
    config.minimumDragDistance = 80.7;
    C::DirectionMapping a{2, QStringLiteral("com.Quivyx.actions.copy"), std::nullopt, leftCommand, true};
    C::DirectionMapping b{5, QStringLiteral("com.Quivyx.actions.translate"), QStringLiteral("dragThenShortcut"),
                          std::nullopt, false};
    config.activeDirectionMappings = {a};
    config.assignedDirectionMappings = {a, b};
    const QString shared = commandC.displayString();
    EXPECT_EQ(C::dragTriggerText(config),
              "{mode=shortcutThenDrag angle=45 usesSharedShortcut=true sharedShortcut=" + shared +
                  " toolbarSlots=[0,3] toolbarShortcuts=[" + shared + "] minimumDragDistance=80 activationShortcuts=[" +
                  shared +
                  "] actions=[slot=2{ enabled=true targetID=com.Quivyx.actions.copy mode=shortcutThenDrag "
                  "shortcut=" +
                  shared +
                  " };slot=5{ enabled=false targetID=com.Quivyx.actions.translate "
                  "mode=dragThenShortcut shortcut=" +
                  shared + " }] }");

    config.usesSharedShortcut = false;
    config.shortcut.reset();
    config.assignedDirectionMappings.clear();
    EXPECT_EQ(C::dragTriggerText(config),
              "{mode=shortcutThenDrag angle=45 usesSharedShortcut=false sharedShortcut=none toolbarSlots=[0,3] "
              "toolbarShortcuts=[] minimumDragDistance=80 activationShortcuts=[" +
                  leftCommand.displayString() + "] actions=[] }");

    C::FileDrag fileDrag;
    fileDrag.configuredGlobal = config;
    fileDrag.effective = config;
    const QString text = C::fileDragText(fileDrag);
    EXPECT_TRUE(text.startsWith("globalTriggerEnabled=false globalCustomActionsEnabled=false shouldMonitor=false "
                                "effectiveTriggerEnabled=false effectiveCustomActionsEnabled=false "
                                "legacyToolbarShortcut=none legacyToolbarShortcutCleared=false inheritsFileDrag=false "
                                "customOverride=false configuredGlobal={mode="));
    EXPECT_TRUE(text.contains(" custom=none effective={mode="));
}

TEST_F(EventsTest, ConfigurationSnapshotLines)
{
    const auto logs = record([] {
        ConfigurationSnapshotDiagnostics::sharedFileExtensionToolbarActions({});
        ConfigurationSnapshotDiagnostics::frontmostNoEffectiveConfig("org.example.app");
        ConfigurationSnapshotDiagnostics::frontmostNoBundle();
    });
    ASSERT_EQ(logs.size(), 3);
    EXPECT_EQ(logs[0].message, "CONFIG-SNAPSHOT scope=shared fileExtensionToolbarActions=configured=false count=0 []");
    EXPECT_EQ(logs[1].message, "CONFIG-SNAPSHOT scope=frontmost bundle=org.example.app reason=no-effective-config");
    EXPECT_EQ(logs[2].message, "CONFIG-SNAPSHOT scope=frontmost bundle=nil reason=no-frontmost-bundle");
    for (const LogEntry& e : logs) {
        EXPECT_EQ(e.category, "D01");
        EXPECT_EQ(e.sourceApp, "Quivyx");
    }
}

TEST_F(EventsTest, VisualOverlayEventsAreAppRoutingD00)
{
    using V = VisualOverlayDiagnostics;
    const QString state = V::runtimeStateDescription({"b.tool", "a.tool"}, {});
    EXPECT_EQ(state, "candidates=[a.tool,b.tool] running=[]");
    EXPECT_EQ(V::skipNoRunningCandidateMessage(QPointF(10.5, -3.5), state),
              "VISUAL-OVERLAY skip=noRunningCandidate point=(11,-4) candidates=[a.tool,b.tool] running=[]");
    EXPECT_EQ(
        V::matchedMessage("Shot", "com.shot", 101, QRectF(0.4, 0, 99.6, 50), true),
        "VISUAL-OVERLAY result=matched app=Shot bundle=com.shot layer=101 bounds=(0,0,100,50) screenCovering=true");
    EXPECT_EQ(V::noneMessage(std::nullopt, 20, 12, "s"),
              "VISUAL-OVERLAY result=none point=nil windows=20 loggedWindows=12 s");

    int stateReads = 0;
    V::scanStart(QPointF(1, 2), 3, [&] {
        ++stateReads;
        return QString("x");
    });
    EXPECT_EQ(stateReads, 0);  // no session: the state is not read
    const auto logs = record([&] {
        V::scanStart(QPointF(1, 2), 3, [&] {
            ++stateReads;
            return QString("x");
        });
    });
    EXPECT_EQ(stateReads, 1);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0].message, "VISUAL-OVERLAY scanStart point=(1,2) windows=3 x");
    EXPECT_EQ(logs[0].category, "D00");
    EXPECT_EQ(logs[0].sourceApp, "Quivyx");
}

TEST(DiagnosticSnapshotMessages, Table)
{
    using D = DiagnosticSnapshotEvents;
    D::ApplicationState app{"0.1.0", "abc123", "Debian GNU/Linux 12 (bookworm)", true, false, std::nullopt};
    EXPECT_EQ(D::applicationLineMessage(app),
              "DIAGNOSTIC-SNAPSHOT appVersion=0.1.0 build=abc123 macOS=Debian GNU/Linux 12 (bookworm) "
              "quivyxEnabled=true axTrusted=false basicMode=true frontmostBundle=nil");
    D::ShortcutManagerState shortcuts;
    shortcuts.handlerCount = 2;
    EXPECT_EQ(D::shortcutLineMessage(shortcuts),
              "DIAGNOSTIC-SNAPSHOT axTrusted=false carbonActive=false nseventActive=false modifierFallback=false "
              "registeredShortcuts=0 handlers=2 shortcuts=[]");
    shortcuts.registeredShortcuts = {{"z.id", commandC}, {"a.id", leftCommand}};
    EXPECT_TRUE(D::shortcutLineMessage(shortcuts).contains(
        "registeredShortcuts=2 handlers=2 shortcuts=[a.id=" + shortcutLogDescription(leftCommand) + ";z.id="));
    EXPECT_EQ(D::toolbarLineMessage({true, false, true}),
              "DIAGNOSTIC-SNAPSHOT presenterReady=true hasContent=false pendingShowTask=true");
    D::EventMonitorState monitor;
    monitor.visualOverlay = "candidates=[] running=[]";
    EXPECT_EQ(D::eventMonitorLineMessage(monitor),
              "DIAGNOSTIC-SNAPSHOT axTrusted=false paused=false mouseDownMonitor=false mouseDraggedMonitor=false "
              "mouseUpMonitor=false flagsMonitor=false keyDownMonitor=false pendingGesture=false pendingOCR=false "
              "visualOverlay={candidates=[] running=[]}");
    EXPECT_TRUE(D::announcesRecordingStart({{"isRecording", true}}));
    EXPECT_FALSE(D::announcesRecordingStart({{"isRecording", false}}));
    EXPECT_FALSE(D::announcesRecordingStart({}));
    EXPECT_FALSE(D::announcesRecordingStart({{"isRecording", 1}}));
    EXPECT_FALSE(D::applicationVersion().isEmpty());
    EXPECT_FALSE(D::applicationBuild().isEmpty());
}

TEST(GlobalShortcutMessages, Table)
{
    using G = GlobalShortcutDiagnostics;
    EXPECT_EQ(shortcutLogDescription(commandC),
              commandC.displayString() + "{keyCode=0x8,flags=command,modifierKeyCodes=[nil],strict=false,tapCount=1}");
    EXPECT_EQ(shortcutLogDescription(leftCommand),
              leftCommand.displayString() +
                  "{keyCode=0x37,flags=command,modifierKeyCodes=[0x37],strict=true,tapCount=1}");

    G::KeyDownMiss miss;
    miss.keyCode = 8;
    miss.eventFlags = 0x100000 | 0x800000 | 0x0100;
    miss.registeredShortcutCount = 4;
    miss.handlerCount = 3;
    miss.sameKeyCandidates = {{"b", commandC}};
    EXPECT_EQ(G::keyDownDidNotMatchMessage(miss),
              "Global shortcut keyDown did not match. keyCode=0x8 rawFlags=command rawFlagValue=9437184 "
              "normalizedFlags=command activeKeyCodes=[] registeredShortcuts=4 handlers=3 ocrEnabled=false "
              "ocrHasHandler=false ocrShortcut=none sameKeyCandidates=b=" +
                  shortcutLogDescription(commandC) + " sameModifierCandidates=");
    EXPECT_EQ(G::carbonTargetFilteringMessage({"a", "b"}, {"b"}, {55, 58}),
              "Carbon shortcut target filtering. requestedTargets=a,b matchedTargets=b flags=option+command "
              "keyCodes=[0x37,0x3A]");
    EXPECT_EQ(G::carbonModifierChangeMessage({55}, {55}, {}),
              "Carbon modifier-only fallback observed modifier change. flags=command keyCodes=[0x37] pressed=[0x37] "
              "released=[]");
    EXPECT_EQ(G::duplicateDispatchSuppressedMessage({"x"}, "Carbon", commandC),
              "Suppressed duplicate global shortcut dispatch across backends. identifiers=x source=Carbon shortcut=" +
                  shortcutLogDescription(commandC) + ".");
    const std::vector<std::pair<QString, bool>> requiresAX = {{"com.Quivyx.system.pause", false},
                                                              {"com.Quivyx.system.clipboardHistory.show", false},
                                                              {"com.Quivyx.system.ocrTrigger", false},
                                                              {"com.Quivyx.preferences.menuItem.settings", false},
                                                              {"com.Quivyx.system.basicPanelTrigger.x", false},
                                                              {"com.Quivyx.actions.translate", true}};
    for (const auto& [identifier, expected] : requiresAX) EXPECT_EQ(isActionShortcutIdentifier(identifier), expected);
    EXPECT_EQ(G::allowedMessage("com.Quivyx.system.pause", false, true),
              "Global shortcut allowed. identifier=com.Quivyx.system.pause quivyxEnabled=false axTrusted=true "
              "requiresAX=false");
}

TEST_F(EventsTest, KeyDownMissWithoutModifiersRecordsNothing)
{
    GlobalShortcutDiagnostics::KeyDownMiss miss;
    miss.eventFlags = 0x800000;
    const auto logs = record([&] {
        GlobalShortcutDiagnostics::keyDownDidNotMatch(miss);
        GlobalShortcutDiagnostics::shortcutMatched({"a", "b"});
    });
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0].message, "Shortcut matched for identifiers: a,b");
    EXPECT_EQ(logs[0].category, "D03");
}

TEST(FastPathMessages, Table)
{
    SelectionTriggerShortcutFastPath fastPath;
    fastPath.armedAt = Instant(std::chrono::seconds(100));
    fastPath.shortcut = commandC;
    fastPath.gesture = SelectionGestureType::click(2, QPointF(512, 300.5));
    fastPath.allowsDisabledGestureStandardToolbarRoute = true;
    const QString shortcut = commandC.displayString();
    EXPECT_EQ(CoreEventDiagnostics::fastPathArmedMessage(fastPath),
              "Selection trigger shortcut fast path armed timeoutMs=2000 settleDelayMs=25 shortcut=" + shortcut +
                  " disabledGestureBypass=true gesture=click(count: 2, location: (512.0, 300.5))");
    const auto drag = SelectionGestureType::drag(QPointF(10, 20), QPointF(110, 20));
    EXPECT_EQ(CoreEventDiagnostics::fastPathConsumedMessage("quickTrigger", fastPath, drag),
              "Selection trigger shortcut fast path consumed route=quickTrigger settleDelayMs=25 "
              "respectsToolbarDelay=true shortcut=" +
                  shortcut +
                  " disabledGestureBypass=true gesture=drag(startPoint: (10.0, 20.0), endPoint: (110.0, 20.0))");
    EXPECT_EQ(CoreEventDiagnostics::fastPathExpiredMessage("standardToolbar", fastPath, fastPath.armedAt + std::chrono::microseconds(2000400), drag),
              "Selection trigger shortcut fast path expired before route=standardToolbar shortcut=" + shortcut +
                  " ageMs=2000 gesture=drag(startPoint: (10.0, 20.0), endPoint: (110.0, 20.0)).");
    // Exactly two seconds old is still in time; a nanosecond later it is not.
    EXPECT_FALSE(fastPath.isExpired(fastPath.armedAt + std::chrono::seconds(2)));
    EXPECT_TRUE(fastPath.isExpired(fastPath.armedAt + std::chrono::seconds(2) + std::chrono::nanoseconds(1)));
    EXPECT_EQ(CoreEventDiagnostics::fastPathClearedMessage("new selection gesture began"),
              "Selection trigger shortcut fast path cleared. Reason: new selection gesture began");
}

TEST(SelectionRouteMessages, Table)
{
    EXPECT_EQ(SelectionRouteDiagnostics::fastPathStateMessage(false, false, 0.1),
              "STANDARD fastPath state used=false disabledGestureBypass=false debounceMs=100");
    EXPECT_EQ(SelectionRouteDiagnostics::fastPathStateMessage(true, true, 0.025),
              "STANDARD fastPath state used=true disabledGestureBypass=true debounceMs=25");
    EXPECT_EQ(SelectionRouteDiagnostics::gestureMessage("STANDARD handling started gesture=",
                                                        SelectionGestureType::click(2, QPointF(412.5, 300))),
              "STANDARD handling started gesture=click(count: 2, location: (412.5, 300.0))");
    EXPECT_EQ(SelectionRouteDiagnostics::optionalContent(std::nullopt), "nil");
}

TEST_F(EventsTest, ClassificationAndFetchEvents)
{
    TextContent content;
    content.text = "hello";
    content.bundleID = "org.gnome.gedit";
    const auto logs = record([&] {
        SelectionRouteDiagnostics::gestureIgnoredDuringFileDrag();
        SelectionRouteDiagnostics::commandCFallbackReturned(std::nullopt);
        SelectionRouteDiagnostics::fetchedViaMenuBarCopy(content);
        SelectionRouteDiagnostics::preliminaryHasNoSelection();
    });
    ASSERT_EQ(logs.size(), 4);
    EXPECT_EQ(logs[0].message, "Selection gesture ignored because a file drag trigger session is active.");
    EXPECT_EQ(logs[1].message, "Command-C fallback returned nil.");
    EXPECT_EQ(logs[2].message, "Fetched pasteboard selection via menu bar copy. " + content.diagnosticDescription());
    EXPECT_EQ(logs[3].message, "Preliminary result has no selection; no final classification.");
    for (const LogEntry& e : logs) EXPECT_EQ(e.category, "D04");
}

TEST(TriggerRoutingMessages, Table)
{
    using R = TriggerRoutingDiagnostics;
    EXPECT_EQ(R::unresolvedSummary(std::nullopt), "bundle=nil origin=none quickTriggers=0 enhancedTiming=none");
    EXPECT_EQ(R::resolutionSummary("com.a", "localOverride", 3, false),
              "bundle=com.a origin=localOverride quickTriggers=3 enhancedTiming=before");
    const auto gesture = SelectionGestureType::drag(QPointF(1, 2), QPointF(3, 4));
    EXPECT_EQ(
        R::standardRouteDetail(gesture, std::nullopt, true),
        "gesture=drag(startPoint: (1.0, 2.0), endPoint: (3.0, 4.0)) shortcutFastPath=none disabledGestureBypass=false");
    EXPECT_EQ(R::standardRouteDetail(gesture, commandC, true),
              "gesture=drag(startPoint: (1.0, 2.0), endPoint: (3.0, 4.0)) shortcutFastPath=" +
                  commandC.displayString() + " disabledGestureBypass=true");
    EXPECT_EQ(R::quickTriggerDetail("qt-1", R::QuickTriggerTargetKind::builtInAction),
              "trigger=qt-1 targetKind=Built-in");
    EXPECT_EQ(R::quickTriggerDetail("qt-2", R::QuickTriggerTargetKind::plugin), "trigger=qt-2 targetKind=QuivyxX");
    EXPECT_EQ(R::clipboardTriggerSummary(std::nullopt, true, "custom", false, std::nullopt, commandC),
              "bundle=nil enabled=true mode=custom usesGlobalShortcut=false storedShortcut=none effectiveShortcut=" +
                  commandC.displayString() + " runtimeRequiredShortcut=" + commandC.displayString() +
                  " triggersImmediately=false");
    EXPECT_EQ(R::clipboardTriggerSummary("com.b", false, "none", true, std::nullopt, std::nullopt),
              "bundle=com.b enabled=false mode=none usesGlobalShortcut=true storedShortcut=none effectiveShortcut=none "
              "runtimeRequiredShortcut=none triggersImmediately=false");
    EXPECT_EQ(R::routingContextMessage("clipboardTrigger", "clipboardTriggerRejected", "S", QStringLiteral("D")),
              "Trigger routing context route=clipboardTrigger reason=clipboardTriggerRejected S D");
    EXPECT_EQ(R::routingContextMessage("standardToolbar", "r", "S", std::nullopt),
              "Trigger routing context route=standardToolbar reason=r S");
}

TEST(StandardRouteMessages, Table)
{
    using S = StandardRouteDiagnostics;
    const std::vector<std::pair<QString, int>> thresholds = {
        {"one line", 130}, {"trailing\n", 180}, {"a\r\nb", 230}, {"", 130}, {"a\u2028b", 180}};
    for (const auto& [text, threshold] : thresholds) EXPECT_EQ(S::duplicateThreshold(text), threshold);
    EXPECT_EQ(S::duplicateMessage(130.5, 130),
              "STANDARD aborted reason=duplicate-selection-distance verticalDistance=130 threshold=130");
    EXPECT_EQ(S::debounceFiredMessage(true, 10.0, 10.0129),
              "STANDARD debounce fired fastPath=true elapsedSinceCallbackMs=12");
    EXPECT_EQ(S::debounceFiredMessage(false, 10.0, 9.997),
              "STANDARD debounce fired fastPath=false elapsedSinceCallbackMs=-3");
    EXPECT_EQ(S::preliminaryFetchMessage(FetchResult::menuBarActionAvailable(), std::nullopt, 10.5, 10.0, 10.75),
              "STANDARD preliminary fetch result=menuBarActionAvailable fetchedBundle=nil fetchMs=250 totalMs=750");
}

TEST_F(EventsTest, StandardRouteEventsReadTheClockOnlyInsideASession)
{
    const double start = StandardRouteDiagnostics::wallClockSeconds();
    clock.scheduler.advance(250ms);
    const auto logs = record([&] {
        StandardRouteDiagnostics::forwarding(start);
        StandardRouteDiagnostics::abortedRecheckRejected(std::nullopt);
        StandardRouteDiagnostics::abortedNoTriggerableContent(FetchResult::fileSelection());
    });
    ASSERT_EQ(logs.size(), 3);
    EXPECT_EQ(logs[0].message, "STANDARD forwarding target=direct totalMs=250");
    EXPECT_EQ(logs[1].message, "STANDARD aborted reason=recheck-rejected bundle=nil byConfig=false byShortcut=false");
    EXPECT_EQ(logs[2].message, "STANDARD aborted reason=no-triggerable-content final=fileSelection");
}

TEST(InputMessages, Table)
{
    using I = InputDiagnostics;
    EXPECT_EQ(I::mouseDownMessage(1, 0x0100, false),
              "INPUT mouseDown clickCount=1 modifierFlags=0 hasPendingGesture=false");
    EXPECT_EQ(I::mouseDownMessage(1, 0x100000, true),
              "INPUT mouseDown clickCount=1 modifierFlags=1048576 hasPendingGesture=true");
    EXPECT_EQ(
        I::visualOverlayMouseDownMessage(QPointF(100.5, 200.49), std::nullopt, std::nullopt, QStringLiteral("com.f")),
        "VISUAL-OVERLAY mouseDown point=(101,200) overlayBundle=nil overlayApp=nil fallbackFrontmost=com.f "
        "routedBundle=com.f");
    EXPECT_EQ(I::flagsChangedMessage(58, 0x180000, {}), "flagsChanged keyCode=0x3A flags=command+option keyCodes=[]");
    EXPECT_EQ(I::keyDownMessage(9, 0x110000 | 0x0008, {55}),
              "keyDown keyCode=0x9 current={flags=command,keyCodes=[0x37]}");
    EXPECT_EQ(I::describeShortcut(std::nullopt), "none");
    EXPECT_EQ(I::describeShortcut(commandC),
              commandC.displayString() + "{flags=command,modifierKeyCodes=[],keyCode=0x8,tapCount=1}");
    const std::vector<std::pair<double, int>> delays = {{0, 80}, {-1, 80}, {0.5, 200}, {0.01, 40}, {0.15, 150}};
    for (const auto& [setting, ms] : delays)
        EXPECT_TRUE(I::inFlightWaitingMessage(std::nullopt, SelectionGestureType::click(1, QPointF()),
                                              I::compatibilityDelay(setting))
                        .endsWith(" delayMs=" + QString::number(ms)))
            << setting;
    EXPECT_EQ(SelectionGestureType::drag(QPointF(300, 10), QPointF(100, 10.5)).logDescription(),
              "drag(direction=left,start=(300,10),end=(100,11))");
    EXPECT_EQ(SelectionGestureType::drag(QPointF(100, 10), QPointF(100, 50)).logDescription(),
              "drag(direction=right,start=(100,10),end=(100,50))");
    EXPECT_EQ(SelectionGestureType::click(2, QPointF(-0.5, 3.5)).logDescription(), "click(count=2,location=(-1,4))");
    I::QuickTriggerDescription trigger{"qt-9", "Swipe copy", true, commandC, {"swipeLeft", "doubleTap"}, "Quivyx"};
    EXPECT_EQ(I::describeQuickTrigger(trigger),
              "qt-9{name=Swipe copy,timing=after,shortcut=" + I::describeShortcut(commandC) +
                  ",gestures=swipeLeft+doubleTap,target=Quivyx}");
    EXPECT_EQ(I::hotkeyWithoutHandlerMessage(7, {{"b", 2}, {"a", 10}}),
              "Carbon hotkey event had no registered handler. id=7 registeredIDs=a:10,b:2");
    EXPECT_EQ(
        I::hotkeyBypassedMessage(std::nullopt, {}),
        "Ignoring Carbon hotkey because the trigger bypass hold shortcut is active. bundle=nil flags=none keyCodes=[]");
    EXPECT_EQ(
        I::hotkeyDispatchingMessage("x", 3, QStringLiteral("com.a"), {55, 61}),
        "Dispatching Carbon hotkey handler. identifier=x id=3 bundle=com.a flags=option+command keyCodes=[0x37,0x3D]");
}

TEST_F(EventsTest, InputSourcesAndCategories)
{
    frontmost = FrontmostApplicationInfo{QString(), QStringLiteral("com.apple.TextEdit")};
    const auto logs = record([] {
        InputDiagnostics::mouseDown(1, 0, false);
        InputDiagnostics::visualOverlayMouseDown(QPointF(1, 1), std::nullopt, std::nullopt, std::nullopt);
        InputDiagnostics::hotkeyEventReceived(3, InputDiagnostics::hotkeySignature, 2);
    });
    ASSERT_EQ(logs.size(), 3);
    EXPECT_EQ(logs[0].category, "D02");
    EXPECT_FALSE(logs[0].sourceApp);  // frontmost without a name
    EXPECT_EQ(logs[1].sourceApp, "Quivyx");
    EXPECT_EQ(logs[2].category, "D03");
    EXPECT_EQ(logs[2].message, "Carbon hotkey event received. id=3 signature=1366707058 registeredCount=2");
    EXPECT_TRUE(capturedLines()[0].contains("] [System] [D02] INPUT mouseDown clickCount=1 modifierFlags=0 "
                                            "hasPendingGesture=false"));
}

TEST_F(EventsTest, NoMessageIsFormattedOutsideASession)
{
    TextContent content;
    content.text = "x";
    ToolbarDiagnostics::layout(QSizeF(), QRectF(), QRectF(), 0, 0);
    StandardRouteDiagnostics::finalContentReady(content, 0);
    InputDiagnostics::hotkeyWithoutHandler(1, {});
    GlobalShortcutDiagnostics::allowed("x", true, true);
    EXPECT_TRUE(InMemoryLogStore::shared().snapshot().isEmpty());
    EXPECT_TRUE(capturedLines().isEmpty());
}

}  // namespace
