#include "access/InjectedShortcutEventLedger.h"

#include "foundation/Scheduler.h"
#include "platform/KeyPoster.h"
#include "platform/Platform.h"

InjectedShortcutEventLedger& InjectedShortcutEventLedger::shared()
{
    static InjectedShortcutEventLedger ledger;
    return ledger;
}

std::mutex& InjectedShortcutEventLedger::lock()
{
    static std::mutex mutex;
    return mutex;
}

void InjectedShortcutEventLedger::prune(const QDateTime& now)
{
    entries.removeIf([&](const Entry& e) { return e.expiresAt <= now; });
}

void InjectedShortcutEventLedger::record(quint16 keyCode, quint64 flags)
{
    const quint64 modifiers = flags & modifierMask;
    const QDateTime now = Scheduler::shared().now();
    std::lock_guard guard(lock());
    InjectedShortcutEventLedger& ledger = shared();
    ledger.prune(now);
    ledger.entries.append(Entry{keyCode, modifiers, now.addMSecs(qint64(lifetimeSeconds * 1000))});
}

bool InjectedShortcutEventLedger::consume(quint16 keyCode, quint64 flags, const QDateTime& now)
{
    prune(now);
    const quint64 modifiers = flags & modifierMask;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].keyCode == keyCode && entries[i].modifiers == modifiers) {
            entries.removeAt(i);
            return true;
        }
    }
    return false;
}

PostResult postInjectedKeyStroke(quint16 keyCode, quint64 flags)
{
    InjectedShortcutEventLedger::record(keyCode, flags);
    KeyPoster* poster = Platform::current().keyPoster;
    if (!poster) return PostResult::unavailable;
    // The edit chords go by the character of the layout in use: by key position, Command-X would
    // be Ctrl+Q on Dvorak and quit the application instead of cutting.
    if ((flags & InjectedShortcutEventLedger::modifierMask) == 0x100000) {
        switch (keyCode) {
        case 8: return poster->postSystemChord(SystemChord::copy);
        case 7: return poster->postSystemChord(SystemChord::cut);
        case 9: return poster->postSystemChord(SystemChord::paste);
        case 0: return poster->postSystemChord(SystemChord::selectAll);
        default: break;
        }
    }
    return poster->postKeyStroke(keyCode, flags);
}
