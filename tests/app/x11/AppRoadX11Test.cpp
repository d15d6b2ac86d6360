// End to end on the Xvfb desktop with openbox: the real quivyx binary, started as a user would (no
// test switches, a private home whose settings finish the guide and take a plain drag), shows its
// toolbar for a word dragged over in xterm, in a GTK editor and in a Qt line edit, and its items
// act on that selection.
#include "appconfig/AppConfigManager.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/TestSupport.h"
#include "foundation/UserDefaults.h"
#include "platform/AccessibilityService.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/desktop/DesktopTestSupport.h"
#include "platform/x11/X11Platform.h"
#include "app/x11/PlainDragHome.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>

#include <csignal>

namespace {

QString roadTool(const QString& program, const QStringList& arguments)
{
    return runToolProcessingEvents(program, arguments);
}

QString clipboardText(const char* selection = "clipboard")
{
    return roadTool(QStringLiteral("xclip"), {"-o", "-selection", selection});
}

// A press, a few steps and a release, as a hand makes a selection.
void dragAcross(QPoint from, QPoint to)
{
    QStringList args{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.1", "mousedown",
                     "1"};
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        args << "sleep"
             << "0.05"
             << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    args << "sleep"
         << "0.1"
         << "mouseup"
         << "1";
    roadTool(QStringLiteral("xdotool"), args);
}

class AppRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testApplication<QApplication>("app_road_x11_test");
        static QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        qputenv("QUIVYX_HOME", home.path().toUtf8());
        homePath() = home.path();
        static X11Platform platform;
        platform.install();

