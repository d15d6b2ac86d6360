// The X11 desktop families against real programs on the test session's display: xterm (no
// accessibility at all) and zenity's GTK text view (AT-SPI), under openbox.
#include "DesktopTestSupport.h"

#include "platform/x11/AtspiAccessibility.h"
#include "platform/x11/DBusUserNotifications.h"
#include "platform/x11/DesktopEntries.h"
#include "platform/x11/QtScreenCapture.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11WindowManager.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"

#include <QDBusConnection>
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <qguiapplication_platform.h>

#include <signal.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Started again with QUIVYX_TEST_MENU_APP set, this program is a small Qt window with an Edit
// menu, exposed to AT-SPI: the menu test's other application.
int runMenuApplication()
{
    static int argc = 1;
    static char name[] = "quivyx-menu-app";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("quivyx-menu-app"));
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Quit"), &app, &QApplication::quit);
    QMenu* edit = window.menuBar()->addMenu(QStringLiteral("&Edit"));
    auto report = [](const char* what) {
        std::printf("%s\n", what);
        std::fflush(stdout);
    };
    edit->addAction(QStringLiteral("&Copy"), QKeySequence(QStringLiteral("Ctrl+C")), [report] { report("copy"); });
    edit->addAction(QStringLiteral("Cu&t"), QKeySequence(QStringLiteral("Ctrl+X")), [report] { report("cut"); })
        ->setEnabled(false);
    edit->addAction(QStringLiteral("&Paste"), QKeySequence(QStringLiteral("Ctrl+V")), [report] { report("paste"); });
    edit->addSeparator();
    edit->addAction(QStringLiteral("&Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                    [report] { report("redo"); });
    edit->addMenu(QStringLiteral("&Find"))
        ->addAction(QStringLiteral("Find…"), QKeySequence(QStringLiteral("Ctrl+F")), [report] { report("find"); });
    window.resize(500, 300);
    window.show();
    return app.exec();
}

[[maybe_unused]] const bool isMenuApplication = [] {
    if (qEnvironmentVariableIsSet("QUIVYX_TEST_MENU_APP")) std::exit(runMenuApplication());
    return false;
}();

// A program started for one test and stopped (by its own process id) at the end.
class Program {
public:
    Program(const QString& program, const QStringList& arguments)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.start();
        m_process.waitForStarted(5000);
    }
    ~Program()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    qint32 pid() const { return qint32(m_process.processId()); }

private:
    QProcess m_process;
};

bool frontmostIs(X11Workspace& workspace, qint32 pid)
{
    auto front = workspace.frontmostApplication();
    return front && front->processIdentifier == pid;
}

}  // namespace

class X11Desktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testApplication(); }
};

