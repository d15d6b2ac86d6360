#include "AccessFixture.h"

#include "access/AXManager.h"
#include "access/AccessibilityManager.h"
#include "foundation/NotificationCenter.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakeWindowServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using TA = TargetAssessment;
constexpr qint32 kApp = 500;

class EditableDetectionTest : public AccessTest {
protected:
    AXElementRef el(const QString& role, const QMap<QString, AXValue>& attributes = {})
    {
        return ax().addElement(kApp, role, attributes);
    }
    TA assess(const AXElementRef& e) { return EditableTextInputDetection::assess(AccessUIElement(e)); }
};

TEST_F(EditableDetectionTest, AssessmentRules)
{
    AXElementRef disabled = el("AXTextField", {{"AXEnabled", false}});
    ax().setSettable(disabled, "AXSelectedTextRange");
    EXPECT_EQ(assess(disabled), TA::readOnly);

    AXElementRef secure = el("AXButton", {{"AXSubrole", "AXSecureTextField"}});
    ax().setSettable(secure, "AXValue");
    EXPECT_EQ(assess(secure), TA::editable);

    EXPECT_EQ(assess(el("AXGroup")), TA::indeterminate);
    EXPECT_EQ(assess(el("AXStaticText")), TA::readOnly);

    AXElementRef web = el("AXWebArea");
    ax().setSettable(web, "AXValue");
    EXPECT_EQ(assess(web), TA::readOnly);

    AXElementRef bare = ax().addElement(kApp, "", {});
    ax().removeAttribute(bare, "AXRole");
    EXPECT_EQ(assess(bare), TA::indeterminate);
    ax().setAttribute(bare, "AXNumberOfCharacters", 5);
    EXPECT_EQ(assess(bare), TA::readOnly);
    ax().setSettable(bare, "AXSelectedTextRange");
    EXPECT_EQ(assess(bare), TA::editable);
}

TEST_F(EditableDetectionTest, AncestryStopsAtSixElements)
{
    AXElementRef area = el("AXTextArea");
    ax().setSettable(area, "AXValue");
    AXElementRef text = el("AXStaticText");
    ax().addChildren(area, {text});
    auto [assessment, found] = EditableTextInputDetection::assessAncestry(std::make_shared<AccessUIElement>(text));
    EXPECT_EQ(assessment, TA::editable);
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)->element(), area);

    // A text field as the seventh element is never examined.
    AXElementRef field = el("AXTextField");
    ax().setSettable(field, "AXValue");
    AXElementRef parent = field;
    AXElementRef leaf;
    for (int i = 0; i < 6; ++i) {
        leaf = el("AXGroup");
        ax().addChildren(parent, {leaf});
        parent = leaf;
    }
    auto deep = EditableTextInputDetection::assessAncestry(std::make_shared<AccessUIElement>(leaf));
    EXPECT_EQ(deep.first, TA::indeterminate);
    EXPECT_FALSE(deep.second);
}

TEST_F(EditableDetectionTest, FocusedInputProbe)
{
    AXElementRef field = ax().addFocusedTextField(kApp, "hello", "ell");
    AXElementRef inner = el("AXGroup");
    ax().addChildren(field, {inner});
    ax().setFocusedElement(inner);
    AXFocusedTextInputProbe probe;
    auto found = probe.findFocusedTextInput(kApp);
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)->element(), field);

    // A time-out on the application element does not fall back to the system-wide element.
    ax().setAttributeError(ax().application(kApp), "AXFocusedUIElement", AXErrorCode::cannotComplete);
    EXPECT_FALSE(probe.focusedElement(kApp));
    // A system-wide focused element of another process is not taken.
    ax().setAttributeError(ax().application(kApp), "AXFocusedUIElement", AXErrorCode::noValue);
    AXElementRef elsewhere = ax().addFocusedTextField(kApp + 1, "x", "x");
    ax().setFocusedElement(elsewhere);
    EXPECT_FALSE(probe.focusedElement(kApp));
}

class AXManagerTest : public EditableDetectionTest {
protected:
    AXManagerTest()
    {
        RunningApplication app;
        app.processIdentifier = kApp;
        app.bundleIdentifier = "org.example.editor";
        app.activationPolicy = ActivationPolicy::regular;
        workspace().setApplications({app});
        workspace().setFrontmost(kApp, false);
        platform.windowServer().setScreens(
            {FakeWindowServer::makeScreen(QRectF(0, 0, 1000, 800), QRectF(0, 0, 1000, 800), "S")});
        ax().setTrusted(true);
        AccessibilityManager::shared().refreshTrust();
        clock.scheduler.runDue();
        AXMenuCommandProbe::shared().clearCache();
    }
    RunningApplication front() { return *workspace().frontmostApplication(); }
    AXManager manager;
};