        // The toolbar hot key (off by default) at its default Shift+Ctrl+B.
        sharedDefaults().set(QStringLiteral("isHotkeyTriggerEnabled"), true);
        ASSERT_TRUE(preparePlainDragHome());
    }

    static QString& homePath()
    {
        static QString path;
        return path;
    }

    static QProcessEnvironment quivyxEnvironment()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QUIVYX_TESTING"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("QUIVYX_HOME"), homePath());
        env.insert(QStringLiteral("XDG_DATA_HOME"), homePath() + QStringLiteral("/data"));
        env.insert(QStringLiteral("QUIVYX_REPORT_READY"), QStringLiteral("1"));
        // The toolbar's items are found by their accessible names.
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        return env;
    }

    void SetUp() override
    {
        quivyx.setProcessEnvironment(quivyxEnvironment());
        quivyx.start(qEnvironmentVariable("QUIVYX_BINARY"), {});
        ASSERT_TRUE(quivyx.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] { return stderrText().contains("Quivyx: ready"); }, 30))
            << stderrText().toStdString();
    }

    void TearDown() override
    {
        if (quivyx.processId() > 0) ::kill(pid_t(quivyx.processId()), SIGTERM);
        if (!quivyx.waitForFinished(10000)) quivyx.kill();
        if (editor.state() != QProcess::NotRunning) {
            editor.kill();
            editor.waitForFinished(3000);
        }
    }

    QString stderrText()
    {
        m_stderr += QString::fromUtf8(quivyx.readAllStandardError());
        return m_stderr;
    }

    // The editor's top-level window once it is mapped, activated.
    std::optional<WindowInfo> activateWindowTitled(const QString& title)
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
        if (!found) return found;
        const QString id = QString::number(found->windowNumber);
        roadTool("xdotool", {"windowactivate", "--sync", id});
        waitUntil([&] { return roadTool("xdotool", {"getactivewindow"}) == id; });
        return found;
    }

    // The toolbar panel of the quivyx process, in display coordinates (top left origin). The process
    // runs beside the test: on a loaded machine it answers a gesture after seconds.
    std::optional<QRect> waitForToolbar(double seconds = 30)
    {
        std::optional<QRect> panel;
        waitUntil(
            [&] {
                for (const WindowInfo& w :
                     Platform::current().windowServer->onScreenWindows().value_or(QList<WindowInfo>())) {
                    if (w.ownerPID != quivyx.processId() || w.bounds.width() < 60) continue;
                    panel = w.bounds.toRect();
                }
                return panel.has_value();
            },
            seconds);
        return panel;
    }

    void saveGrab(const QRect& area, const QString& name)
    {
        const QString folder = testEnvironmentPath("QUIVYX_ROAD_GRABS");
        QDir().mkpath(folder);
        const QPixmap grab = QGuiApplication::primaryScreen()->grabWindow(0, area.x() - 40, area.y() - 40,
                                                                          area.width() + 80, area.height() + 80);
        EXPECT_TRUE(grab.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // The centre of the toolbar item with this accessible name: from the element under the panel's
    // centre up to the panel's root, then down through its children.
    std::optional<QPoint> toolbarItem(const QRect& panel, const QString& name)
    {
        AccessibilityService& ax = *Platform::current().accessibility;
        auto text = [&](const AXElementRef& e, const char* attribute) {
            const auto value = ax.copyAttributeValue(e, QString::fromLatin1(attribute));
            return value.ok() && value.value.get<QString>() ? *value.value.get<QString>() : QString();
        };
        std::optional<QPoint> found;
        waitUntil(
            [&] {
                auto hit = ax.elementAtPosition(ax.systemWide(), float(panel.center().x()), float(panel.center().y()));
                if (!hit.ok() || !hit.value) return false;
                AXElementRef root = hit.value;
                for (int up = 0; up < 8; ++up) {
                    const auto parent = ax.copyAttributeValue(root, QStringLiteral("AXParent"));
                    if (!parent.ok() || !parent.value.get<AXElementRef>() || !*parent.value.get<AXElementRef>()) break;
                    const AXElementRef next = *parent.value.get<AXElementRef>();
                    const QString role = text(next, "AXRole");
                    if (role == QLatin1String("AXApplication") || role == QLatin1String("AXWindow")) break;
                    root = next;
                }
                QList<AXElementRef> queue{root};
                for (int visited = 0; !queue.isEmpty() && visited < 400; ++visited) {
                    const AXElementRef e = queue.takeFirst();
                    if (text(e, "AXTitle") == name) {
                        const auto frame = ax.copyAttributeValue(e, QStringLiteral("AXFrame"));
                        if (frame.ok() && frame.value.get<QRectF>())
                            found = frame.value.get<QRectF>()->center().toPoint();
                        return found.has_value();
                    }
                    const auto children = ax.copyAttributeValue(e, QStringLiteral("AXChildren"));
                    if (!children.ok() || !children.value.get<AXValueList>()) continue;
                    for (const AXValue& child : *children.value.get<AXValueList>())
                        if (child.get<AXElementRef>() && *child.get<AXElementRef>())
                            queue << *child.get<AXElementRef>();
                }
                return false;
            },
            10);
        return found;
    }

    // A client window's area without the window manager's frame, top left origin (xdotool's
    // geometry counts the frame twice under openbox).
    static QRect clientArea(quint32 window)
    {
        QRect area;
        for (const QString& line : roadTool("xwininfo", {"-id", QString::number(window)}).split('\n')) {
            const int value = line.section(':', 1).trimmed().toInt();
            if (line.contains("Absolute upper-left X:")) area.moveLeft(value);
            if (line.contains("Absolute upper-left Y:")) area.moveTop(value);
            if (line.trimmed().startsWith("Width:")) area.setWidth(value);
            if (line.trimmed().startsWith("Height:")) area.setHeight(value);
        }
        return area;
    }

    void click(QPoint at)
    {
        roadTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    }

    QProcess quivyx;
    QProcess editor;
    QString m_stderr;
};

TEST_F(AppRoad, DragInXtermShowsTheToolbarAndCopyTakesTheWord)
{
    editor.start("xterm", {"-T", "QuivyxRoadTerm", "-geometry", "60x8+200+200", "-e", "sh", "-c",
                           "printf '\\n\\n\\n   quivyxroad other words\\n'; exec sleep 600"});
    ASSERT_TRUE(editor.waitForStarted(5000));
    const std::optional<WindowInfo> term = activateWindowTitled("QuivyxRoadTerm");
    ASSERT_TRUE(term);
    const QPoint origin = clientArea(term->windowNumber).topLeft();
    // A word on the fourth row, clear of the band at the window's top that counts as its title bar.
    // The default 6 x 13 font: the word fills columns 3 to 12 of the fourth row.
    const QPoint release = origin + QPoint(2 + 6 * 13 + 1, 2 + 13 * 3 + 6);
    dragAcross(origin + QPoint(2 + 6 * 3 + 1, release.y() - origin.y()), release);
    // The drag's events are sent; xterm takes PRIMARY once it has handled the release.
    QString selected;
    ASSERT_TRUE(waitUntil([&] {
        selected = clipboardText("primary");
        return selected.startsWith(QStringLiteral("quivyxroa"));
    })) << selected.toStdString();

    const std::optional<QRect> panel = waitForToolbar();
    ASSERT_TRUE(panel) << stderrText().toStdString();
    // By the selection: within a toolbar's height of the release point.
    EXPECT_LT(qAbs(panel->center().y() - release.y()), 120) << panel->y();
    saveGrab(*panel, QStringLiteral("xterm-toolbar"));
    // Reading the terminal's selection left the clipboard alone.
    EXPECT_EQ(clipboardText(), QString());

    const std::optional<QPoint> copy = toolbarItem(*panel, QStringLiteral("Copy"));
    ASSERT_TRUE(copy);
    click(*copy);
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == selected; })) << clipboardText().toStdString();
}

