#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// System-wide hot keys: a key (virtual key code) with modifier flags calls back on the main thread
// when pressed, whatever application is in front; Caps Lock, NumLock and ScrollLock do not matter.
// Registrations of one key and modifiers share one system grab and all run. Auto-repeats do not
// call back.
class HotKeyCenter {
public:
    using Id = quint64;
    // Gets the display server's time of the press (ms), which a window brought forward needs.
    using Handler = std::function<void(quint32 serverTime)>;

    struct Registration {
        Id id = 0;      // 0: not registered
        QString error;  // why not: another client holds the key, unknown key, no display
        bool ok() const { return id != 0; }
    };

    virtual ~HotKeyCenter() = default;

    // Registers synchronously: a conflict with another client is reported here, not later.
    virtual Registration registerHotKey(quint16 keyCode, quint64 modifierFlags, Handler handler) = 0;
    virtual void unregisterHotKey(Id id) = 0;
    virtual void unregisterAll() = 0;
};
