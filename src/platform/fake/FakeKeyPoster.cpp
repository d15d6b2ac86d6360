#include "platform/fake/FakeKeyPoster.h"

#include "platform/KeyCodes.h"
#include "platform/fake/FakeInputMonitor.h"

PostResult FakeKeyPoster::post(Posted posted)
{
    if (!m_available) return PostResult::unavailable;
    bool control = false;
    for (const KeyEventSpec& e : posted.events)
        if ((e.flags & KeyCodes::commandFlag) || e.keyCode == KeyCodes::kCommand ||
            e.keyCode == KeyCodes::kRightCommand)
            control = true;
    if (control && isFocusedWindowTerminal()) return PostResult::refusedTerminal;
    m_posted.append(posted);
    if (m_echo && m_monitor) {
        for (const KeyEventSpec& e : posted.events) {
            InputEvent event;
            event.keyCode = e.keyCode;
            event.modifierFlags = e.flags;
            event.isPostedByUs = true;
            if (KeyCodes::isModifierKeyCode(e.keyCode))
                event.type = InputEventType::flagsChanged;
            else
                event.type = e.isKeyDown ? InputEventType::keyDown : InputEventType::keyUp;
            m_monitor->emitEvent(event);
        }
    }
    if (m_onPost) m_onPost(posted);
    return PostResult::posted;
}

PostResult FakeKeyPoster::postKeyStroke(quint16 keyCode, quint64 flags)
{
    return post({{{keyCode, true, flags, 1000}, {keyCode, false, flags, 0}}, std::nullopt});
}

PostResult FakeKeyPoster::postKeyEvents(const QList<KeyEventSpec>& events)
{
    return post({events, std::nullopt});
}

PostResult FakeKeyPoster::postSystemChord(SystemChord chord)
{
    quint16 key = KeyCodes::kC;
    switch (chord) {
    case SystemChord::copy: key = KeyCodes::kC; break;
    case SystemChord::cut: key = KeyCodes::kX; break;
    case SystemChord::paste: key = KeyCodes::kV; break;
    case SystemChord::selectAll: key = KeyCodes::kA; break;
    }
    return post({{{key, true, KeyCodes::commandFlag, 1000}, {key, false, KeyCodes::commandFlag, 0}}, chord});
}

QList<KeyEventSpec> FakeKeyPoster::postedEvents() const
{
    QList<KeyEventSpec> all;
    for (const Posted& p : m_posted) all += p.events;
    return all;
}