TEST_F(X11Desktop, XtermIsFrontmostWithIdentityFrameAndWindowListEntry)
{
    X11Workspace workspace;
    X11WindowServer windowServer;
    AtspiAccessibility accessibility;
    Program xterm(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("quivyx-xterm-test"),
                                            QStringLiteral("-geometry"), QStringLiteral("80x24+200+150")});
    ASSERT_TRUE(waitUntil([&] { return frontmostIs(workspace, xterm.pid()); })) << "xterm never became frontmost";

    auto front = workspace.frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->bundleIdentifier, QStringLiteral("debian-xterm"));
    EXPECT_EQ(front->localizedName, QStringLiteral("XTerm"));
    EXPECT_EQ(front->activationPolicy, ActivationPolicy::regular);
    EXPECT_TRUE(front->executablePath.endsWith(QLatin1String("/xterm")));
    EXPECT_TRUE(front->isActive);
    bool listed = false;
    for (const auto& application : workspace.runningApplications())
        listed = listed || application.processIdentifier == xterm.pid();
    EXPECT_TRUE(listed);

    // The frame: the client area from the X server, grown by openbox's decorations.
    auto frame = windowServer.frontmostWindowFrame();
    ASSERT_TRUE(frame);
    const QString id =
        xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("quivyx-xterm-test")})
            .section(QLatin1Char('\n'), 0, 0);
    // xwininfo, not xdotool: xdotool counts the frame offset twice under a reparenting manager.
    const QString info = runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    auto value = [&](const char* key) {
        for (const QString& line : info.split(QLatin1Char('\n')))
            if (line.trimmed().startsWith(QLatin1String(key)))
                return line.section(QLatin1Char(':'), 1).trimmed().toDouble();
        return -1.0;
    };
    const QRectF client(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                        value("Height"));
    ASSERT_GT(client.width(), 0);
    EXPECT_TRUE(frame->contains(client)) << frame->x() << "," << frame->y() << " " << frame->width() << "x"
                                         << frame->height() << " client " << client.x() << "," << client.y() << " "
                                         << client.width() << "x" << client.height();
    EXPECT_GT(frame->height(), client.height());  // the title bar

    auto windows = windowServer.onScreenWindows();
    ASSERT_TRUE(windows);
    ASSERT_FALSE(windows->isEmpty());
    const WindowInfo& top = windows->first();
    EXPECT_EQ(top.ownerPID, xterm.pid());
    EXPECT_EQ(top.title, QStringLiteral("quivyx-xterm-test"));
    EXPECT_EQ(top.applicationIdentifier, QStringLiteral("debian-xterm"));
    EXPECT_EQ(top.ownerName, QStringLiteral("XTerm"));
    EXPECT_EQ(top.layer, WindowLevel::normal);
    EXPECT_DOUBLE_EQ(top.alpha, 1.0);
    EXPECT_EQ(top.bounds, *frame);
    const auto screens = windowServer.screens();
    ASSERT_EQ(screens.size(), 1);  // the test session's one Xvfb screen
    EXPECT_EQ(screens[0].frame, QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(screens[0].displayBounds, QRectF(0, 0, 1920, 1080));
    EXPECT_TRUE(screens[0].frame.contains(screens[0].visibleFrame));
    EXPECT_FALSE(screens[0].identifier.isEmpty());
    auto under = windowServer.windowAtPoint(frame->center());
    ASSERT_TRUE(under);
    EXPECT_EQ(under->ownerPID, xterm.pid());

    // xterm exposes nothing to AT-SPI: its window still has the window manager's frame.
    AXElementRef app = accessibility.application(xterm.pid());
    auto window = accessibility.copyAttributeValue(app, QStringLiteral("AXFocusedWindow"));
    ASSERT_TRUE(window.ok()) << window.error;
    ASSERT_TRUE(window.value.is<AXElementRef>());
    const AXElementRef windowElement = *window.value.get<AXElementRef>();
    EXPECT_EQ(*accessibility.copyAttributeValue(windowElement, QStringLiteral("AXRole")).value.get<QString>(),
              QStringLiteral("AXWindow"));
    auto position = accessibility.copyAttributeValue(windowElement, QStringLiteral("AXPosition"));
    auto size = accessibility.copyAttributeValue(windowElement, QStringLiteral("AXSize"));
    ASSERT_TRUE(position.ok() && size.ok());
    EXPECT_EQ(QRectF(*position.value.get<QPointF>(), *size.value.get<QSizeF>()), *frame);
    EXPECT_EQ(accessibility.copyAttributeValue(app, QStringLiteral("AXFocusedUIElement")).error, AXErrorCode::noValue);
    EXPECT_EQ(accessibility.copyAttributeValue(accessibility.systemWide(), QStringLiteral("AXFocusedUIElement")).error,
              AXErrorCode::noValue);
    EXPECT_TRUE(accessibility.isProcessTrusted());
}

// Until the window manager catches up with a closed active window, _NET_ACTIVE_WINDOW still names
// its id, which the X server may already have given to a new window: one it does not manage yet.
TEST_F(X11Desktop, AnActiveWindowTheWindowManagerDoesNotListIsNotFrontmost)
{
    X11Workspace workspace;
    X11WindowServer windowServer;
    xcb_connection_t* c = X11Connection::open();
    ASSERT_TRUE(c);
    xcb_screen_t* screen = X11Connection::screen(c);
    const xcb_atom_t activeAtom = X11Connection::atom("_NET_ACTIVE_WINDOW");
    const xcb_window_t unmanaged = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, unmanaged, screen->root, 40, 40, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const uint32_t pid = uint32_t(QCoreApplication::applicationPid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, unmanaged, X11Connection::atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                        1, &pid);
    const auto previous = X11Connection::property(c, screen->root, activeAtom, XCB_ATOM_WINDOW);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, activeAtom, XCB_ATOM_WINDOW, 32, 1, &unmanaged);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // done before the reads below

    auto front = workspace.frontmostApplication();
    EXPECT_FALSE(front && front->processIdentifier == qint32(pid));
    EXPECT_FALSE(windowServer.frontmostWindowFrame());

    if (previous && !previous->values32().isEmpty()) {
        const uint32_t value = previous->values32().first();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, activeAtom, XCB_ATOM_WINDOW, 32, 1, &value);
    } else {
        xcb_delete_property(c, screen->root, activeAtom);
    }
    xcb_destroy_window(c, unmanaged);
    xcb_flush(c);
    xcb_disconnect(c);
}

