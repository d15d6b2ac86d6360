#include "PluginWebTestSupport.h"

#include "TestPatience.h"
#include "plugins/web/PluginWindowRoutes.h"
#include "ui/WebModule.h"

#include <QProcess>

#include <cstdio>

// At quit a plug-in window still open goes with its page before the profile the pages share, as
// the shell's termination does: the engine finds no page left behind. Each quit runs in a process
// of its own (this program again, running only the quitting case).
namespace {
const char* const pluginWebQuitCase = "QUIVYX_PLUGIN_WEB_QUIT_CASE";
const char* const pluginWebQuitWarning = "Release of profile requested but WebEnginePage still not deleted";
}  // namespace

// The quitting process: "leave" quits with the window open as before, "close" closes the windows
// through the routes first.
TEST_F(PluginWebTest, QuitWithAnOpenWindowInItsOwnProcess)
{
    const QByteArray mode = qgetenv(pluginWebQuitCase);
    if (mode.isEmpty()) GTEST_SKIP() << "run by QuitWithAnOpenWindowLeavesNoPageBehind";
    WebModule::Registry registry;
    PluginWindowRoutes* routes = installWithSharedRoutes("com.example.quit", {{"index.html", "<body>open at quit</body>"}}, registry);
    ASSERT_TRUE(routes);
    routes->display("com.example.quit", "index.html", {}, std::nullopt, {});
    ASSERT_EQ(PluginUIManager::shared().windowIDs().size(), 1);
    PluginWindowController* window = PluginUIManager::shared().controllerForWindow(
        PluginUIManager::shared().windowIDs().constFirst());
    ASSERT_TRUE(window);
    ASSERT_TRUE(pluginWebWaitUntil([&] { return window->pluginVC()->hasFinishedLoading(); }));
    if (mode == "close") routes->closeAll();
    std::fputs("quit case ready\n", stderr);
}

TEST(PluginWebQuit, QuitWithAnOpenWindowLeavesNoPageBehind)
{
    for (const char* mode : {"leave", "close"}) {
        SCOPED_TRACE(mode);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(pluginWebQuitCase), QString::fromLatin1(mode));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PluginWebTest.QuitWithAnOpenWindowInItsOwnProcess")});
        ASSERT_TRUE(child.waitForFinished(int(120000 * testPatience)));
        const QByteArray err = child.readAllStandardError();
        ASSERT_TRUE(err.contains("quit case ready")) << err.toStdString();
        if (QByteArrayView(mode) == "leave") {
            // Quitting with the window left open is what warned: the check sees the fault.
            EXPECT_TRUE(err.contains(pluginWebQuitWarning)) << err.toStdString();
            continue;
        }
        EXPECT_FALSE(err.contains(pluginWebQuitWarning)) << err.toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << err.toStdString();
    }
}
