// The application delegate's global shortcut handlers: which route runs for each recorded shortcut.
#include "app/AppDelegate.h"

#include "access/AccessibilityManager.h"
#include "actions/ActionEngine.h"
#include "actions/QuivyxAction.h"
#include "appconfig/AppConfigManager.h"
#include "clipboard/ClipboardMonitor.h"
#include "diagnostics/LogManager.h"
#include "foundation/NotificationCenter.h"
#include "input/EventMonitor.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "shortcuts/GlobalShortcutManager.h"
#include "shortcuts/model/GlobalShortcutIdentifiers.h"

#include <QPointer>
#include <QTimer>

namespace {
const QString shortcutsTranslateID = QStringLiteral("com.Quivyx.actions.translate");
const QString shortcutsActionPrefix = QStringLiteral("com.Quivyx.actions.");
const QString shortcutsPreferencePrefix = QStringLiteral("com.Quivyx.preferences.menuItem.");

void shortcutsLog(const QString& message)
{
    LogManager::logDiagnostic(message, QAnyStringView("ShortcutTrace"), std::nullopt, true);
}

// Runs `work` from the event loop: handlers return before their route runs.
void shortcutsLater(QObject* context, std::function<void()> work)
{
    QTimer::singleShot(0, context, std::move(work));
}

// The resolver's answer once the delegate is gone: every matched handler runs.
QCoro::Task<QStringList> shortcutsUnresolved(QStringList identifiers)
{
    co_return identifiers;
}

QCoro::Task<void> shortcutsDone()
{
    co_return;
}

// Logged when no route is there yet.
void shortcutsNoRoute(const QString& identifier)
{
    shortcutsLog(QStringLiteral("SHORTCUT skipped identifier=%1 reason=noRoute").arg(identifier));
}

// Installs one handler per identifier and removes those of the last run that are gone.
void shortcutsReplaceHandlers(QSet<QString>& registered, const QMap<QString, ShortcutRecord>& shortcuts,
                              const std::function<GlobalShortcutManager::Handler(const ShortcutRecord&)>& make)
{
    GlobalShortcutManager& manager = GlobalShortcutManager::shared();
    const QList<QString> ids = shortcuts.keys();
    const QSet<QString> current(ids.cbegin(), ids.cend());
    for (const QString& stale : registered - current) manager.removeHandler(stale);
    for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it) manager.setHandler(it.key(), make(it.value()));
    registered = current;
}
}  // namespace

AppDelegate::ShortcutRoutes& AppDelegate::shortcutRoutes()
{
    static ShortcutRoutes routes;
    return routes;
}

const QStringList& AppDelegate::preferencePageIdentifiers()
{
    static const QStringList pages{QStringLiteral("general"),
                                   QStringLiteral("clipboardHistory"),
                                   QStringLiteral("triggerRules"),
                                   QStringLiteral("shortcutOverview"),
                                   QStringLiteral("ocrRecognition"),
                                   QStringLiteral("edgeLauncher"),
                                   QStringLiteral("toolbar"),
                                   QStringLiteral("appConfigs"),
                                   QStringLiteral("builtInTextActions"),
                                   QStringLiteral("builtInFileActions"),
                                   QStringLiteral("builtInShortcutActions"),
                                   QStringLiteral("quickPasteActions"),
                                   QStringLiteral("plugins"),
                                   QStringLiteral("pluginStore"),
                                   QStringLiteral("providerAuthorizations"),
                                   QStringLiteral("guide"),
                                   QStringLiteral("about")};
    return pages;
}

void AppDelegate::cancelPendingClipboardTrigger()
{
    if (shortcutRoutes().cancelPendingClipboardTrigger) {
        shortcutRoutes().cancelPendingClipboardTrigger();
        return;
    }
    ClipboardMonitor::shared().cancelPendingTrigger();
}

// Runs a route another subsystem registers; until it does, the press is only logged.
void AppDelegate::runShortcutRoute(const QString& identifier, const std::function<void()>& route)
{
    cancelPendingClipboardTrigger();
    if (route) {
        route();
        return;
    }
    shortcutsNoRoute(identifier);
}