TEST_F(AXManagerTest, IgnoredElementsUseFlippedPoints)
{
    AXElementRef dock = el("AXDockItem");
    ax().placeElement(dock, QRectF(0, 700, 100, 100));  // display y 700..800 = screen y 0..100
    AXElementRef area = el("AXTextArea");
    ax().placeElement(area, QRectF(200, 0, 100, 100));
    EXPECT_TRUE(manager.isIgnoredElementAtPoint(QPointF(50, 50)));
    EXPECT_FALSE(manager.isIgnoredElementAtPoint(QPointF(250, 750)));
    ax().setAttributeError(dock, "AXRole", AXErrorCode::cannotComplete);
    EXPECT_FALSE(manager.isIgnoredElementAtPoint(QPointF(50, 50)));
}

TEST_F(AXManagerTest, SelectedTextWithAbilities)
{
    AXElementRef field = ax().addFocusedTextField(kApp, "hello world", "world");
    ax().placeElement(field, QRectF(0, 0, 400, 100));
    ax().setMenuBar(kApp, {FakeAccessibility::Menu{"Edit", {}, {{"Cut"}, {"Paste"}}}});
    AXManager::SelectedText text = awaitTask(manager.selectedText(QPointF(10, 750), false));
    EXPECT_EQ(text.text, "world");
    EXPECT_TRUE(text.canCut);
    EXPECT_TRUE(text.canPaste);

    // A read-only point: no cut or paste even with the menu enabling them.
    AXElementRef label = el("AXStaticText");
    ax().placeElement(label, QRectF(0, 0, 50, 50));
    text = awaitTask(manager.selectedText(QPointF(10, 790), false));
    EXPECT_FALSE(text.canCut || text.canPaste);

    // An empty selection with a number value gives its digits; an empty value fails.
    ax().setAttribute(field, "AXSelectedText", "");
    ax().setAttribute(field, "AXValue", 42);
    EXPECT_EQ(awaitTask(manager.selectedText(QPointF(10, 750), false)).text, "42");
    ax().setAttribute(field, "AXValue", "");
    EXPECT_THROW(awaitTask(manager.selectedText(QPointF(10, 750), false)), AXManager::NoValueError);

    qputenv("APP_SANDBOX_CONTAINER_ID", "x");
    EXPECT_THROW(awaitTask(manager.selectedText(QPointF(10, 750), false)), AXManager::NoValueError);
    EXPECT_FALSE(manager.elementAtPointer(QPointF(10, 750)));
    EXPECT_FALSE(manager.frontmostWindowFrame());
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
}

TEST_F(AXManagerTest, FocusAndPointTests)
{
    AXElementRef field = ax().addFocusedTextField(kApp, "abc", "b");
    ax().placeElement(field, QRectF(100, 100, 200, 50));
    EXPECT_TRUE(manager.frontmostAppHasFocusedTextElement());
    // 1 point left of the frame counts, 3 points left does not (screen y = 800 - 120).
    EXPECT_TRUE(manager.isPointInFocusedEditableElement(front(), QPointF(99, 680)));
    EXPECT_FALSE(manager.isPointInFocusedEditableElement(front(), QPointF(97, 680)));
    // Nothing under the point: the focus decides.
    EXPECT_EQ(manager.assessEditableTargetAtPoint(QPointF(900, 10), false), TA::editable);
    // A background application: nothing.
    RunningApplication other;
    other.processIdentifier = kApp + 7;
    EXPECT_FALSE(manager.focusedEditableElement(other));

    EXPECT_EQ(AXManager::editCapabilities(AXCommandAvailability::enabled, AXCommandAvailability::enabled,
                                          TA::indeterminate, false),
              std::make_pair(false, false));
    EXPECT_EQ(AXManager::editCapabilities(AXCommandAvailability::enabled, AXCommandAvailability::disabled,
                                          TA::indeterminate, true),
              std::make_pair(true, false));

    ax().setTrusted(false);
    AccessibilityManager::shared().refreshTrust();
    clock.scheduler.runDue();
    EXPECT_EQ(manager.assessEditableTargetAtPoint(QPointF(99, 680), false), TA::readOnly);
    ax().setTrusted(true);
    AccessibilityManager::shared().refreshTrust();
    clock.scheduler.runDue();
}

