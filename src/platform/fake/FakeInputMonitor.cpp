#include "platform/fake/FakeInputMonitor.h"

#include "platform/KeyCodes.h"

InputMonitor::Token FakeInputMonitor::addGlobalMonitor(quint32 mask, Handler handler)
{
    if (!m_available) return 0;
    const Token token = m_next++;
    m_monitors.insert(token, Monitor{mask, std::move(handler)});
    return token;
}

void FakeInputMonitor::removeMonitor(Token token)
{
    m_monitors.remove(token);
}

void FakeInputMonitor::emitEvent(const InputEvent& input)
{
    InputEvent event = input;
    if (event.timestamp == 0) event.timestamp = m_time;
    // Server time follows the fake clock, so scripted PRIMARY timestamps compare with presses.
    if (event.serverTime == 0) event.serverTime = quint32(qint64(event.timestamp * 1000));
    switch (event.type) {
    case InputEventType::leftMouseDown: m_buttons |= 1; break;
    case InputEventType::leftMouseUp: m_buttons &= ~1u; break;
    case InputEventType::rightMouseDown: m_buttons |= 2; break;
    case InputEventType::rightMouseUp: m_buttons &= ~2u; break;
    case InputEventType::keyDown: m_keysDown.insert(event.keyCode); break;
    case InputEventType::keyUp: m_keysDown.remove(event.keyCode); break;
    default: break;
    }
    if (event.type != InputEventType::mouseMoved && event.type != InputEventType::leftMouseDragged &&
        !event.isPostedByUs)
        m_lastUserEventServerTime = event.serverTime;
    if (event.type != InputEventType::keyDown && event.type != InputEventType::keyUp &&
        event.type != InputEventType::flagsChanged)
        m_location = event.locationInWindow;
    else
        event.locationInWindow = m_location;
    m_flags = event.modifierFlags;
    if (!m_available) return;
    const quint32 bit = InputEventMask::bit(event.type);
    const auto monitors = m_monitors;
    for (auto it = monitors.cbegin(); it != monitors.cend(); ++it)
        if ((it->mask & bit) && m_monitors.contains(it.key())) it->handler(event);
}

void FakeInputMonitor::mouseDown(QPointF at, int clickCount, quint64 flags)
{
    emitEvent({InputEventType::leftMouseDown, at, clickCount, 0, flags, 0, false, 0, false});
}

void FakeInputMonitor::mouseDragged(QPointF at, quint64 flags)
{
    emitEvent({InputEventType::leftMouseDragged, at, 0, 0, flags, 0, false, 0, false});
}

void FakeInputMonitor::mouseUp(QPointF at, int clickCount, quint64 flags)
{
    emitEvent({InputEventType::leftMouseUp, at, clickCount, 0, flags, 0, false, 0, false});
}

quint64 FakeInputMonitor::flagsOfHeldModifiers() const
{
    quint64 flags = m_flags & KeyCodes::capsLockFlag;
    for (quint16 k : m_keysDown)
        if (k != KeyCodes::kCapsLock) flags |= KeyCodes::flagForModifierKeyCode(k);
    return flags;
}

void FakeInputMonitor::modifierDown(quint16 keyCode)
{
    m_keysDown.insert(keyCode);
    quint64 flags = flagsOfHeldModifiers();
    if (keyCode == KeyCodes::kCapsLock) flags ^= KeyCodes::capsLockFlag;
    InputEvent e{InputEventType::flagsChanged, m_location, 0, 0, flags, keyCode, false, 0, false};
    emitEvent(e);
}

void FakeInputMonitor::modifierUp(quint16 keyCode)
{
    m_keysDown.remove(keyCode);
    InputEvent e{InputEventType::flagsChanged, m_location, 0, 0, flagsOfHeldModifiers(), keyCode, false, 0, false};
    emitEvent(e);
}

void FakeInputMonitor::keyDown(quint16 keyCode, quint64 flags, bool isARepeat)
{
    emitEvent({InputEventType::keyDown, m_location, 0, 0, flags, keyCode, isARepeat, 0, false});
}

void FakeInputMonitor::keyUp(quint16 keyCode, quint64 flags)
{
    emitEvent({InputEventType::keyUp, m_location, 0, 0, flags, keyCode, false, 0, false});
}

void FakeInputMonitor::click(QPointF at, int clickCount)
{
    for (int i = 1; i <= clickCount; ++i) {
        mouseDown(at, i);
        mouseUp(at, i);
    }
}

void FakeInputMonitor::drag(QPointF from, QPointF to, int steps)
{
    mouseDown(from, 1);
    for (int i = 1; i <= steps; ++i) mouseDragged(from + (to - from) * (double(i) / steps));
    mouseUp(to, 1);
}