void AppDelegate::registerGlobalShortcuts()
{
    GlobalShortcutManager& manager = GlobalShortcutManager::shared();
    QPointer<AppDelegate> self(this);
    manager.selectionTriggerDeferralPredicate = [self](const ShortcutRecord& shortcut, const QStringList&,
                                                       const QString&) {
        return self && self->m_eventMonitor &&
               self->m_eventMonitor->isShortcutClaimedByPendingSelectionTrigger(shortcut);
    };
    manager.basicPanelTriggerPrecedencePredicate = [self](const ShortcutRecord& shortcut,
                                                          const QStringList& identifiers) {
        return self && self->basicPanelTriggerTakesPrecedence(shortcut, identifiers);
    };
    manager.shortcutCandidateResolver = [self](QStringList identifiers, ShortcutRecord,
                                               QString) -> QCoro::Task<QStringList> {
        if (self) return self->resolveSharedShortcutCandidates(std::move(identifiers));
        return shortcutsUnresolved(std::move(identifiers));
    };

    manager.setHandler(shortcutsTranslateID, [self] {
        shortcutsLater(self, [self] {
            if (self) self->runShortcutRoute(shortcutsTranslateID, shortcutRoutes().translate);
        });
    });
    manager.setHandler(QStringLiteral("com.Quivyx.system.pause"), [self] {
        shortcutsLater(self, [self] {
            if (!self) return;
            self->cancelPendingClipboardTrigger();
            self->togglePause();
        });
    });
    manager.setHandler(QStringLiteral("com.Quivyx.system.clipboardHistory.show"), [self] {
        shortcutsLater(self, [self] {
            if (!self) return;
            self->cancelPendingClipboardTrigger();
            self->showClipboardHistoryWindow();
        });
    });
    manager.setHandler(QStringLiteral("com.Quivyx.system.ocrTrigger"), [self] {
        shortcutsLater(self, [self] {
            if (self)
                self->runShortcutRoute(QStringLiteral("com.Quivyx.system.ocrTrigger"), shortcutRoutes().ocrTrigger);
        });
    });

    registerExtensionShortcuts();
    registerPreferenceMenuItemShortcuts();
    registerBasicPanelTriggerShortcuts();
    registerPureQuickTriggerShortcuts();
    registerDirectCombinedPasteShortcuts();
    // Plug-in shortcuts follow with the first plug-in change, once the plug-ins have loaded.

    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_observers << center.addObserver(SettingsNotification::pluginsDidChange, [self](const Notification&) {
        shortcutsLater(self, [self] {
            if (self) self->registerPluginExtensionShortcuts();
        });
    });
    m_observers << center.addObserver(SettingsNotification::extensionShortcutsDidChange, [self](const Notification&) {
        shortcutsLater(self, [self] {
            if (!self) return;
            self->registerExtensionShortcuts();
            self->registerPreferenceMenuItemShortcuts();
            self->registerPluginExtensionShortcuts();
        });
    });

    m_observers << center.addObserver(AppConfigManager::appConfigDidChange, [self](const Notification&) {
        shortcutsLater(self, [self] {
            if (!self) return;
            self->registerBasicPanelTriggerShortcuts();
            self->registerPureQuickTriggerShortcuts();
            self->registerDirectCombinedPasteShortcuts();
            // The drag monitors read the per-application settings when they start.
            if (const auto& restart = gestureServiceHooks().restartFileDragMonitoring) restart();
        });
    });
    m_observers << center.addObserver(SettingsNotification::triggerSettingsDidChange, [self](const Notification&) {
        shortcutsLater(self, [self] {
            if (!self) return;
            self->registerBasicPanelTriggerShortcuts();
            self->registerDirectCombinedPasteShortcuts();
        });
    });
    // Basic-panel shortcuts exist only while the permission is granted.
    m_observers << center.addObserver(AccessibilityManager::permissionDidChangeNotification,
                                      [self](const Notification&) {
                                          shortcutsLater(self, [self] {
                                              if (self) self->registerBasicPanelTriggerShortcuts();
                                          });
                                      });

    manager.reloadRegisteredShortcuts();
    const bool trusted = AccessibilityManager::shared().isTrusted();
    manager.startCarbonBackend(!trusted);
    if (trusted) manager.startEventMonitorBackend();
}

void AppDelegate::registerExtensionShortcuts()
{
    GlobalShortcutManager& manager = GlobalShortcutManager::shared();
    QPointer<AppDelegate> self(this);
    for (const QuivyxActionPtr& action : ActionEngine::shared().allActionsInOrder()) {
        // Plug-in actions are reached through their plug-in's own shortcut.
        if (!action || action->plugin()) continue;
        const QString identifier = action->identifier();
        if (identifier == shortcutsTranslateID) continue;
        const QuivyxActionPtr held = action;
        auto run = [self, held, identifier]() -> QCoro::Task<void> {
            if (!self) return shortcutsDone();
            if (const auto& route = shortcutRoutes().actionShortcut) {
                route(identifier);
                return shortcutsDone();
            }
            return self->performActionShortcut(held, identifier);
        };
        manager.setHandler(
            identifier, [self, run] { shortcutsLater(self, [run] { run(); }); }, run);
    }
}

