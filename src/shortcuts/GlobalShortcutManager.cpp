#include "shortcuts/GlobalShortcutManager.h"

#include "access/AccessibilityManager.h"
#include "appconfig/AppConfigManager.h"
#include "diagnostics/events/GlobalShortcutDiagnostics.h"
#include "foundation/Queues.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"
#include "shortcuts/CarbonHotkeyManager.h"

using namespace GlobalShortcutIdentifiers;

GlobalShortcutManager::Environment GlobalShortcutManager::Environment::standard()
{
    Environment e;
    e.preferences = &PreferencesManager::shared();
    e.appConfig = &AppConfigManager::shared();
    e.carbon = &CarbonHotkeyManager::shared();
    e.inputMonitor = Platform::current().inputMonitor;
    e.isAccessibilityTrusted = [] { return AccessibilityManager::shared().isTrusted(); };
    e.frontmostBundleIdentifier = []() -> std::optional<QString> {
        Workspace* workspace = Platform::current().workspace;
        if (!workspace) return std::nullopt;
        const auto app = workspace->frontmostApplication();
        return app ? app->bundleIdentifier : std::nullopt;
    };
    return e;
}

GlobalShortcutManager& GlobalShortcutManager::shared()
{
    // Lives as long as the process: never torn down after the platform services it holds.
    static GlobalShortcutManager* manager = new GlobalShortcutManager(Environment::standard());
    return *manager;
}

GlobalShortcutManager::GlobalShortcutManager(Environment environment) : m_environment(std::move(environment))
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const QString& name :
         {SettingsNotification::extensionShortcutsDidChange, SettingsNotification::pauseToggleShortcutDidChange,
          SettingsNotification::triggerSettingsDidChange, SettingsNotification::appConfigDidChange})
        m_observations.emplace_back(center,
                                    center.addObserver(name, [this](const Notification&) { shortcutsDidChange(); }));
    m_observations.emplace_back(center, center.addObserver(AccessibilityManager::permissionDidChangeNotification,
                                                           [this](const Notification&) { accessibilityDidChange(); }));
}

GlobalShortcutManager::~GlobalShortcutManager()
{
    stopEventMonitorBackend();
    unregisterCarbonGroups();
    stopCarbonModifierOnlyFallback();
    clearPendingTapSequence();
    m_activeModifierKeyCodes.clear();
    m_activeModifierFlags = 0;
    m_isUsingCarbonBackend = false;
    m_observations.clear();
}

Instant GlobalShortcutManager::uptime() const
{
    return Scheduler::shared().uptime();
}

// MARK: Registration and handlers

void GlobalShortcutManager::setHandler(const QString& identifier, Handler handler)
{
    setHandler(identifier, std::move(handler), {});
}

void GlobalShortcutManager::setHandler(const QString& identifier, Handler handler, AwaitableHandler awaitable)
{
    m_handlers.insert(identifier, std::move(handler));
    if (awaitable)
        m_awaitableHandlers.insert(identifier, std::move(awaitable));
    else
        m_awaitableHandlers.remove(identifier);
    // The hot-key groups hold only identifiers that have a handler.
    if (m_isUsingCarbonBackend && m_registeredShortcuts.contains(identifier))
        restartCarbonBackend(m_carbonModifierOnlyFallbackEnabled);
}

