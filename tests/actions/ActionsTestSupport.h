#pragma once

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "access/AccessibilityManager.h"
#include "access/ToastPresenter.h"
#include "actions/ActionEngine.h"
#include "appconfig/AppConfigManager.h"
#include "foundation/Scheduler.h"
#include "foundation/TestSupport.h"
#include "foundation/UserDefaults.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"
#include "settings/PreferencesManager.h"

inline QApplication& actionsTestApp()
{
    // One private home for the executable, set before the shared stores are first made.
    static QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    return testApplication<QApplication>("actions_tests");
}

// Remembers the toasts shown.
class RecordingToasts : public ToastPresenter {
public:
    RecordingToasts() { ToastPresenter::install(this); }
    ~RecordingToasts() override { ToastPresenter::install(nullptr); }
    void showToast(ToastKind kind, const std::optional<QString>&, const QString& message, double duration,
                   NotificationPosition) override
    {
        kinds << kind;
        messages << message;
        durations << duration;
    }
    QList<ToastKind> kinds;
    QStringList messages;
    QList<double> durations;
};

// The fake desktop on a virtual clock, settings cleared, an engine with the built-in actions.
class ActionsTest : public ::testing::Test {
protected:
    ActionsTest()
    {
        actionsTestApp();
        platform.install();
        clearSettings();
        setTrusted(true);
        engine.builtInActions = ActionEngine::makeBuiltInActions();
    }
    ~ActionsTest() override { clearSettings(); }

    static void clearSettings()
    {
        UserDefaults& defaults = PreferencesManager::shared().userDefaults;
        for (const char* key :
             {"actionSections", "builtInActionClones", "keyboardShortcutRelayActions", "builtInActionSortOrder",
              "builtInTextActionSortOrder", "builtInFileActionSortOrder", "builtInShortcutActionSortOrder",
              "disabledPlugins", "ocrToolbarActionIDs", "fileExtensionToolbarActionsSettings", "availableSearchEngines",
              "selectedSearchEngineIDs", "pinnedPlugins", "builtInActionIconCustomizations",
              "keyboardShortcutRelayShortcut"})
            defaults.remove(QString::fromLatin1(key));
        AppConfigManager::shared().globalConfig.toolbar.actionIDs = std::nullopt;
    }

    void setTrusted(bool trusted)
    {
        platform.accessibility().setTrusted(trusted);
        AccessibilityManager::shared().refreshTrust();
        QCoreApplication::processEvents();  // the new state is taken on the main queue
        ASSERT_EQ(AccessibilityManager::shared().isTrusted(), trusted);
    }

    static QStringList identifiers(const QList<QuivyxActionPtr>& actions)
    {
        QStringList ids;
        for (const auto& action : actions) ids << action->identifier();
        return ids;
    }

    template <class T>
    T run(QCoro::Task<T> task)
    {
        return awaitTask(std::move(task));
    }

    // Performs and settles the clock's due work.
    void perform(const QString& identifier, const TextContent& content, bool force = false)
    {
        awaitTask(wrap(engine.perform(identifier, content, std::nullopt, force)));
    }
    static QCoro::Task<bool> wrap(QCoro::Task<void> task)
    {
        co_await std::move(task);
        co_return true;
    }

    ScopedVirtualScheduler clock;
    FakePlatform platform;
    ActionEngine engine;
};

inline TextContent textSelection(const QString& text, bool canCut = false, bool canPaste = false)
{
    TextContent content;
    content.text = text;
    content.canCut = canCut;
    content.canPaste = canPaste;
    return content;
}

inline const QString actionID(const char* name)
{
    return QStringLiteral("com.Quivyx.actions.") + QLatin1String(name);
}
