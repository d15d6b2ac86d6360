// End to end on the Xvfb desktop: gestures in xterm and in a GTK editor (zenity) reach the event
// monitor's callbacks; the copy fallback copies out of the GTK editor with Ctrl+C and puts another
// owner's clipboard back, and never sends Ctrl+C to xterm, whose selection is PRIMARY.
#include "appconfig/AppConfigManager.h"
#include "foundation/TestSupport.h"
#include "foundation/UserDefaults.h"
#include "input/EventMonitor.h"
#include "input/FallbackActor.h"
#include "input/ScreenRegionAnalyzer.h"
#include "input/VisualOverlayRuntimeState.h"
#include "platform/AccessibilityService.h"
#include "platform/KeyPoster.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11Platform.h"
#include "settings/PreferencesManager.h"
#include "platform/desktop/DesktopTestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Runs a tool to its end while our event loop keeps going (it may read from us).
QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    waitUntil([&] { return p.state() == QProcess::NotRunning; }, 15);
    return p.readAllStandardOutput();
}

void xdotool(const QStringList& args)
{
    run(QStringLiteral("xdotool"), args);
}

struct Program {
    explicit Program(const QString& program, const QStringList& args)
    {
        process.start(program, args);
        process.waitForStarted(5000);
    }
    ~Program()
    {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(3000);
    }
    QProcess process;
};

// The on-screen window with this title (display coordinates, grown by the frame).
std::optional<WindowInfo> findWindow(const QString& title)
{
    std::optional<WindowInfo> found;
    waitUntil(
        [&] {
            for (const WindowInfo& w :
                 Platform::current().windowServer->onScreenWindows().value_or(QList<WindowInfo>()))
                if (w.title == title && w.bounds.width() > 100) found = w;
            return found.has_value();
        },
        20);
    return found;
}

QPoint displayPoint(const WindowInfo& w, double dx, double dy)
{
    return QPoint(int(w.bounds.x() + dx), int(w.bounds.y() + dy));
}

void dragOnDisplay(QPoint from, QPoint to)
{
    xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"});
    for (int step = 1; step <= 5; ++step)
        xdotool({"mousemove", QString::number(from.x() + (to.x() - from.x()) * step / 5), QString::number(to.y())});
    xdotool({"mouseup", "1"});
}

void doubleClickOnDisplay(QPoint at)
{
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat", "2", "--delay", "60",
             "1"});
}

// The desktop's services, a configuration store of our own where swipes and double clicks open
// the toolbar without any shortcut, and a started event monitor that notes its gestures.
class InputX11Test : public ::testing::Test {
protected:
    InputX11Test()
    {
        testApplication<QApplication>("input_x11_test");
        platform.install();
        qputenv("QUIVYX_HOME", home.path().toUtf8());
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        preferences = std::make_unique<PreferencesManager>(UserDefaults::suite("test.input.x11." + id),
                                                           UserDefaults::suite("test.input.x11.standard." + id));
        AppConfigManager::Environment e;
        e.localFilePath = home.filePath("app_configs_local.json");
        e.subscriptionFilePath = home.filePath("app_configs_subscription.json");
        e.globalFilePath = home.filePath("app_configs_global.json");
        e.preferences = preferences.get();
        e.applicationLocation = [](const QString&) { return std::nullopt; };
        e.isAccessibilityTrusted = [] { return true; };
        store = std::make_unique<AppConfigManager>(e);
        AppBehaviorConfig& b = store->globalConfig.behavior;
        b.swipeRightTriggerShortcut.reset();
        b.swipeRightTriggerKey.reset();
        b.isSwipeLeftSelectionDisabled = false;
        b.isDoubleClickDisabled = false;
        b.isQuickPasteTriggerDisabled = true;
        store->globalConfig.quickTriggers.clear();
        overlayState = std::make_unique<VisualOverlayRuntimeState>(store.get());
        EventMonitor::Dependencies d;
        d.configs = store.get();
        d.preferences = preferences.get();
        d.overlayState = overlayState.get();
        d.isTrusted = [] { return true; };
        monitor = std::make_unique<EventMonitor>(d);
        monitor->onSelectionGestureWillBegin = [this] { events << "willBegin"; };
        monitor->onSelectionGesture = [this](const SelectionGestureType& g, const InputEvent&) {
            gestures << g;
            events << "gesture";
        };
        monitor->start();
    }
    ~InputX11Test() override { monitor.reset(); }