TEST_F(X11Desktop, WorkspaceReportsLaunchActivationAndQuitAndActivates)
{
    X11Workspace workspace;
    QStringList events;
    QList<qint32> pids;
    workspace.addObserver([&](const QString& name, const RunningApplication& application) {
        events << name;
        pids << application.processIdentifier;
    });
    auto first =
        std::make_unique<Program>(QStringLiteral("xterm"), QStringList{QStringLiteral("-T"), QStringLiteral("first")});
    ASSERT_TRUE(waitUntil([&] { return frontmostIs(workspace, first->pid()); })) << "first xterm not frontmost";
    auto second =
        std::make_unique<Program>(QStringLiteral("xterm"), QStringList{QStringLiteral("-T"), QStringLiteral("second")});
    ASSERT_TRUE(waitUntil([&] { return frontmostIs(workspace, second->pid()); })) << "second xterm not frontmost";
    const qint32 secondPid = second->pid();
    ASSERT_TRUE(waitUntil([&] {
        return events.contains(Workspace::didActivateApplicationNotification) && pids.contains(secondPid) &&
               events.count(Workspace::didLaunchApplicationNotification) >= 2;
    })) << events.join(QLatin1Char(' ')).toStdString();

    // Activate the first one again through the window manager.
    auto application = workspace.runningApplication(first->pid());
    ASSERT_TRUE(application);
    EXPECT_TRUE(workspace.activate(*application));
    ASSERT_TRUE(waitUntil([&] { return frontmostIs(workspace, first->pid()); }))
        << "activation did not bring the first back";

    const RunningApplication secondApplication = *workspace.runningApplication(secondPid);
    EXPECT_FALSE(workspace.isTerminated(secondApplication));
    events.clear();
    pids.clear();
    second.reset();
    ASSERT_TRUE(waitUntil([&] { return events.contains(Workspace::didTerminateApplicationNotification); }))
        << events.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(pids.contains(secondPid));
    EXPECT_TRUE(workspace.isTerminated(secondApplication));
}

// A program without windows is an application when a desktop entry runs it: the process scan finds
// it, and its end is told at once, long before the next scan.
TEST_F(X11Desktop, WindowlessApplicationsAreFoundByTheScanAndTheirEndToldAtOnce)
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");  // the test session's own
    ASSERT_FALSE(dataHome.isEmpty());
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("quivyx-windowless-tool"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    ASSERT_TRUE(QDir().mkpath(dataHome + QStringLiteral("/applications")));
    const QString entryPath = dataHome + QStringLiteral("/applications/quivyx-windowless-tool.desktop");
    QFile entry(entryPath);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Windowless Tool\nExec=" + program.toUtf8() + " 600\n");
    entry.close();
    struct EntryRemoval {
        QString path;
        ~EntryRemoval()
        {
            QFile::remove(path);
            DesktopEntries::shared().reload();
        }
    } removal{entryPath};
    DesktopEntries::shared().reload();

    X11Workspace scanning(0.2);
    QList<RunningApplication> launched;
    scanning.addObserver([&](const QString& name, const RunningApplication& application) {
        if (name == Workspace::didLaunchApplicationNotification) launched << application;
    });
    auto tool = std::make_unique<Program>(program, QStringList{QStringLiteral("600")});
    const qint32 pid = tool->pid();
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(launched.begin(), launched.end(), [&](const auto& a) { return a.processIdentifier == pid; });
    }));
    const RunningApplication application = launched.last();
    EXPECT_EQ(application.linuxIdentity, QStringLiteral("quivyx-windowless-tool"));
    EXPECT_EQ(application.localizedName, QStringLiteral("Windowless Tool"));
    EXPECT_EQ(application.activationPolicy, ActivationPolicy::accessory);

    X11Workspace watching(3600);  // knows the tool from the start; its scan never comes
    QList<qint32> terminated;
    watching.addObserver([&](const QString& name, const RunningApplication& application) {
        if (name == Workspace::didTerminateApplicationNotification) terminated << application.processIdentifier;
    });
    tool.reset();
    ASSERT_TRUE(waitUntil([&] { return terminated.contains(pid); }, 5));
    EXPECT_EQ(terminated, QList<qint32>{pid});
}