TEST_F(AXManagerTest, WindowFrameAndPasteTargets)
{
    AXElementRef window = el("AXWindow");
    ax().placeElement(window, QRectF(10, 20, 300, 200));
    ax().setAttribute(ax().application(kApp), "AXFocusedWindow", window);
    EXPECT_EQ(manager.frontmostWindowFrame(), QRectF(10, 20, 300, 200));

    AXElementRef field = ax().addFocusedTextField(kApp, "abc", "b");
    ClipboardHistoryPasteTarget target = awaitTask(manager.capturePasteTarget(front()));
    ASSERT_TRUE(target.focusedTextElement);
    EXPECT_EQ((*target.focusedTextElement)->element(), field);

    ax().clearFocus();
    ax().clearRecords();
    ax().setSettable(ax().application(kApp), "AXFocusedUIElement");
    EXPECT_TRUE(manager.restorePasteTargetFocus(front(), target.focusedTextElement));
    bool rangeRestored = false;
    for (const auto& w : ax().writes())
        if (w.attribute == "AXSelectedTextRange") rangeRestored = true;
    EXPECT_TRUE(rangeRestored);

    const RunningApplication editor = front();
    workspace().terminate(kApp);
    ax().clearRecords();
    EXPECT_FALSE(manager.restorePasteTargetFocus(editor, target.focusedTextElement));
    EXPECT_EQ(ax().writes().size(), 0);
}

}  // namespace

namespace {

TEST_F(AXManagerTest, ElectronAccessibilityIsAttemptedOncePerProcess)
{
    QTemporaryDir bundle;
    QDir(bundle.path()).mkpath("resources");
    QFile asar(bundle.path() + "/resources/app.asar");
    ASSERT_TRUE(asar.open(QIODevice::WriteOnly));
    asar.close();
    RunningApplication electron = front();
    electron.executablePath = bundle.path() + "/editor";
    auto manualWrites = [&] {
        int n = 0;
        for (const auto& w : ax().writes())
            if (w.attribute == "AXManualAccessibility") ++n;
        return n;
    };
    manager.enableElectronAccessibilityIfNeeded(electron);
    manager.enableElectronAccessibilityIfNeeded(electron);
    EXPECT_EQ(manualWrites(), 1);
    RunningApplication plain = front();
    plain.processIdentifier = kApp + 1;
    manager.enableElectronAccessibilityIfNeeded(plain);
    EXPECT_EQ(manualWrites(), 1);
}

TEST_F(AXManagerTest, MouseDownMonitorIsInstalledOnceWhenTrusted)
{
    manager.startMouseDownMonitor();
    manager.startMouseDownMonitor();
    InputEvent down;
    down.type = InputEventType::leftMouseDown;
    down.locationInWindow = QPointF(10, 10);
    const int before = ax().callCount();
    platform.inputMonitor().emitEvent(down);
    EXPECT_GT(ax().callCount(), before);
}

}  // namespace

TEST_F(AXManagerTest, PermissionIsPolledOnlyWhileItCanChange)
{
    // The answer moves while the check runs: polled every second, the change announced.
    ax().setTrusted(true);
    int announced = 0;
    const NotificationCenter::Token token = NotificationCenter::defaultCenter().addObserver(
        AccessibilityManager::permissionDidChangeNotification, [&](const Notification&) { ++announced; });
    const int pending = clock.scheduler.pendingCount();
    {
        AccessibilityManager changing;
        EXPECT_EQ(clock.scheduler.pendingCount(), pending + 1);
        ax().setTrusted(false);
        clock.scheduler.advance(fromSeconds(AccessibilityManager::pollInterval));
        clock.scheduler.runDue();
        QCoreApplication::processEvents();
        EXPECT_FALSE(changing.isTrusted());
        EXPECT_EQ(announced, 1);
    }
    // Fixed for the process: nothing is scheduled, so an idle process is never woken.
    ax().setTrustCanChange(false);
    ax().setTrusted(true);
    {
        AccessibilityManager fixed;
        EXPECT_TRUE(fixed.isTrusted());
        EXPECT_EQ(clock.scheduler.pendingCount(), pending);
    }
    ax().setTrustCanChange(true);
    NotificationCenter::defaultCenter().removeObserver(token);
}