    bool waitForGesture(std::function<bool(const SelectionGestureType&)> matches)
    {
        return waitUntil(
            [&] {
                for (const SelectionGestureType& g : gestures)
                    if (matches(g)) return true;
                return false;
            },
            10);
    }

    X11Platform platform;
    QTemporaryDir home;
    std::unique_ptr<PreferencesManager> preferences;
    std::unique_ptr<AppConfigManager> store;
    std::unique_ptr<VisualOverlayRuntimeState> overlayState;
    std::unique_ptr<EventMonitor> monitor;
    QList<SelectionGestureType> gestures;
    QStringList events;
};

auto isDrag = [](const SelectionGestureType& g) { return g.isDrag() && g.endPoint.x() > g.startPoint.x() + 100; };
auto isDoubleClick = [](const SelectionGestureType& g) { return g.isClick() && g.count == 2; };

TEST_F(InputX11Test, GesturesInXterm)
{
    ASSERT_TRUE(monitor->isRunning());
    Program xterm("xterm", {"-T", "QuivyxGestureTerm", "-geometry", "60x12+200+200", "-e", "sh", "-c",
                            "for i in 1 2 3 4 5 6 7 8 9; do echo SELECTME quivyx words $i; done; sleep 120"});
    const std::optional<WindowInfo> w = findWindow("QuivyxGestureTerm");
    ASSERT_TRUE(w);
    xdotool({"windowactivate", "--sync", QString::number(w->windowNumber)});
    QThread::msleep(300);

    // Below the frame's title region of 45 points, as a user's press would be.
    dragOnDisplay(displayPoint(*w, 20, 80), displayPoint(*w, 300, 80));
    ASSERT_TRUE(waitForGesture(isDrag)) << events.join(' ').toStdString();
    doubleClickOnDisplay(displayPoint(*w, 60, 100));
    ASSERT_TRUE(waitForGesture(isDoubleClick)) << events.join(' ').toStdString();

    // The copy fallback in a terminal: no Ctrl+C (it would interrupt the program), CLIPBOARD left
    // alone, the selection read from PRIMARY because it was taken after the press.
    ASSERT_TRUE(platform.keyPoster().isFocusedWindowTerminal());
    gestures.clear();
    dragOnDisplay(displayPoint(*w, 20, 80), displayPoint(*w, 300, 80));
    ASSERT_TRUE(waitForGesture(isDrag));
    const qint64 clipboardBefore = Platform::current().pasteboard->changeCount();
    const std::optional<TextContent> content =
        awaitTask(FallbackActor::shared().readSelectionByCopy(gestures.last(), true, monitor->lastPressServerTime()));
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->text.contains(QStringLiteral("quivyx words"))) << content->text.toStdString();
    EXPECT_FALSE(content->canCut);
    EXPECT_FALSE(content->canPaste);
    EXPECT_EQ(Platform::current().pasteboard->changeCount(), clipboardBefore);
    QThread::msleep(200);
    EXPECT_EQ(xterm.process.state(), QProcess::Running);
}

TEST_F(InputX11Test, TheTitleBarBandLiesWhereTheTitleBarIs)
{
    ScreenRegionAnalyzer analyzer(store.get());
    auto regionIn = [&](const WindowInfo& w, double dy) {
        RunningApplication application;
        application.processIdentifier = w.ownerPID;
        application.localizedName = w.ownerName;
        return analyzer.region(application, QPointF(w.bounds.center().x(), w.bounds.top() + dy));
    };

    // xterm under openbox: the title bar is the window manager's, above the client, and the
    // terminal's first line is content.
    Program xterm("xterm", {"-T", "QuivyxBandTerm", "-geometry", "60x12+200+200", "-e", "sleep", "120"});
    const std::optional<WindowInfo> term = findWindow("QuivyxBandTerm");
    ASSERT_TRUE(term);
    ASSERT_GT(term->frameTitleBarHeight, 10);
    EXPECT_EQ(regionIn(*term, term->frameTitleBarHeight / 2), ScreenRegion::titleBar);
    EXPECT_EQ(regionIn(*term, term->frameTitleBarHeight + 6), ScreenRegion::contentArea);

    // A GTK window with a header bar draws its title bar inside the client: the band applies there.
    Program csd(
        "/usr/bin/python3",
        {qEnvironmentVariable("QUIVYX_SOURCE_DIR") + "/tests/input/x11/gtk_header_bar_window.py", "QuivyxBandCsd"});
    const std::optional<WindowInfo> headerBar = findWindow("QuivyxBandCsd");
    ASSERT_TRUE(headerBar);
    EXPECT_EQ(headerBar->frameTitleBarHeight, 0);
    EXPECT_EQ(regionIn(*headerBar, 20), ScreenRegion::titleBar);
    EXPECT_EQ(regionIn(*headerBar, 120), ScreenRegion::contentArea);
}

