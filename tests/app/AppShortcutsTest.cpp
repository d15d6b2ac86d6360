#include "actions/ActionEngine.h"
#include "app/AppDelegate.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWorkspace.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"
#include "shortcuts/GlobalShortcutManager.h"

#include "FakeDesktopDelegate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {
// The delegate launched on the fake desktop, with every route of other subsystems recorded.
class AppShortcuts : public FakeDesktopDelegateTest<AppShortcuts> {
protected:
    void SetUp() override
    {
        prepareFakeDesktop();
        // Recorded before the launch, so before the plug-ins load.
        PreferencesManager::shared().setExtensionShortcuts(
            {{QStringLiteral("org.example.early"), ShortcutRecord(2, ShortcutRecord::commandFlag)}});
        AppDelegate::ShortcutRoutes& routes = AppDelegate::shortcutRoutes();
        routes.cancelPendingClipboardTrigger = [this] { ran << "cancelClipboardTrigger"; };
        routes.translate = [this] { ran << "translate"; };
        routes.openPreferencePage = [this](const QString& page) { ran << "page:" + page; };
        routes.actionShortcut = [this](const QString& id) { ran << "action:" + id; };
        routes.pluginExtensionShortcut = [this](const QString& id) { ran << "plugin:" + id; };
        ASSERT_TRUE(delegate.didFinishLaunching());
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        AppDelegate::shortcutRoutes() = {};
        delegate.willTerminate();
        PreferencesManager::shared().setValue(Settings::isQuivyxEnabled, true);
        Scheduler::install(nullptr);
    }
    QStringList press(const QString& identifier)
    {
        ran.clear();
        GlobalShortcutManager::shared().invokeHandler(identifier, QStringLiteral("test"));
        QCoreApplication::processEvents();
        return ran;
    }

    QStringList ran;
};

TEST_F(AppShortcuts, EachShortcutRunsItsOwnRoute)
{
    const GlobalShortcutManager& manager = GlobalShortcutManager::shared();
    for (const char* id : {"com.Quivyx.system.pause", "com.Quivyx.system.clipboardHistory.show",
                           "com.Quivyx.system.ocrTrigger", "com.Quivyx.actions.copy"})
        EXPECT_TRUE(manager.hasHandler(id)) << id;
    EXPECT_EQ(AppDelegate::preferencePageIdentifiers().size(), 17);
    for (const QString& page : AppDelegate::preferencePageIdentifiers())
        EXPECT_TRUE(manager.hasHandler("com.Quivyx.preferences.menuItem." + page)) << page.toStdString();

    // Translate takes its own route, not the generic action one.
    EXPECT_EQ(press("com.Quivyx.actions.translate"), (QStringList{"cancelClipboardTrigger", "translate"}));
    EXPECT_EQ(press("com.Quivyx.actions.copy"), QStringList{"action:com.Quivyx.actions.copy"});
    EXPECT_EQ(press("com.Quivyx.preferences.menuItem.plugins"),
              (QStringList{"cancelClipboardTrigger", "page:plugins"}));

    // Paused: only the pause and preference-page shortcuts answer.
    ASSERT_EQ(press("com.Quivyx.system.pause"), QStringList{"cancelClipboardTrigger"});
    EXPECT_FALSE(PreferencesManager::shared().value(Settings::isQuivyxEnabled));
    EXPECT_TRUE(press("com.Quivyx.actions.copy").isEmpty());
    EXPECT_EQ(press("com.Quivyx.preferences.menuItem.about"), (QStringList{"cancelClipboardTrigger", "page:about"}));
    press("com.Quivyx.system.pause");
    EXPECT_TRUE(PreferencesManager::shared().value(Settings::isQuivyxEnabled));
}

TEST_F(AppShortcuts, PluginShortcutsAnswerOnceThePluginsHaveLoaded)
{
    // Services load the plug-ins at start; each change notice (re)registers their shortcuts.
    NotificationCenter::defaultCenter().post(SettingsNotification::pluginsDidChange);
    QCoreApplication::processEvents();
    EXPECT_EQ(press("org.example.early"), QStringList{"plugin:org.example.early"});

    // Recorded later: the recording's own change notice brings the handler.
    PreferencesManager::shared().setExtensionShortcut(ShortcutRecord(3, ShortcutRecord::commandFlag),
                                                      QStringLiteral("org.example.later"));
    QCoreApplication::processEvents();
    EXPECT_EQ(press("org.example.later"), QStringList{"plugin:org.example.later"});
}
}  // namespace