void GlobalShortcutManager::reloadRegisteredShortcuts()
{
    PreferencesManager* preferences = m_environment.preferences;
    QMap<QString, ShortcutRecord> shortcuts;
    if (preferences) {
        shortcuts = preferences->extensionShortcuts();
        if (const auto pauseShortcut = preferences->pauseToggleShortcut())
            shortcuts.insert(GlobalShortcutIdentifiers::pause, *pauseShortcut);
        if (const auto historyShortcut = preferences->clipboardHistoryShowShortcut())
            shortcuts.insert(clipboardHistoryShow, *historyShortcut);
        if (preferences->value(Settings::isOCRTriggerEnabled))
            shortcuts.insert(ocrTrigger, preferences->ocrTriggerShortcut());
    }
    if (AppConfigManager* appConfig = m_environment.appConfig) {
        const bool trusted = m_environment.isAccessibilityTrusted && m_environment.isAccessibilityTrusted();
        for (const ShortcutRecord& shortcut : appConfig->basicPanelTriggerRegistrations(trusted))
            shortcuts.insert(basicPanelTriggerPrefix + QLatin1Char('.') + shortcut.identityKey(), shortcut);
        for (const ScopedPureQuickTrigger& scoped : appConfig->scopedPureQuickTriggers())
            if (scoped.trigger.shortcut)
                shortcuts.insert(quickTriggerShortcutHandlerID(*scoped.trigger.shortcut), *scoped.trigger.shortcut);
        for (const ShortcutRecord& shortcut : appConfig->directCombinedPasteRegistrations())
            shortcuts.insert(combinedPasteDirectPrefix + shortcut.identityKey(), shortcut);
    }
    m_registeredShortcuts = shortcuts;
}

void GlobalShortcutManager::shortcutsDidChange()
{
    const bool carbonWasRunning = m_isUsingCarbonBackend;
    reloadRegisteredShortcuts();
    clearPendingTapSequence();
    if (carbonWasRunning) restartCarbonBackend(m_carbonModifierOnlyFallbackEnabled);
}

void GlobalShortcutManager::accessibilityDidChange()
{
    const bool trusted = m_environment.isAccessibilityTrusted && m_environment.isAccessibilityTrusted();
    stopEventMonitorBackend();
    restartCarbonBackend(!trusted);
    if (trusted) startEventMonitorBackend();
}

bool GlobalShortcutManager::admitsHandler(const QString& identifier, const QString& source) const
{
    GlobalShortcutDiagnostics::invokingHandler(identifier, source);
    const bool enabled = m_environment.preferences && m_environment.preferences->value(Settings::isQuivyxEnabled);
    const bool trusted = m_environment.isAccessibilityTrusted && m_environment.isAccessibilityTrusted();
    // The enabled switch is the only gate; pause and the menu items answer even while disabled.
    if (!enabled && identifier != GlobalShortcutIdentifiers::pause && !identifier.startsWith(menuItemPrefix)) {
        GlobalShortcutDiagnostics::blockedBeforeHandler(identifier, false, trusted);
        return false;
    }
    GlobalShortcutDiagnostics::allowed(identifier, enabled, trusted);
    return true;
}

void GlobalShortcutManager::invokeHandler(const QString& identifier, const QString& source)
{
    const auto it = m_handlers.constFind(identifier);
    if (it == m_handlers.constEnd() || !admitsHandler(identifier, source)) return;
    const Handler handler = *it;
    if (MainQueue::isCurrent())
        handler();
    else
        MainQueue::async(handler);
}

// MARK: Hot-key backend

QString GlobalShortcutManager::carbonShortcutGroupKey(const ShortcutRecord& shortcut)
{
    QString key = QStringLiteral("k") + QString::number(shortcut.keyCode) + QStringLiteral(".m") +
                  QString::number(shortcut.modifierFlags & ShortcutRecord::allModifiersMask);
    if (ShortcutRecord::isModifierKeyCode(shortcut.keyCode))
        key += QStringLiteral(".mk") + QString::number(shortcut.keyCode);
    return key + QStringLiteral(".t") + QString::number(shortcut.tapCount);
}