TEST_F(InputX11Test, GesturesInAGtkEditorAndTheCopyFallback)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("text.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 12; ++i) file.write("hello quivyx world and some more words\n");
    file.close();
    Program zenity("zenity", {"--text-info", "--editable", "--filename=" + file.fileName(), "--width=600",
                              "--height=400", "--title=QuivyxGestureEditor"});
    const std::optional<WindowInfo> w = findWindow("QuivyxGestureEditor");
    ASSERT_TRUE(w);
    xdotool({"windowactivate", "--sync", QString::number(w->windowNumber)});
    QThread::msleep(300);

    dragOnDisplay(displayPoint(*w, 30, 110), displayPoint(*w, 320, 110));
    ASSERT_TRUE(waitForGesture(isDrag)) << events.join(' ').toStdString();
    doubleClickOnDisplay(displayPoint(*w, 60, 130));
    ASSERT_TRUE(waitForGesture(isDoubleClick)) << events.join(' ').toStdString();
    ASSERT_FALSE(platform.keyPoster().isFocusedWindowTerminal());

    // Another application owns CLIPBOARD with three types; the copy fallback copies the selected
    // word (selected by keys: a double click under load may reach GTK as two clicks), then puts
    // the three back and serves them itself.
    Program owner(qEnvironmentVariable("QUIVYX_MULTI_OWNER"), {});
    ASSERT_TRUE(waitUntil([&] { return owner.process.readAllStandardOutput().contains("ready"); }, 10));
    ASSERT_TRUE(waitUntil([] { return !Platform::current().pasteboard->ownsContent(); }, 5));
    xdotool({"key", "ctrl+Home", "shift+ctrl+Right"});
    ASSERT_TRUE(waitUntil([] {
        return Platform::current().pasteboard->primarySelection().value_or(SelectionText{}).text ==
               QStringLiteral("hello");
    }));
    const std::optional<TextContent> content =
        awaitTask(FallbackActor::shared().readSelectionByCopy(gestures.last(), true));
    ASSERT_TRUE(content) << "CLIPBOARD now: " << run("xclip", {"-o", "-selection", "clipboard"}).toStdString()
                         << " focused kind " << int(platform.keyPoster().focusedWindowKind()) << " active window "
                         << run("xdotool", {"getactivewindow", "getwindowname"}).toStdString();
    EXPECT_EQ(content->text.toStdString(), "hello");
    EXPECT_EQ(content->source, SelectionSource::menuBarAction);
    EXPECT_TRUE(Platform::current().pasteboard->ownsContent());
    EXPECT_EQ(run("xclip", {"-o", "-selection", "clipboard", "-t", "UTF8_STRING"}), "user text");
    EXPECT_EQ(run("xclip", {"-o", "-selection", "clipboard", "-t", "text/html"}), "<b>user text</b>");
    EXPECT_EQ(run("xclip", {"-o", "-selection", "clipboard", "-t", "application/x-quivyx-private"}), "private bytes");
}

// Input over our own windows never reaches the monitor.
TEST_F(InputX11Test, GestureOnOurOwnWindowIsDropped)
{
    ASSERT_TRUE(monitor->isRunning());
    QWidget window;
    window.setWindowTitle("QuivyxOwnWindow");
    window.resize(500, 300);
    window.move(300, 300);
    window.show();
    const std::optional<WindowInfo> w = findWindow("QuivyxOwnWindow");
    ASSERT_TRUE(w);
    xdotool({"windowactivate", "--sync", QString::number(w->windowNumber)});
    QThread::msleep(300);
    dragOnDisplay(displayPoint(*w, 30, 120), displayPoint(*w, 300, 120));
    doubleClickOnDisplay(displayPoint(*w, 60, 150));
    waitUntil([] { return false; }, 1);
    EXPECT_TRUE(events.isEmpty()) << events.join(' ').toStdString();
}

}  // namespace
