#pragma once

#include "platform/HotKeyCenter.h"

#include <QList>
#include <QMap>
#include <QSet>

// Hot keys in memory: tests press keys, reserve keys for "another client" and list registrations.
class FakeHotKeyCenter : public HotKeyCenter {
public:
    struct Entry {
        Id id;
        quint16 keyCode;
        quint64 modifierFlags;
        Handler handler;
    };

    Registration registerHotKey(quint16 keyCode, quint64 modifierFlags, Handler handler) override;
    void unregisterHotKey(Id id) override;
    void unregisterAll() override;

    // --- scripting ---
    // Another client holds this key: registering it fails.
    void reserveByOtherClient(quint16 keyCode, quint64 modifierFlags);
    // The user presses the key with these flags (Caps Lock is ignored) at the server time given;
    // answers how many ran.
    int press(quint16 keyCode, quint64 modifierFlags, quint32 serverTime = 0);
    QList<Entry> registrations() const { return m_entries.values(); }
    bool isRegistered(quint16 keyCode, quint64 modifierFlags) const;

private:
    static quint64 key(quint16 keyCode, quint64 flags);
    QMap<Id, Entry> m_entries;
    QSet<quint64> m_reserved;
    Id m_next = 1;
};
