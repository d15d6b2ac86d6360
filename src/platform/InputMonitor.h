#pragma once

#include <QList>
#include <QPointF>
#include <QtGlobal>

#include <functional>
#include <optional>

// One global input event as the monitors deliver it.
enum class InputEventType {
    leftMouseDown,
    leftMouseUp,
    leftMouseDragged,
    rightMouseDown,
    rightMouseUp,
    otherMouseDown,
    otherMouseUp,
    mouseMoved,
    keyDown,
    keyUp,
    flagsChanged,
    scrollWheel,  // one wheel step (either axis)
};

// Bit masks of event types for a monitor registration.
namespace InputEventMask {
constexpr quint32 bit(InputEventType t)
{
    return 1u << static_cast<int>(t);
}
constexpr quint32 leftMouseDown = bit(InputEventType::leftMouseDown);
constexpr quint32 leftMouseUp = bit(InputEventType::leftMouseUp);
constexpr quint32 leftMouseDragged = bit(InputEventType::leftMouseDragged);
constexpr quint32 keyDown = bit(InputEventType::keyDown);
constexpr quint32 keyUp = bit(InputEventType::keyUp);
constexpr quint32 flagsChanged = bit(InputEventType::flagsChanged);
constexpr quint32 scrollWheel = bit(InputEventType::scrollWheel);
constexpr quint32 all = 0xFFFFFFFF;
}  // namespace InputEventMask

struct InputEvent {
    InputEventType type = InputEventType::mouseMoved;
    // Screen location, origin at the bottom left of the primary screen, y up (global events'
    // locationInWindow).
    QPointF locationInWindow;
    // Mouse: same button at the same place within the desktop's double-click time counts up.
    int clickCount = 0;
    int buttonNumber = 0;  // 0 left, 1 right, 2 middle, ...
    // Flags after this event (a flagsChanged of a Command press carries Command).
    quint64 modifierFlags = 0;
    quint16 keyCode = 0;  // keys and flagsChanged: the virtual key code
    bool isARepeat = false;
    double timestamp = 0;  // seconds, monotonic
    // Posted by our own KeyPoster (the tag on our events).
    bool isPostedByUs = false;
    // The display server's time of the event (ms); comparable with SelectionText::timestamp, so a
    // selection taken at or after a press is known to be new.
    quint32 serverTime = 0;
    // Keys: the modifier keys (virtual key codes) down at this event, where the monitor tracks them
    // in event order; absent otherwise (ask isKeyDown, which answers for now).
    std::optional<QList<quint16>> modifierKeysDown = std::nullopt;
};

// Global monitors of all applications' input (other than ours), plus the current pointer and
// key state. Handlers run on the main thread, in event order.
class InputMonitor {
public:
    using Token = quint64;
    using Handler = std::function<void(const InputEvent&)>;

    virtual ~InputMonitor() = default;

    // 0 when monitoring is unavailable on this display.
    virtual Token addGlobalMonitor(quint32 mask, Handler handler) = 0;
    virtual void removeMonitor(Token token) = 0;

    // Whether global monitoring works here (the trust check's half for input).
    virtual bool isAvailable() const = 0;

    // Pointer location, bottom-left origin (NSEvent.mouseLocation).
    virtual QPointF mouseLocation() const = 0;
    // Modifier flags held now (NSEvent.modifierFlags).
    virtual quint64 currentModifierFlags() const = 0;
    // Whether a key is physically down now (the combined session key state).
    virtual bool isKeyDown(quint16 keyCode) const = 0;
    // Of the given keys, those physically down now, in the given order (one query for all).
    virtual QList<quint16> keysDown(const QList<quint16>& keyCodes) const
    {
        QList<quint16> down;
        for (quint16 k : keyCodes)
            if (isKeyDown(k)) down.append(k);
        return down;
    }
    // Bit 0 left, bit 1 right, bit 2 middle.
    virtual quint32 pressedMouseButtons() const = 0;
    // The desktop's double-click time, seconds.
    virtual double doubleClickInterval() const { return 0.4; }
    // The display server's time of the user's latest key or button press or release (0: none
    // seen yet). Windows that come forward for the user pass it to the window manager.
    virtual quint32 lastUserEventServerTime() const { return 0; }
};
