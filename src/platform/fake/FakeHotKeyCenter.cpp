#include "platform/fake/FakeHotKeyCenter.h"

#include "platform/KeyCodes.h"

quint64 FakeHotKeyCenter::key(quint16 keyCode, quint64 flags)
{
    // Caps Lock does not matter to a hot key.
    return (quint64(keyCode) << 32) | (flags & 0x1E0000);
}

HotKeyCenter::Registration FakeHotKeyCenter::registerHotKey(quint16 keyCode, quint64 modifierFlags, Handler handler)
{
    Registration r;
    if (KeyCodes::isModifierKeyCode(keyCode)) {
        r.error = QStringLiteral("A modifier key alone cannot be a hot key.");
        return r;
    }
    if (m_reserved.contains(key(keyCode, modifierFlags))) {
        r.error = QStringLiteral("Another application already uses this key combination.");
        return r;
    }
    r.id = m_next++;
    m_entries.insert(r.id, Entry{r.id, keyCode, modifierFlags & 0x1E0000, std::move(handler)});
    return r;
}

void FakeHotKeyCenter::unregisterHotKey(Id id)
{
    m_entries.remove(id);
}

void FakeHotKeyCenter::unregisterAll()
{
    m_entries.clear();
}

void FakeHotKeyCenter::reserveByOtherClient(quint16 keyCode, quint64 modifierFlags)
{
    m_reserved.insert(key(keyCode, modifierFlags));
}

int FakeHotKeyCenter::press(quint16 keyCode, quint64 modifierFlags, quint32 serverTime)
{
    const quint64 k = key(keyCode, modifierFlags);
    QList<Handler> handlers;
    for (const Entry& e : std::as_const(m_entries))
        if (key(e.keyCode, e.modifierFlags) == k) handlers.append(e.handler);
    for (const auto& h : handlers) h(serverTime);
    return int(handlers.size());
}

bool FakeHotKeyCenter::isRegistered(quint16 keyCode, quint64 modifierFlags) const
{
    const quint64 k = key(keyCode, modifierFlags);
    for (const Entry& e : m_entries)
        if (key(e.keyCode, e.modifierFlags) == k) return true;
    return false;
}
