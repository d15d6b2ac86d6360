#pragma once

#include "platform/InputMonitor.h"

#include <QMap>
#include <QSet>

// Global input in memory: tests emit events, monitors receive them synchronously, and the
// pointer and key state follow the events.
class FakeInputMonitor : public InputMonitor {
public:
    Token addGlobalMonitor(quint32 mask, Handler handler) override;
    void removeMonitor(Token token) override;
    bool isAvailable() const override { return m_available; }
    QPointF mouseLocation() const override { return m_location; }
    quint64 currentModifierFlags() const override { return m_flags; }
    bool isKeyDown(quint16 keyCode) const override { return m_keysDown.contains(keyCode); }
    quint32 pressedMouseButtons() const override { return m_buttons; }
    double doubleClickInterval() const override { return m_doubleClickInterval; }
    quint32 lastUserEventServerTime() const override { return m_lastUserEventServerTime; }

    // --- scripting ---
    void setAvailable(bool available) { m_available = available; }
    void setDoubleClickInterval(double seconds) { m_doubleClickInterval = seconds; }
    void setMouseLocation(QPointF p) { m_location = p; }
    // Delivers the event to every monitor whose mask holds its type, and updates the state.
    void emitEvent(const InputEvent& event);
    // Conveniences; points are bottom-left-origin screen points.
    void mouseDown(QPointF at, int clickCount = 1, quint64 flags = 0);
    void mouseDragged(QPointF at, quint64 flags = 0);
    void mouseUp(QPointF at, int clickCount = 1, quint64 flags = 0);
    // A modifier key goes down or up; the flags after the event follow from the held keys.
    void modifierDown(quint16 keyCode);
    void modifierUp(quint16 keyCode);
    void keyDown(quint16 keyCode, quint64 flags = 0, bool isARepeat = false);
    void keyUp(quint16 keyCode, quint64 flags = 0);
    // A click, a double click, or a drag in steps.
    void click(QPointF at, int clickCount = 1);
    void drag(QPointF from, QPointF to, int steps = 4);
    int monitorCount() const { return int(m_monitors.size()); }
    // Seconds of the fake clock; events carry it as timestamp and, in ms, as serverTime.
    double now() const { return m_time; }
    void advanceTime(double seconds) { m_time += seconds; }

private:
    quint64 flagsOfHeldModifiers() const;

    struct Monitor {
        quint32 mask;
        Handler handler;
    };
    QMap<Token, Monitor> m_monitors;
    Token m_next = 1;
    bool m_available = true;
    QPointF m_location;
    quint64 m_flags = 0;
    QSet<quint16> m_keysDown;
    quint32 m_buttons = 0;
    double m_doubleClickInterval = 0.4;
    double m_time = 1000.0;
    quint32 m_lastUserEventServerTime = 0;
};