TEST_F(X11Desktop, OverrideRedirectOverlaysAreListedInFrontAtPopupLevel)
{
    X11WindowServer windowServer;
    QWidget overlay(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    overlay.setGeometry(300, 300, 400, 200);
    overlay.show();
    ASSERT_TRUE(waitUntil([&] {
        auto windows = windowServer.onScreenWindows();
        return windows && !windows->isEmpty() &&
               windows->first().ownerPID == qint32(QCoreApplication::applicationPid());
    }));
    const WindowInfo top = windowServer.onScreenWindows()->first();
    EXPECT_EQ(top.layer, WindowLevel::popUpMenu);
    EXPECT_EQ(top.bounds, QRectF(300, 300, 400, 200));
    overlay.hide();

    // A bare window without _NET_WM_PID: the X-Resource extension names its process, and its
    // opacity property is read.
    xcb_connection_t* c = X11Connection::open();
    ASSERT_TRUE(c);
    xcb_screen_t* screen = X11Connection::screen(c);
    const xcb_window_t bare = xcb_generate_id(c);
    const uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, bare, screen->root, 50, 60, 120, 90, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    const uint32_t opacity = 0x7fffffff;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, bare, X11Connection::atom("_NET_WM_WINDOW_OPACITY"),
                        XCB_ATOM_CARDINAL, 32, 1, &opacity);
    xcb_map_window(c, bare);
    xcb_flush(c);
    ASSERT_TRUE(waitUntil([&] {
        auto windows = windowServer.onScreenWindows();
        return windows && !windows->isEmpty() && windows->first().windowNumber == bare;
    }));
    const WindowInfo info = windowServer.onScreenWindows()->first();
    EXPECT_EQ(info.ownerPID, qint32(QCoreApplication::applicationPid()));
    EXPECT_NEAR(info.alpha, 0.5, 0.01);
    EXPECT_EQ(info.bounds, QRectF(50, 60, 120, 90));
    xcb_destroy_window(c, bare);
    xcb_disconnect(c);
}

TEST_F(X11Desktop, AtspiReadsFocusedElementAndSelectedTextOfGtkEditor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello quivyx world\nsecond line\n");
    file.close();

    X11Workspace workspace;
    AtspiAccessibility accessibility;
    Program zenity(QStringLiteral("zenity"), {QStringLiteral("--text-info"), QStringLiteral("--editable"),
                                              QStringLiteral("--filename=") + path, QStringLiteral("--width=600"),
                                              QStringLiteral("--height=400"), QStringLiteral("--title=quivyx-zenity")});
    ASSERT_TRUE(waitUntil([&] { return frontmostIs(workspace, zenity.pid()); }, 20)) << "zenity never became frontmost";

    // Put the caret in the text and select the first word with the keyboard.
    const QString id = xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("quivyx-zenity")})
                           .section(QLatin1Char('\n'), 0, 0);
    AXElementRef systemWide = accessibility.systemWide();
    const AXElementRef focused = waitForFocusedRole(accessibility, QStringLiteral("AXTextArea"));
    ASSERT_TRUE(focused) << "no focused text area";

    const qint32 pid = zenity.pid();
    EXPECT_EQ(accessibility.pid(focused).value, pid);
    QStringList notifications;
    auto observer = accessibility.createObserver(
        pid, [&](auto, const AXElementRef&, const QString& name) { notifications << name; });
    ASSERT_TRUE(observer.ok());
    EXPECT_EQ(accessibility.addNotification(observer.value, accessibility.application(pid),
                                            QStringLiteral("AXSelectedTextChanged")),
              AXErrorCode::success);
    EXPECT_EQ(accessibility.addNotification(observer.value, accessibility.application(pid),
                                            QStringLiteral("AXSelectedTextChanged")),
              AXErrorCode::notificationAlreadyRegistered);
    EXPECT_EQ(accessibility.addNotification(observer.value, focused, QStringLiteral("AXRowExpanded")),
              AXErrorCode::notificationUnsupported);

    // Real key events (XTEST): GTK ignores keys sent to a window with XSendEvent.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Home"), QStringLiteral("shift+ctrl+Right")});
    ASSERT_TRUE(waitUntil([&] {
        auto selected = accessibility.copyAttributeValue(focused, QStringLiteral("AXSelectedText"));
        return selected.ok() && *selected.value.get<QString>() == QLatin1String("hello");
    })) << "selection never read";
    auto range = accessibility.copyAttributeValue(focused, QStringLiteral("AXSelectedTextRange"));
    ASSERT_TRUE(range.ok());
    EXPECT_EQ(*range.value.get<AXRange>(), (AXRange{0, 5}));
    EXPECT_TRUE(accessibility.copyAttributeValue(focused, QStringLiteral("AXValue"))
                    .value.get<QString>()
                    ->startsWith(QLatin1String("hello quivyx world")));
    EXPECT_TRUE(accessibility.isAttributeSettable(focused, QStringLiteral("AXValue")).value);
    EXPECT_TRUE(accessibility.isAttributeSettable(focused, QStringLiteral("AXSelectedTextRange")).value);
    EXPECT_FALSE(accessibility.isAttributeSettable(focused, QStringLiteral("AXRole")).value);
    EXPECT_EQ(accessibility.copyAttributeValue(focused, QStringLiteral("AXNoSuchThing")).error,
              AXErrorCode::attributeUnsupported);
    EXPECT_TRUE(waitUntil([&] { return notifications.contains(QStringLiteral("AXSelectedTextChanged")); }));

    // Writing the range selects another word.
    EXPECT_EQ(accessibility.setAttributeValue(focused, QStringLiteral("AXSelectedTextRange"), AXRange{6, 6}),
              AXErrorCode::success);
    EXPECT_EQ(*accessibility.copyAttributeValue(focused, QStringLiteral("AXSelectedText")).value.get<QString>(),
              QStringLiteral("quivyx"));

    // The element at the text's position is the same text area; its window has the WM frame.
    auto position = accessibility.copyAttributeValue(focused, QStringLiteral("AXPosition"));
    auto size = accessibility.copyAttributeValue(focused, QStringLiteral("AXSize"));
    ASSERT_TRUE(position.ok() && size.ok());
    const QPointF center = QRectF(*position.value.get<QPointF>(), *size.value.get<QSizeF>()).center();
    auto atPoint = accessibility.elementAtPosition(systemWide, float(center.x()), float(center.y()));
    ASSERT_TRUE(atPoint.ok()) << atPoint.error;
    EXPECT_EQ(*accessibility.copyAttributeValue(atPoint.value, QStringLiteral("AXRole")).value.get<QString>(),
              QStringLiteral("AXTextArea"));
    auto app = accessibility.application(pid);
    auto window = accessibility.copyAttributeValue(app, QStringLiteral("AXFocusedWindow"));
    ASSERT_TRUE(window.ok());
    X11WindowServer windowServer;
    auto frame = windowServer.frontmostWindowFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(*accessibility.copyAttributeValue(*window.value.get<AXElementRef>(), QStringLiteral("AXPosition"))
                   .value.get<QPointF>(),
              frame->topLeft());

    // Focus leaving the text view (Ctrl+Tab) is observed, with the element that took it.
    AXElementRef newlyFocused;
    auto focusObserver = accessibility.createObserver(pid, [&](auto, const AXElementRef& element, const QString& name) {
        if (name == QLatin1String("AXFocusedUIElementChanged")) newlyFocused = element;
    });
    ASSERT_EQ(accessibility.addNotification(focusObserver.value, app, QStringLiteral("AXFocusedUIElementChanged")),
              AXErrorCode::success);
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Tab")});
    ASSERT_TRUE(waitUntil([&] { return !newlyFocused.isNull(); })) << "no focus notification";
    EXPECT_FALSE(newlyFocused == focused);
    EXPECT_TRUE(*accessibility.copyAttributeValue(newlyFocused, QStringLiteral("AXFocused")).value.get<bool>());
    accessibility.destroyObserver(focusObserver.value);
    accessibility.destroyObserver(observer.value);
}