void AppDelegate::registerPreferenceMenuItemShortcuts()
{
    GlobalShortcutManager& manager = GlobalShortcutManager::shared();
    QPointer<AppDelegate> self(this);
    for (const QString& page : preferencePageIdentifiers()) {
        manager.setHandler(shortcutsPreferencePrefix + page, [self, page] {
            shortcutsLater(self, [self, page] {
                if (!self) return;
                const auto& open = shortcutRoutes().openPreferencePage;
                self->runShortcutRoute(shortcutsPreferencePrefix + page,
                                       open ? [open, page] { open(page); } : std::function<void()>());
            });
        });
    }
}

void AppDelegate::registerPluginExtensionShortcuts()
{
    GlobalShortcutManager& manager = GlobalShortcutManager::shared();
    QPointer<AppDelegate> self(this);
    const QMap<QString, ShortcutRecord> shortcuts = PreferencesManager::shared().extensionShortcuts();
    for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it) {
        const QString key = it.key();
        if (key.startsWith(shortcutsActionPrefix) || key.startsWith(shortcutsPreferencePrefix)) continue;
        auto run = [self, key]() -> QCoro::Task<void> {
            if (!self) return shortcutsDone();
            if (const auto& route = shortcutRoutes().pluginExtensionShortcut) {
                route(key);
                return shortcutsDone();
            }
            return self->performPluginExtensionShortcut(key);
        };
        // Added or replaced, never removed: a cleared shortcut no longer reaches its handler.
        manager.setHandler(
            key, [self, run] { shortcutsLater(self, [run] { run(); }); }, run);
    }
}

void AppDelegate::registerBasicPanelTriggerShortcuts()
{
    QMap<QString, ShortcutRecord> shortcuts;
    const bool trusted = AccessibilityManager::shared().isTrusted();
    for (const ShortcutRecord& shortcut : AppConfigManager::shared().basicPanelTriggerRegistrations(trusted))
        shortcuts.insert(GlobalShortcutIdentifiers::basicPanelTriggerPrefix + QLatin1Char('.') + shortcut.identityKey(),
                         shortcut);
    QPointer<AppDelegate> self(this);
    shortcutsReplaceHandlers(m_registeredBasicPanelTriggerShortcutHandlerIDs, shortcuts,
                             [self](const ShortcutRecord& shortcut) -> GlobalShortcutManager::Handler {
                                 return [self, shortcut] {
                                     shortcutsLater(self, [self, shortcut] {
                                         if (self) self->handleBasicPanelTriggerShortcut(shortcut);
                                     });
                                 };
                             });
}

void AppDelegate::registerPureQuickTriggerShortcuts()
{
    QMap<QString, ShortcutRecord> shortcuts;
    for (const ScopedPureQuickTrigger& scoped : AppConfigManager::shared().scopedPureQuickTriggers())
        if (scoped.trigger.shortcut)
            shortcuts.insert(quickTriggerShortcutHandlerID(*scoped.trigger.shortcut), *scoped.trigger.shortcut);
    QPointer<AppDelegate> self(this);
    shortcutsReplaceHandlers(m_registeredPureQuickTriggerShortcutHandlerIDs, shortcuts,
                             [self](const ShortcutRecord& shortcut) -> GlobalShortcutManager::Handler {
                                 return [self, shortcut] {
                                     shortcutsLater(self, [self, shortcut] {
                                         if (self) self->handlePureQuickTriggerShortcut(shortcut);
                                     });
                                 };
                             });
}

void AppDelegate::registerDirectCombinedPasteShortcuts()
{
    QMap<QString, ShortcutRecord> shortcuts;
    for (const ShortcutRecord& shortcut : AppConfigManager::shared().directCombinedPasteRegistrations())
        shortcuts.insert(directCombinedPasteHandlerPrefix + shortcut.identityKey(), shortcut);
    QPointer<AppDelegate> self(this);
    shortcutsReplaceHandlers(m_registeredDirectCombinedPasteShortcutHandlerIDs, shortcuts,
                             [self](const ShortcutRecord& shortcut) -> GlobalShortcutManager::Handler {
                                 return [self, shortcut] {
                                     shortcutsLater(self, [self, shortcut] {
                                         if (self) self->performDirectCombinedPasteShortcut(shortcut);
                                     });
                                 };
                             });
}
