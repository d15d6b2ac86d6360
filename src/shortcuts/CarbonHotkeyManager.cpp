#include "shortcuts/CarbonHotkeyManager.h"

#include "appconfig/AppConfigManager.h"
#include "appconfig/ShortcutMatching.h"
#include "diagnostics/events/GlobalShortcutDiagnostics.h"
#include "foundation/Queues.h"
#include "platform/InputMonitor.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "shortcuts/model/ShortcutMatchingRules.h"

CarbonHotkeyManager::Environment CarbonHotkeyManager::Environment::standard()
{
    Environment e;
    e.hotKeys = Platform::current().hotKeys;
    e.keysDown = [](const QList<quint16>& codes) -> QList<quint16> {
        InputMonitor* monitor = Platform::current().inputMonitor;
        return monitor ? monitor->keysDown(codes) : QList<quint16>{};
    };
    e.frontmostBundleIdentifier = []() -> std::optional<QString> {
        Workspace* workspace = Platform::current().workspace;
        if (!workspace) return std::nullopt;
        const auto app = workspace->frontmostApplication();
        return app ? app->bundleIdentifier : std::nullopt;
    };
    e.bypassShortcut = [](const std::optional<QString>& bundleID) {
        return AppConfigManager::shared().triggerBypassShortcutResolution(bundleID).effectiveShortcut;
    };
    return e;
}

CarbonHotkeyManager& CarbonHotkeyManager::shared()
{
    // Lives as long as the process: never torn down after the platform services it holds.
    static CarbonHotkeyManager* manager = new CarbonHotkeyManager(Environment::standard());
    return *manager;
}

CarbonHotkeyManager::CarbonHotkeyManager(Environment environment) : m_environment(std::move(environment)) {}

CarbonHotkeyManager::~CarbonHotkeyManager()
{
    unregisterAll();
}

quint32 CarbonHotkeyManager::carbonModifiers(quint64 flags)
{
    quint32 bits = 0;
    if (flags & ShortcutRecord::commandFlag) bits |= 0x100;
    if (flags & ShortcutRecord::optionFlag) bits |= 0x800;
    if (flags & ShortcutRecord::controlFlag) bits |= 0x1000;
    if (flags & ShortcutRecord::shiftFlag) bits |= 0x200;
    if (flags & ShortcutRecord::capsLockFlag) bits |= 0x400;
    return bits;
}

void CarbonHotkeyManager::registerHotkey(const QString& registrationIdentifier, quint16 keyCode, quint64 modifierFlags,
                                         Handler handler)
{
    unregisterHotkey(registrationIdentifier);
    if (!m_environment.hotKeys) return;
    const quint32 id = m_nextHotkeyID;
    std::weak_ptr<bool> alive = m_alive;
    const auto registration =
        m_environment.hotKeys->registerHotKey(keyCode, modifierFlags, [this, alive, id](quint32 time) {
            if (alive.lock()) handleHotKeyEvent(id, time);
        });
    if (!registration.ok()) return;
    m_registeredHotkeys.insert(registrationIdentifier, RegisteredHotkey{id, registration.id, std::move(handler)});
    ++m_nextHotkeyID;
}

void CarbonHotkeyManager::unregisterHotkey(const QString& registrationIdentifier)
{
    const auto it = m_registeredHotkeys.constFind(registrationIdentifier);
    if (it == m_registeredHotkeys.constEnd()) return;
    if (m_environment.hotKeys) m_environment.hotKeys->unregisterHotKey(it->platformID);
    m_registeredHotkeys.erase(it);
}

void CarbonHotkeyManager::unregisterAll()
{
    // By id: the platform's hot keys may serve others beside this manager.
    if (m_environment.hotKeys)
        for (const RegisteredHotkey& hotkey : std::as_const(m_registeredHotkeys))
            m_environment.hotKeys->unregisterHotKey(hotkey.platformID);
    m_registeredHotkeys.clear();
}

void CarbonHotkeyManager::handleHotKeyEvent(quint32 id, quint32 serverTime)
{
    GlobalShortcutDiagnostics::carbonHotkeyEventReceived(id, signature, int(m_registeredHotkeys.size()));
    QString identifier;
    Handler handler;
    for (auto it = m_registeredHotkeys.cbegin(); it != m_registeredHotkeys.cend(); ++it) {
        if (it->id == id) {
            identifier = it.key();
            handler = it->handler;
            break;
        }
    }
    if (!handler) {
        QStringList registered;
        for (auto it = m_registeredHotkeys.cbegin(); it != m_registeredHotkeys.cend(); ++it)
            registered << it.key() + QLatin1Char(':') + QString::number(it->id);
        registered.sort();
        GlobalShortcutDiagnostics::carbonHotkeyHadNoHandler(id, registered);
        return;
    }
    const QList<quint16> held =
        m_environment.keysDown ? m_environment.keysDown(physicalModifierKeyCodes()) : QList<quint16>{};
    const quint64 flags = flagsForHeldKeys(held);
    const auto bundleID =
        m_environment.frontmostBundleIdentifier ? m_environment.frontmostBundleIdentifier() : std::nullopt;
    const auto bypass = m_environment.bypassShortcut ? m_environment.bypassShortcut(bundleID) : std::nullopt;
    if (bypass && isModifierShortcutHeld(*bypass, flags, held)) {
        GlobalShortcutDiagnostics::carbonHotkeyBypassed(bundleID, flags, held);
        return;
    }
    GlobalShortcutDiagnostics::carbonHotkeyDispatching(identifier, id, bundleID, flags, held);
    std::weak_ptr<bool> alive = m_alive;
    MainQueue::async([alive, handler, serverTime] {
        if (alive.lock()) handler(serverTime);
    });
}
