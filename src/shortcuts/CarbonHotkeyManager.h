#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

#include "platform/HotKeyCenter.h"
#include "settings/ShortcutRecord.h"

// The system hot keys of the global shortcuts and of the toolbar hot key, as named registrations
// over the platform's hot keys. A press whose hold-to-bypass shortcut of the frontmost
// application is held is consumed without running its handler.
class CarbonHotkeyManager {
public:
    // 'QvKr': the signature written into the hot-key log lines.
    static constexpr quint32 signature = 0x51764B72;

    // Gets the display server's time of the press (ms).
    using Handler = std::function<void(quint32 serverTime)>;

    struct RegisteredHotkey {
        quint32 id = 0;
        HotKeyCenter::Id platformID = 0;
        Handler handler;
    };

    // What the manager needs from outside; tests pass their own.
    struct Environment {
        HotKeyCenter* hotKeys = nullptr;
        // The physical modifier keys down now, in the order asked.
        std::function<QList<quint16>(const QList<quint16>&)> keysDown;
        std::function<std::optional<QString>()> frontmostBundleIdentifier;
        // The effective hold-to-bypass shortcut of an application, if any.
        std::function<std::optional<ShortcutRecord>(const std::optional<QString>&)> bypassShortcut;
        static Environment standard();
    };

    static CarbonHotkeyManager& shared();
    explicit CarbonHotkeyManager(Environment environment);
    ~CarbonHotkeyManager();
    CarbonHotkeyManager(const CarbonHotkeyManager&) = delete;
    CarbonHotkeyManager& operator=(const CarbonHotkeyManager&) = delete;

    // Replaces an earlier registration of the identifier. A key the system refuses (another
    // client holds it) is silently missing: nothing is stored and the id does not advance.
    void registerHotkey(const QString& registrationIdentifier, quint16 keyCode, quint64 modifierFlags, Handler handler);
    void unregisterHotkey(const QString& registrationIdentifier);
    // Removes every registration made here; nextHotkeyID keeps counting. Other users of the
    // platform's hot keys keep theirs.
    void unregisterAll();

    const QMap<QString, RegisteredHotkey>& registeredHotkeys() const { return m_registeredHotkeys; }
    quint32 nextHotkeyID() const { return m_nextHotkeyID; }

    // The hot-key modifier bits of modifier flags (command 0x100, option 0x800, control 0x1000,
    // shift 0x200, Caps Lock 0x400).
    static quint32 carbonModifiers(quint64 modifierFlags);

private:
    void handleHotKeyEvent(quint32 id, quint32 serverTime);

    Environment m_environment;
    QMap<QString, RegisteredHotkey> m_registeredHotkeys;
    quint32 m_nextHotkeyID = 1;
    // Calls queued by a press are dropped once the manager is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