TEST_F(X11Desktop, AHungApplicationCostsOnlyTheMessagingTimeout)
{
    X11Workspace workspace;
    AtspiAccessibility accessibility;
    Program zenity(QStringLiteral("zenity"), {QStringLiteral("--text-info"), QStringLiteral("--editable"),
                                              QStringLiteral("--title=quivyx-hung")});
    ASSERT_TRUE(waitUntil([&] { return frontmostIs(workspace, zenity.pid()); }, 20));
    AXElementRef text = waitForFocusedRole(accessibility, QStringLiteral("AXTextArea"));
    ASSERT_FALSE(text.isNull());
    ASSERT_TRUE(accessibility.copyAttributeValue(text, QStringLiteral("AXSelectedText")).ok());

    ASSERT_EQ(::kill(zenity.pid(), SIGSTOP), 0);
    EXPECT_EQ(accessibility.setMessagingTimeout(text, 0.3f), AXErrorCode::success);
    QElapsedTimer timer;
    timer.start();
    auto frozen = accessibility.copyAttributeValue(text, QStringLiteral("AXSelectedText"));
    const qint64 elapsed = timer.elapsed();
    ::kill(zenity.pid(), SIGCONT);
    EXPECT_EQ(frozen.error, AXErrorCode::cannotComplete);
    EXPECT_LT(elapsed, 1500);
    // The layer's thread is free again once the application answers.
    EXPECT_TRUE(
        waitUntil([&] { return accessibility.copyAttributeValue(text, QStringLiteral("AXSelectedText")).ok(); }, 10));
}