TEST_F(AppRoad, DragInTheGtkEditorShowsTheToolbarAndCopyTakesTheSelection)
{
    QTemporaryDir dir;
    QFile text(dir.filePath("road.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    for (int line = 0; line < 12; ++line) text.write("gtkroad words to cut from here\n");
    text.close();
    editor.start("zenity", {"--text-info", "--editable", "--title", "QuivyxRoadGtk", "--width", "520", "--height",
                            "420", "--filename", text.fileName()});
    ASSERT_TRUE(editor.waitForStarted(5000));
    ASSERT_TRUE(activateWindowTitled("QuivyxRoadGtk"));
    AccessibilityService& ax = *Platform::current().accessibility;
    const AXElementRef view = waitForFocusedRole(ax, QStringLiteral("AXTextArea"));
    ASSERT_TRUE(view);
    auto value = [&] {
        const auto v = ax.copyAttributeValue(view, QStringLiteral("AXValue"));
        return v.ok() && v.value.get<QString>() ? *v.value.get<QString>() : QString();
    };
    const QString before = value();
    const auto frame = ax.copyAttributeValue(view, QStringLiteral("AXFrame"));
    ASSERT_TRUE(frame.ok() && frame.value.get<QRectF>());
    const QRect area = frame.value.get<QRectF>()->toRect();

    // Well inside the text, clear of the band at the window's top that counts as its title bar.
    const QPoint release(area.left() + 140, area.top() + 100);
    dragAcross(QPoint(area.left() + 20, release.y()), release);
    QString selected;
    ASSERT_TRUE(waitUntil([&] {
        selected = clipboardText("primary");
        return selected.size() >= 5 && before.contains(selected);
    })) << selected.toStdString();

    const std::optional<QRect> panel = waitForToolbar();
    ASSERT_TRUE(panel) << stderrText().toStdString();
    EXPECT_LT(qAbs(panel->center().y() - release.y()), 120) << panel->y();
    saveGrab(*panel, QStringLiteral("gtk-toolbar"));

    const std::optional<QPoint> copy = toolbarItem(*panel, QStringLiteral("Copy"));
    ASSERT_TRUE(copy);
    click(*copy);
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == selected; })) << clipboardText().toStdString();
    // Reading the selection changed nothing in the editor.
    EXPECT_EQ(value(), before);

    // Cut, which the editor offers with no Edit menu: the selection moves to the clipboard.
    ASSERT_TRUE(waitUntil([&] { return !waitForToolbar(0.1); }, 10));  // an item hides it
    const QPoint again(area.left() + 140, area.top() + 160);
    dragAcross(QPoint(area.left() + 20, again.y()), again);
    const QString toCut = clipboardText("primary");
    ASSERT_GE(toCut.size(), 5) << toCut.toStdString();
    const std::optional<QRect> cutPanel = waitForToolbar();
    ASSERT_TRUE(cutPanel) << stderrText().toStdString();
    const std::optional<QPoint> cut = toolbarItem(*cutPanel, QStringLiteral("Cut"));
    ASSERT_TRUE(cut);
    click(*cut);
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == toCut; })) << clipboardText().toStdString();
    // One of the twelve lines lost the words (the tool's output is trimmed: a space may go with them).
    EXPECT_TRUE(waitUntil([&] { return value().count(QStringLiteral("gtkroad words")) == 11; }))
        << value().toStdString();
    EXPECT_GE(before.size() - value().size(), toCut.size());
}

TEST_F(AppRoad, DragInAQtLineEditShowsTheToolbarForItsText)
{
    QLineEdit line;
    line.setWindowTitle(QStringLiteral("QuivyxRoadQt"));
    line.setText(QStringLiteral("qtroad words in a line edit"));
    // Tall enough that the text lies below the band at the window's top that counts as its title bar.
    line.setGeometry(300, 300, 420, 160);
    line.show();
    const std::optional<WindowInfo> window = activateWindowTitled("QuivyxRoadQt");
    ASSERT_TRUE(window);
    line.setCursorPosition(0);
    const QRect area = clientArea(window->windowNumber);
    // The text sits at the vertical middle of the field.
    const QPoint release(area.left() + line.fontMetrics().horizontalAdvance("qtroad words") + 6,
                         area.top() + line.height() / 2);
    dragAcross(QPoint(area.left() + 12, release.y()), release);
    ASSERT_TRUE(waitUntil([&] { return line.hasSelectedText(); }));
    const QString selected = line.selectedText();

    const std::optional<QRect> panel = waitForToolbar();
    ASSERT_TRUE(panel) << stderrText().toStdString();
    EXPECT_LT(qAbs(panel->center().y() - release.y()), 120) << panel->y();
    saveGrab(*panel, QStringLiteral("qt-toolbar"));
    const std::optional<QPoint> copy = toolbarItem(*panel, QStringLiteral("Copy"));
    ASSERT_TRUE(copy);
    click(*copy);
    // The tool's output comes trimmed.
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == selected.trimmed(); })) << clipboardText().toStdString();
}