QList<GlobalShortcutManager::CarbonShortcutGroup> GlobalShortcutManager::buildCarbonShortcutGroups() const
{
    QList<ShortcutMatch> matches;
    for (auto it = m_registeredShortcuts.cbegin(); it != m_registeredShortcuts.cend(); ++it)
        if (m_handlers.contains(it.key()) && !it.key().startsWith(basicPanelTriggerPrefix))
            matches.append({it.key(), it.value()});  // QMap keeps them in identifier order
    QList<CarbonShortcutGroup> groups;
    QMap<QString, qsizetype> indexOfKey;
    for (const ShortcutMatch& match : std::as_const(matches)) {
        const QString key = carbonShortcutGroupKey(match.shortcut);
        const auto found = indexOfKey.constFind(key);
        if (found != indexOfKey.constEnd()) {
            groups[*found].targetMatches.append(match);
            continue;
        }
        indexOfKey.insert(key, groups.size());
        groups.append({shortcutGroupPrefix + key, match.shortcut, {match}});
    }
    return groups;
}

void GlobalShortcutManager::startCarbonBackend(bool modifierOnlyFallbackEnabled)
{
    if (m_isUsingCarbonBackend) return;
    m_carbonModifierOnlyFallbackEnabled = modifierOnlyFallbackEnabled;
    const QList<CarbonShortcutGroup> groups = buildCarbonShortcutGroups();
    QList<CarbonShortcutGroup> modifierOnlyGroups;
    for (const CarbonShortcutGroup& group : groups) {
        if (ShortcutRecord::isModifierKeyCode(group.shortcut.keyCode)) {
            if (modifierOnlyFallbackEnabled) modifierOnlyGroups.append(group);
            continue;
        }
        // A double tap is never grabbed: that would take every single press of the key from the
        // desktop. The key monitor serves it.
        if (group.shortcut.tapCount > 1 || !m_environment.carbon) continue;
        std::weak_ptr<bool> alive = m_alive;
        m_environment.carbon->registerHotkey(group.registrationIdentifier, group.shortcut.keyCode,
                                             group.shortcut.modifierFlags, [this, alive, group](quint32 serverTime) {
                                                 if (!alive.lock()) return;
                                                 m_inputServerTime = serverTime;
                                                 handleCarbonShortcut(group.registrationIdentifier, group.targetMatches,
                                                                      group.shortcut);
                                             });
        if (m_environment.carbon->registeredHotkeys().contains(group.registrationIdentifier))
            m_carbonRegistrationIdentifiers.append(group.registrationIdentifier);
    }
    startCarbonModifierOnlyFallback(modifierOnlyGroups);
    m_isUsingCarbonBackend = true;
}

void GlobalShortcutManager::unregisterCarbonGroups()
{
    // Only the groups' own hot keys: the toolbar hot key shares the hot-key manager.
    if (m_environment.carbon)
        for (const QString& identifier : std::as_const(m_carbonRegistrationIdentifiers))
            m_environment.carbon->unregisterHotkey(identifier);
    m_carbonRegistrationIdentifiers.clear();
}

void GlobalShortcutManager::restartCarbonBackend(bool modifierOnlyFallbackEnabled)
{
    unregisterCarbonGroups();
    stopCarbonModifierOnlyFallback();
    clearPendingTapSequence();
    m_activeModifierKeyCodes.clear();
    m_activeModifierFlags = 0;
    m_isUsingCarbonBackend = false;
    startCarbonBackend(modifierOnlyFallbackEnabled);
}

void GlobalShortcutManager::handleCarbonShortcut(const QString& registrationIdentifier,
                                                 const QList<ShortcutMatch>& targetMatches,
                                                 const ShortcutRecord& shortcut)
{
    QStringList targets;
    for (const ShortcutMatch& match : targetMatches) targets << match.identifier;
    GlobalShortcutDiagnostics::carbonCallbackReceived(registrationIdentifier, targets, shortcut);
    const QList<ShortcutMatch> remaining =
        filterCarbonTargetsBySide(targetMatches, shortcut.keyCode, shortcut.modifierFlags);
    if (remaining.isEmpty()) {
        GlobalShortcutDiagnostics::carbonCallbackIgnored(registrationIdentifier, targets, shortcut);
        return;
    }
    QStringList identifiers;
    for (const ShortcutMatch& match : remaining) identifiers << match.identifier;
    dispatchShortcut(identifiers, remaining.first().shortcut, QStringLiteral("Carbon"));
}