TEST_F(X11Desktop, PasswordFieldsAreSecureTextFieldsWhoseTextIsNeverRead)
{
    X11Workspace workspace;
    AtspiAccessibility accessibility;
    Program zenity(QStringLiteral("zenity"), {QStringLiteral("--password"), QStringLiteral("--title=quivyx-password")});
    ASSERT_TRUE(waitUntil([&] { return frontmostIs(workspace, zenity.pid()); }, 20));
    AXElementRef field = waitForFocusedRole(accessibility, QStringLiteral("AXTextField"));
    ASSERT_FALSE(field.isNull());
    xdotool({QStringLiteral("type"), QStringLiteral("hunter2")});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    EXPECT_TRUE(waitUntil([&] {
        auto range = accessibility.copyAttributeValue(field, QStringLiteral("AXSelectedTextRange"));
        return range.ok() && range.value.get<AXRange>()->length == 7;
    }));
    EXPECT_EQ(*accessibility.copyAttributeValue(field, QStringLiteral("AXSubrole")).value.get<QString>(),
              QStringLiteral("AXSecureTextField"));
    EXPECT_EQ(accessibility.copyAttributeValue(field, QStringLiteral("AXValue")).error, AXErrorCode::noValue);
    EXPECT_EQ(accessibility.copyAttributeValue(field, QStringLiteral("AXSelectedText")).error, AXErrorCode::noValue);
    auto both =
        accessibility.copyMultipleAttributeValues(field, {QStringLiteral("AXValue"), QStringLiteral("AXSelectedText")});
    ASSERT_TRUE(both.ok());
    for (const auto& value : both.value) EXPECT_TRUE(value.is<AXErrorValue>());
}

TEST_F(X11Desktop, ScreenCaptureWithAndWithoutOurOwnWindows)
{
    QWidget marker(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    marker.setStyleSheet(QStringLiteral("background: rgb(255, 0, 0);"));
    marker.setAutoFillBackground(true);
    QPalette palette = marker.palette();
    palette.setColor(QPalette::Window, Qt::red);
    marker.setPalette(palette);
    marker.setGeometry(600, 600, 120, 80);
    marker.show();
    QtScreenCapture capture;
    const QRectF area(610, 610, 100, 60);
    ASSERT_TRUE(waitUntil([&] {
        auto image = capture.capture(area, false);
        return image && image->pixelColor(50, 30) == QColor(Qt::red);
    })) << "our window never showed in the capture";
    auto without = capture.capture(area, true);
    ASSERT_TRUE(without);
    EXPECT_EQ(without->size(), QSize(100, 60));
    EXPECT_NE(without->pixelColor(50, 30), QColor(Qt::red));
    EXPECT_TRUE(marker.isVisible());  // shown again after the grab
}

TEST_F(X11Desktop, WindowManagerSeesTheCompositorAndKeepsOurWindowOnEveryDesktop)
{
    X11WindowManager windowManager;
    EXPECT_FALSE(windowManager.compositorRunning());  // openbox blends nothing
    // A compositor is whoever owns _NET_WM_CM_S0.
    xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_intern_atom_reply_t* cm = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "_NET_WM_CM_S0"), nullptr);
    ASSERT_TRUE(cm);
    QWidget owner;
    xcb_set_selection_owner(c, xcb_window_t(owner.winId()), cm->atom, XCB_CURRENT_TIME);
    EXPECT_TRUE(windowManager.compositorRunning());
    xcb_set_selection_owner(c, XCB_NONE, cm->atom, XCB_CURRENT_TIME);
    free(cm);
    EXPECT_FALSE(windowManager.compositorRunning());

    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.setGeometry(300, 300, 120, 80);
    panel.show();
    windowManager.showOnAllDesktops(quint32(panel.winId()));
    // The window manager answers the request in its own time.
    const QString onEveryDesktop = QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = 4294967295");
    QString desktop;
    EXPECT_TRUE(waitUntil([&] {
        desktop = runTool(QStringLiteral("xprop"),
                          {QStringLiteral("-id"), QString::number(panel.winId()), QStringLiteral("_NET_WM_DESKTOP")});
        return desktop == onEveryDesktop;
    })) << desktop.toStdString();
}

namespace {
// A notification server on the session bus, as a desktop shell would run it.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList summaries, bodies;
    QList<uint> replaced, closed;
public slots:
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("body-markup")}; }
    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int)
    {
        summaries << summary;
        bodies << body;
        replaced << replacesId;
        return replacesId ? replacesId : uint(summaries.size());
    }
    void CloseNotification(uint id) { closed << id; }
};
}  // namespace

