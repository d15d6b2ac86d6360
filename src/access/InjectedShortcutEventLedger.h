#pragma once

#include "platform/KeyPoster.h"

#include <QDateTime>
#include <QList>
#include <QtGlobal>

#include <mutex>

// Key strokes this process posted, so the key-down monitor can tell them from the user's.
// One shared ledger, guarded by one lock; entries live 0.25 s.
struct InjectedShortcutEventLedger {
    static constexpr quint64 modifierMask = 0x1F0000;  // Caps Lock, Shift, Control, Option, Command
    static constexpr double lifetimeSeconds = 0.25;

    struct Entry {
        quint16 keyCode = 0;
        quint64 modifiers = 0;
        QDateTime expiresAt;
        bool operator==(const Entry&) const = default;
    };

    QList<Entry> entries;

    // Prunes, then appends (keyCode, flags & mask, now + 0.25 s) to the shared ledger under its lock.
    static void record(quint16 keyCode, quint64 flags);
    // With the lock held by the caller: prunes entries expired at `now`, then removes the oldest
    // entry matching the key and the masked flags; true when one was removed.
    bool consume(quint16 keyCode, quint64 flags, const QDateTime& now);

    static InjectedShortcutEventLedger& shared();
    static std::mutex& lock();

private:
    void prune(const QDateTime& now);
};

// Records the stroke, then posts key down and key up with the flags; answers the poster's result.
PostResult postInjectedKeyStroke(quint16 keyCode, quint64 flags);
