#pragma once

#include "platform/InputMonitor.h"

#include <QObject>
#include <QSet>

#include <functional>

class QKeyEvent;

// A local monitor of the application's own key input: an application event filter that turns
// key presses into keyDown events and presses and releases of modifier keys into flagsChanged
// events, in the stored key vocabulary, side by side (left and right keys apart). A handler that
// answers true consumes the event, so no widget sees it; the shortcut override that precedes a
// press is always claimed, so no menu or window shortcut takes the key first. An event a handler
// declines travels on to its receiver's parents and may reach the handler again: handlers that
// decline should not count presses.
class LocalKeyMonitor : public QObject {
public:
    using Handler = std::function<bool(const InputEvent&)>;

    // mask: InputEventMask bits of keyDown and flagsChanged. Starts watching at once.
    LocalKeyMonitor(quint32 mask, Handler handler);
    ~LocalKeyMonitor() override;

    // The event a Qt key event stands for (none for releases of other keys and unknown keys).
    // Tracks the held modifier keys and the Caps Lock state across calls.
    std::optional<InputEvent> translate(const QKeyEvent& event);
    // The stored key code of a Qt key event: by the X keycode when the event carries one, else by
    // the Qt key (left side for modifiers).
    static std::optional<quint16> keyCodeOf(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    quint64 flagsOfHeldModifiers() const;

    quint32 m_mask;
    Handler m_handler;
    QSet<quint16> m_heldModifiers;
    bool m_capsLock = false;
};