TEST_F(X11Desktop, NotificationsGoToTheSessionsNotificationServer)
{
    DBusUserNotifications notifications;
    EXPECT_EQ(notifications.authorizationStatus(), UserNotificationAuthorization::denied);
    bool failed = false;
    notifications.add({QStringLiteral("a"), QStringLiteral("Title")},
                      [&](const QString& error) { failed = !error.isEmpty(); });
    EXPECT_TRUE(waitUntil([&] { return failed; }));

    NotificationServer server;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(
        bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server, QDBusConnection::ExportAllSlots));
    DBusUserNotifications live;
    EXPECT_EQ(live.authorizationStatus(), UserNotificationAuthorization::authorized);
    int done = 0;
    live.add({QStringLiteral("job"), QStringLiteral("Done"), QStringLiteral("Sub"), QStringLiteral("<b>1 & 2</b>")},
             [&](const QString& error) { done += error.isEmpty(); });
    ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    live.add({QStringLiteral("job"), QStringLiteral("Again")}, [&](const QString& error) { done += error.isEmpty(); });
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    live.removeDelivered(QStringLiteral("job"));
    ASSERT_TRUE(waitUntil([&] { return !server.closed.isEmpty(); }));
    EXPECT_EQ(server.summaries, (QStringList{QStringLiteral("Done"), QStringLiteral("Again")}));
    ASSERT_FALSE(server.bodies.isEmpty());
    EXPECT_EQ(server.bodies.first(), QStringLiteral("Sub\n&lt;b&gt;1 &amp; 2&lt;/b&gt;"));
    EXPECT_EQ(server.replaced, (QList<uint>{0, 1}));  // the same identifier replaces the bubble
    EXPECT_EQ(server.closed, QList<uint>{1});
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
}

namespace {
// The file manager's reveal interface, as a desktop's file manager offers it.
class FileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};
}  // namespace

