#pragma once

#include "platform/HotKeyCenter.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QMap>
#include <QObject>

// Hot keys as passive key grabs on the root window (one grab per lock-key variant: none, Caps
// Lock, NumLock, ScrollLock and their combinations), received through a native event filter on
// Qt's connection. Registrations of one key share the grabs and all run. Detectable auto-repeat
// is on, so a held key presses once.
class X11InputMonitor;

class X11HotKeyCenter : public HotKeyCenter, public QAbstractNativeEventFilter {
public:
    X11HotKeyCenter();
    ~X11HotKeyCenter() override;

    Registration registerHotKey(quint16 keyCode, quint64 modifierFlags, Handler handler) override;
    void unregisterHotKey(Id id) override;
    void unregisterAll() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Told of every hot-key press, so a window a handler brings forward has the press's time as
    // the user's latest input even before the recorded copy of the press arrives.
    void setInputMonitor(X11InputMonitor* monitor) { m_monitor = monitor; }

private:
    struct Grab {
        quint8 keycode;
        quint16 state;
        QList<Id> ids;
        bool down = false;
    };
    QList<quint16> lockVariants() const;
    bool grab(quint8 keycode, quint16 state, QString* error);
    void ungrab(quint8 keycode, quint16 state);

    QMap<Id, Handler> m_handlers;
    QMap<quint32, Grab> m_grabs;  // (keycode << 16 | state)
    Id m_next = 1;
    X11InputMonitor* m_monitor = nullptr;
    bool m_filterInstalled = false;
    // Receiver of the queued handler calls: those still queued when we go are dropped with it.
    QObject m_calls;
};
