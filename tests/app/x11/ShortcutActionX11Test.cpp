// End to end on the Xvfb desktop with openbox: the real quivyx binary, started as a user would,
// with a global shortcut recorded for the Copy action. A word selected in xterm and the shortcut
// typed with xdotool: the word is on the clipboard.
#include "appconfig/AppConfigManager.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/TestSupport.h"
#include "foundation/UserDefaults.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/desktop/DesktopTestSupport.h"
#include "platform/x11/X11Platform.h"
#include "settings/PreferencesManager.h"
#include "settings/ShortcutRecord.h"
#include "app/x11/PlainDragHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {
QString shortcutRoadTool(const QString& program, const QStringList& arguments)
{
    return runToolProcessingEvents(program, arguments);
}

QString shortcutRoadClipboard(const char* selection)
{
    return shortcutRoadTool(QStringLiteral("xclip"), {"-o", "-selection", selection});
}

// The client area of a window, top left origin, without the window manager's frame.
QRect shortcutRoadClientArea(quint32 window)
{
    QRect area;
    for (const QString& line : shortcutRoadTool("xwininfo", {"-id", QString::number(window)}).split('\n')) {
        const int value = line.section(':', 1).trimmed().toInt();
        if (line.contains("Absolute upper-left X:")) area.moveLeft(value);
        if (line.contains("Absolute upper-left Y:")) area.moveTop(value);
        if (line.trimmed().startsWith("Width:")) area.setWidth(value);
        if (line.trimmed().startsWith("Height:")) area.setHeight(value);
    }
    return area;
}

TEST(ShortcutActionRoad, TheCopyShortcutPutsTheWordSelectedInXtermOnTheClipboard)
{
    testApplication<QApplication>("app_shortcut_x11_test");
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    X11Platform platform;
    platform.install();

    // The guide is done; a plain drag selects (xterm opens a menu on Ctrl+press); Ctrl+Shift+Y
    // runs Copy.
    PreferencesManager::shared().setExtensionShortcut(ShortcutRecord(16, 0x120000),
                                                      QStringLiteral("com.Quivyx.actions.copy"));
    ASSERT_TRUE(preparePlainDragHome());

    QProcess quivyx;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QUIVYX_TESTING"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QUIVYX_HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("QUIVYX_REPORT_READY"), QStringLiteral("1"));
    quivyx.setProcessEnvironment(env);
    quivyx.start(qEnvironmentVariable("QUIVYX_BINARY"), {});
    ASSERT_TRUE(quivyx.waitForStarted(10000));
    QString log;
    auto stderrText = [&] { return log += QString::fromUtf8(quivyx.readAllStandardError()); };
    ASSERT_TRUE(waitUntil([&] { return stderrText().contains("Quivyx: ready"); }, 30)) << log.toStdString();

    QProcess term;
    term.start("xterm", {"-T", "QuivyxShortcutTerm", "-geometry", "60x8+200+200", "-e", "sh", "-c",
                         "printf '\\n\\n\\n   quivyxkeys other words\\n'; exec sleep 600"});
    ASSERT_TRUE(term.waitForStarted(5000));
    std::optional<WindowInfo> window;
    waitUntil(
        [&] {
            for (const WindowInfo& w :
                 Platform::current().windowServer->onScreenWindows().value_or(QList<WindowInfo>()))
                if (w.title == QLatin1String("QuivyxShortcutTerm") && w.bounds.width() > 100) window = w;
            return window.has_value();
        },
        20);
    ASSERT_TRUE(window);
    const QString id = QString::number(window->windowNumber);
    shortcutRoadTool("xdotool", {"windowactivate", "--sync", id});
    waitUntil([&] { return shortcutRoadTool("xdotool", {"getactivewindow"}) == id; });

    // The word fills columns 3 to 12 of the fourth row (the default 6 x 13 font), clear of the
    // band at the window's top that counts as its title bar.
    const QPoint origin = shortcutRoadClientArea(window->windowNumber).topLeft();
    const int y = origin.y() + 2 + 13 * 3 + 6;
    QStringList drag{
        "mousemove", QString::number(origin.x() + 2 + 6 * 3 + 1), QString::number(y), "sleep", "0.1", "mousedown", "1"};
    for (int column : {6, 9, 12, 13})
        drag << "sleep"
             << "0.05"
             << "mousemove" << QString::number(origin.x() + 2 + 6 * column + 1) << QString::number(y);
    drag << "sleep"
         << "0.1"
         << "mouseup"
         << "1";
    shortcutRoadTool("xdotool", drag);
    // xdotool returns once it sent the events; xterm takes PRIMARY when it has handled the release.
    QString selected;
    ASSERT_TRUE(waitUntil([&] {
        selected = shortcutRoadClipboard("primary");
        return selected.startsWith(QStringLiteral("quivyxkey"));
    })) << selected.toStdString();
    EXPECT_EQ(shortcutRoadClipboard("clipboard"), QString());

    shortcutRoadTool("xdotool", {"key", "ctrl+shift+y"});
    // The running quivyx process copies; on a loaded machine it takes its time.
    EXPECT_TRUE(waitUntil([&] { return shortcutRoadClipboard("clipboard") == selected; }, 30))
        << shortcutRoadClipboard("clipboard").toStdString() << "\n"
        << stderrText().toStdString();

    term.kill();
    term.waitForFinished(3000);
    ::kill(pid_t(quivyx.processId()), SIGTERM);
    if (!quivyx.waitForFinished(10000)) quivyx.kill();
}
}  // namespace