TEST_F(AppRoad, ToolbarHotKeyShowsTheToolbarForTheClipboardsText)
{
    // Ours to serve while the test runs; nothing is left behind on the display.
    QGuiApplication::clipboard()->setText(QStringLiteral("hotkey words"));
    auto clear = qScopeGuard([] { QGuiApplication::clipboard()->clear(); });
    ASSERT_TRUE(waitUntil([&] { return clipboardText() == QStringLiteral("hotkey words"); }));
    const QPoint pointer(700, 500);
    roadTool("xdotool", {"mousemove", QString::number(pointer.x()), QString::number(pointer.y())});
    roadTool("xdotool", {"key", "ctrl+shift+b"});

    const std::optional<QRect> panel = waitForToolbar();
    ASSERT_TRUE(panel) << stderrText().toStdString();
    // At the pointer, not at a selection.
    EXPECT_LT(qAbs(panel->center().y() - pointer.y()), 120) << panel->y();
    EXPECT_LT(qAbs(panel->center().x() - pointer.x()), 400) << panel->x();
    saveGrab(*panel, QStringLiteral("hotkey-toolbar"));
    EXPECT_TRUE(toolbarItem(*panel, QStringLiteral("Copy")));
}

TEST_F(AppRoad, ServiceTextFromASecondLaunchShowsTheToolbarAndEmptyTextIsRefused)
{
    struct Case {
        QString text;
        int exitCode;
        QByteArray error;
        bool toolbar;
    };
    // The empty case first: no toolbar from an earlier case can be mistaken for it.
    const Case cases[] = {
        {QStringLiteral(" \n "), 1, "quivyx: No text provided.\n", false},
        {QStringLiteral("service words"), 0, "", true},
    };
    roadTool("xdotool", {"mousemove", "650", "450"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QProcess second;
        second.setProcessEnvironment(quivyxEnvironment());
        second.start(qEnvironmentVariable("QUIVYX_BINARY"), {"--service-text", c.text});
        ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), c.exitCode);
        EXPECT_EQ(second.readAllStandardError(), c.error);
        if (!c.toolbar) continue;
        const std::optional<QRect> panel = waitForToolbar();
        ASSERT_TRUE(panel) << stderrText().toStdString();
        EXPECT_LT(qAbs(panel->center().y() - 450), 120) << panel->y();
        saveGrab(*panel, QStringLiteral("service-text-toolbar"));
    }
    // The text went to the running instance; the second launch started nothing of its own.
    EXPECT_TRUE(stderrText().contains("Services text received; shown in the toolbar")) << stderrText().toStdString();
}

TEST_F(AppRoad, AFirstStartShowsTheWelcomePageFromTheWebPartLoadedThen)
{
    // The fixture's instance has finished the guide: a first start needs a home of its own.
    ::kill(pid_t(quivyx.processId()), SIGTERM);
    ASSERT_TRUE(quivyx.waitForFinished(10000));
    QTemporaryDir firstHome;
    QProcessEnvironment env = quivyxEnvironment();
    env.insert(QStringLiteral("QUIVYX_HOME"), firstHome.path());
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(qEnvironmentVariable("QUIVYX_BINARY"), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    auto stop = qScopeGuard([&] {
        ::kill(pid_t(first.processId()), SIGTERM);
        if (!first.waitForFinished(10000)) first.kill();
    });
    std::optional<QRect> window;
    waitUntil(
        [&] {
            for (const WindowInfo& w :
                 Platform::current().windowServer->onScreenWindows().value_or(QList<WindowInfo>()))
                if (w.ownerPID == first.processId() && w.title == QStringLiteral("Welcome to Quivyx"))
                    window = w.bounds.toRect();
            return window.has_value();
        },
        30);
    ASSERT_TRUE(window) << first.readAllStandardError().toStdString();
    // Loaded, the page is a light card with its title in dark ink (unpainted, the window is black).
    const auto inked = [&] {
        const QImage image = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, window->x(), window->y(), window->width(), window->height())
                                 .toImage();
        int dark = 0, light = 0, all = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) {
                const int gray = qGray(image.pixel(x, y));
                dark += gray < 80;
                light += gray > 200;
                ++all;
            }
        return light > all / 2 && dark > 100;
    };
    EXPECT_TRUE(waitUntil(inked, 30)) << first.readAllStandardError().toStdString();
    saveGrab(window->adjusted(40, 40, -40, -40), QStringLiteral("welcome-page"));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_FALSE(first.readAllStandardError().contains("web pages cannot be shown"));
}
}  // namespace