TEST_F(X11Desktop, OpensFilesWithAnApplicationsArgumentVectorAndRevealsThroughTheFileManager)
{
    QTemporaryDir dir;
    X11Workspace workspace;
    // A desktop entry whose program creates the files it is given: each name arrives as one
    // argument, shell syntax and spaces included.
    const QString entryPath = dir.filePath(QStringLiteral("toucher.desktop"));
    QFile entry(entryPath);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Toucher\nExec=touch %F\n");
    entry.close();
    const QList<QUrl> files = {QUrl::fromLocalFile(dir.filePath(QStringLiteral("a b.txt"))),
                               QUrl::fromLocalFile(dir.filePath(QStringLiteral("$(touch pwned); c.txt")))};
    ASSERT_TRUE(workspace.openURLs(files, entryPath));
    EXPECT_TRUE(
        waitUntil([&] { return QFile::exists(files[0].toLocalFile()) && QFile::exists(files[1].toLocalFile()); }));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(workspace.openURLs(files, dir.filePath(QStringLiteral("missing.desktop"))));

    FileManager manager;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ASSERT_TRUE(
        bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(workspace.activateFileViewerSelecting({files[0]}));
    EXPECT_TRUE(waitUntil([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{files[0].toString(QUrl::FullyEncoded)});
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
}

TEST_F(X11Desktop, AFileNameReachesAShellOnlyAsAnArgumentOfItsOwn)
{
    QTemporaryDir dir;
    X11Workspace workspace;
    const QUrl file = QUrl::fromLocalFile(dir.filePath(QStringLiteral("$(touch pwned).txt")));
    auto writeEntry = [&](const QString& name, const QByteArray& exec) {
        QFile entry(dir.filePath(name));
        EXPECT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Toucher\nExec=" + exec + "\n");
        return entry.fileName();
    };
    // The field code inside the quoted script: the name would be read as shell code. Refused.
    const QString quoted = writeEntry(QStringLiteral("quoted.desktop"), "sh -c \"touch \\\"%f\\\"\"");
    EXPECT_FALSE(workspace.openURLs({file}, quoted));
    // The safe form: the name is the script's $0, quoted there.
    const QString safe = writeEntry(QStringLiteral("safe.desktop"), "sh -c \"touch \\\"$0\\\"\" %f");
    ASSERT_TRUE(workspace.openURLs({file}, safe));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(file.toLocalFile()); }));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

TEST_F(X11Desktop, AnAddressTheDesktopCannotOpenComesBackWithTheReason)
{
    QTemporaryDir dir;
    X11Workspace workspace;
    // A desktop without any browser or file handler: the real xdg-open finds nothing to run.
    const QByteArray empty = dir.path().toUtf8();
    const QList<std::pair<const char*, QByteArray>> environment = {
        {"BROWSER", empty + "/no-browser"}, {"XDG_DATA_HOME", empty},   {"XDG_DATA_DIRS", empty},
        {"XDG_CONFIG_HOME", empty},         {"XDG_CONFIG_DIRS", empty}, {"XDG_CURRENT_DESKTOP", {}}};
    QList<std::optional<QByteArray>> saved;
    for (const auto& [name, value] : environment) {
        saved << (qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        value.isEmpty() ? qunsetenv(name) : qputenv(name, value);
    }
    const QString missing = dir.filePath(QStringLiteral("missing file.txt"));
    struct Case {
        QUrl url;
        QString reason;
    };
    const Case cases[] = {
        {QUrl(QStringLiteral("https://example.com/a")),
         QStringLiteral("No application is set up to open https://example.com/a.")},
        {QUrl::fromLocalFile(missing), missing + QStringLiteral(" does not exist.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        std::optional<std::optional<QString>> outcome;
        workspace.openURL(c.url, [&](std::optional<QString> failure) { outcome = failure; });
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 20));
        EXPECT_EQ(*outcome, c.reason);
    }
    for (qsizetype i = 0; i < environment.size(); ++i)
        saved[i] ? qputenv(environment[i].first, *saved[i]) : qunsetenv(environment[i].first);
    // Entries read meanwhile came from the empty folders.
    DesktopEntries::shared().reload();
}

TEST_F(X11Desktop, MenusOfAnApplicationInTheMenuBarShapeAndPressable)
{
    X11Workspace workspace;
    AtspiAccessibility accessibility;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUIVYX_TEST_MENU_APP"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForStarted(5000));
    const qint32 pid = qint32(child.processId());
    ASSERT_TRUE(waitUntil([&] { return frontmostIs(workspace, pid); }, 20));

    const AXElementRef app = accessibility.application(pid);
    AXElementRef bar;
    ASSERT_TRUE(waitUntil(
        [&] {
            auto value = accessibility.copyAttributeValue(app, QStringLiteral("AXMenuBar"));
            if (value.ok()) bar = *value.value.get<AXElementRef>();
            return value.ok();
        },
        20))
        << "no menu bar";
    auto text = [&](const AXElementRef& element, const char* attribute) {
        auto value = accessibility.copyAttributeValue(element, QString::fromLatin1(attribute));
        return value.ok() && value.value.get<QString>() ? *value.value.get<QString>() : QString();
    };
    auto children = [&](const AXElementRef& element) {
        QList<AXElementRef> list;
        auto value = accessibility.copyAttributeValue(element, QStringLiteral("AXChildren"));
        if (value.ok())
            for (const auto& child : *value.value.get<AXValueList>())
                if (child.is<AXElementRef>()) list << *child.get<AXElementRef>();
        return list;
    };
    EXPECT_EQ(text(bar, "AXRole"), QStringLiteral("AXMenuBar"));
    AXElementRef editItem;
    for (const auto& item : children(bar)) {
        EXPECT_EQ(text(item, "AXRole"), QStringLiteral("AXMenuBarItem"));
        if (text(item, "AXTitle") == QLatin1String("Edit")) editItem = item;
    }
    ASSERT_FALSE(editItem.isNull());
    const auto menus = children(editItem);
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(text(menus[0], "AXRole"), QStringLiteral("AXMenu"));
    QMap<QString, AXElementRef> items;
    for (const auto& item : children(menus[0])) {
        EXPECT_EQ(text(item, "AXRole"), QStringLiteral("AXMenuItem"));
        items.insert(text(item, "AXTitle"), item);
    }
    ASSERT_TRUE(items.contains(QStringLiteral("Copy")) && items.contains(QStringLiteral("Cut")) &&
                items.contains(QStringLiteral("Redo")));
    const AXElementRef copy = items.value(QStringLiteral("Copy"));
    EXPECT_EQ(text(copy, "AXMenuItemCmdChar"), QStringLiteral("C"));
    EXPECT_EQ(*accessibility.copyAttributeValue(copy, QStringLiteral("AXMenuItemCmdModifiers")).value.get<qint64>(), 0);
    EXPECT_EQ(
        *accessibility.copyAttributeValue(items.value(QStringLiteral("Redo")), QStringLiteral("AXMenuItemCmdModifiers"))
             .value.get<qint64>(),
        AXMenuItemModifier::shift);
    EXPECT_TRUE(*accessibility.copyAttributeValue(copy, QStringLiteral("AXEnabled")).value.get<bool>());
    EXPECT_FALSE(*accessibility.copyAttributeValue(items.value(QStringLiteral("Cut")), QStringLiteral("AXEnabled"))
                      .value.get<bool>());
    EXPECT_FALSE(children(items.value(QStringLiteral("Find"))).isEmpty());  // a submenu
    EXPECT_TRUE(children(copy).isEmpty());

    EXPECT_TRUE(accessibility.copyActionNames(copy).value.contains(QStringLiteral("AXPress")));
    EXPECT_EQ(accessibility.performAction(copy, QStringLiteral("AXPress")), AXErrorCode::success);
    EXPECT_TRUE(waitUntil([&] { return child.readAllStandardOutput().contains("copy"); }, 10));
    child.terminate();
    child.waitForFinished(3000);
}

#include "X11DesktopTest.moc"
