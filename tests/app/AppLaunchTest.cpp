#include "access/ToastPresenter.h"
#include "actions/ActionEngine.h"
#include "app/AppDelegate.h"
#include "app/DesktopPlatformBridge.h"
#include "app/model/ToolbarPresenting.h"
#include "core/PlatformBridgeProvider.h"
#include "diagnostics/DiagnosticRecording.h"
#include "diagnostics/InMemoryLogStore.h"
#include "feedback/NotificationManager.h"
#include "foundation/Scheduler.h"
#include "input/EventMonitor.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWindowServer.h"
#include "platform/fake/FakeWorkspace.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {
// A fake desktop with a frontmost editor, a virtual clock, and a delegate that installs the fakes.
class AppLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scheduler::install(&clock);
        platform->workspace().setApplications({FakeWorkspace::makeApplication(100, "org.example.Editor", "Editor")});
        platform->workspace().setFrontmost(100, false);
        WindowInfo window;
        window.ownerPID = 100;
        window.ownerName = QStringLiteral("Editor");
        window.bounds = QRectF(100, 100, 800, 600);
        platform->windowServer().setWindows({window});
        delegate.setPlatformInstaller([this] {
            platform->install();
            return std::shared_ptr<void>();
        });
        PreferencesManager::shared().setValue(Settings::isQuivyxEnabled, true);
    }
    void TearDown() override
    {
        delegate.willTerminate();
        DiagnosticRecording::shared().stop();
        Scheduler::install(nullptr);
    }

    // Recorded messages that begin with the prefix.
    static QStringList logMessages(const QString& prefix)
    {
        QStringList messages;
        for (const LogEntry& entry : InMemoryLogStore::shared().snapshot())
            if (entry.message.startsWith(prefix)) messages << entry.message;
        return messages;
    }

    VirtualScheduler clock;
    std::unique_ptr<FakePlatform> platform = std::make_unique<FakePlatform>();
    AppDelegate delegate{{QStringLiteral("quivyx")}};
};
}  // namespace

TEST_F(AppLaunch, LaunchRegistersHostServicesAndStartsFromTheEventLoop)
{
    DiagnosticRecording::shared().start();
    ASSERT_TRUE(delegate.didFinishLaunching());

    EXPECT_EQ(&ToastPresenter::shared(), static_cast<ToastPresenter*>(&NotificationManager::shared()));
    EXPECT_NE(dynamic_cast<DesktopPlatformBridge*>(QuivyxCore::PlatformBridgeProvider::shared().bridge().get()),
              nullptr);
    EXPECT_NE(QuivyxCore::ConfigurationStorageProvider::shared().storage(), nullptr);
    // The core bridge's registration reached the application's log sink.
    EXPECT_EQ(logMessages(QStringLiteral("CORE event=")), QStringList{QStringLiteral("CORE event=C01")});

    // Trusted: the accessibility layer's mouse-down monitor is in place at once.
    EXPECT_EQ(platform->inputMonitor().monitorCount(), 1);
    // Services start only once the event loop runs, after every observer is in place.
    EXPECT_FALSE(delegate.hasStartedServices());
    QCoreApplication::processEvents();
    EXPECT_TRUE(delegate.hasStartedServices());
    EXPECT_EQ(ActionEngine::shared().builtInActions.size(), 18);
    EXPECT_EQ(platform->inputMonitor().monitorCount(), 1 + 5);

    // Termination stops the gesture monitors.
    delegate.willTerminate();
    EXPECT_EQ(platform->inputMonitor().monitorCount(), 1);
}

TEST_F(AppLaunch, MasterSwitchStartsAndStopsTheGestureMonitors)
{
    PreferencesManager::shared().setValue(Settings::isQuivyxEnabled, false);
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();
    const int others = platform->inputMonitor().monitorCount();
    PreferencesManager::shared().setValue(Settings::isQuivyxEnabled, true);
    EXPECT_EQ(platform->inputMonitor().monitorCount(), others + 5);
    PreferencesManager::shared().setValue(Settings::isQuivyxEnabled, false);
    EXPECT_EQ(platform->inputMonitor().monitorCount(), others);
}

TEST_F(AppLaunch, TerminationOfAnInstanceThatNeverLaunchedStopsNothing)
{
    // No launch: nothing was created, and termination must not create it either.
    delegate.willTerminate();
    EXPECT_EQ(delegate.eventMonitor(), nullptr);
    EXPECT_EQ(platform->inputMonitor().monitorCount(), 0);
}

TEST_F(AppLaunch, SelectionWithoutToolbarTakesTheNoToolbarBranch)
{
    ASSERT_EQ(ToolbarPresenting::registered(), nullptr);
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();
    DiagnosticRecording::shared().start();
    // The default selection gesture: a drag to the right with the left Ctrl (Command) key held.
    FakeInputMonitor& input = platform->inputMonitor();
    input.modifierDown(55);
    input.mouseDown(QPointF(200, 600), 1, ShortcutRecord::commandFlag);
    input.mouseDragged(QPointF(300, 600), ShortcutRecord::commandFlag);
    input.mouseUp(QPointF(400, 600), 1, ShortcutRecord::commandFlag);
    input.modifierUp(55);
    // The gesture waits for a follow-up shortcut before it resolves.
    for (int i = 0; i < 4; ++i) {
        clock.advance(0.5);
        QCoreApplication::processEvents();
    }
    const QStringList lines = logMessages(QStringLiteral("STANDARD "));
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("STANDARD callback received gesture="))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("STANDARD skipped reason=noToolbarPresenter"));
}
