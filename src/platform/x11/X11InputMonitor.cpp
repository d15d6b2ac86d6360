#include "platform/x11/X11InputMonitor.h"

#include "platform/KeyCodes.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keyboard.h"

#include <QGuiApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QStyleHints>
#include <QThread>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/record.h>
// xEvent without Xlibint.h (which defines min/max macros).
#include <X11/Xproto.h>

#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdlib>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

// The input thread's steps (QT_LOGGING_RULES="quivyx.platform.input.debug=true"): its backend,
// start and stop, clicks, and our own posted keys as they come back. Never the user's keys.
Q_LOGGING_CATEGORY(lcInput, "quivyx.platform.input", QtInfoMsg)

namespace {
double uptimeSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr double kPostedKeyLifetime = 1.0;  // seconds a posted key waits to be seen
constexpr int kClickDistance = 4;           // pixels
}  // namespace

// The backend thread: XRecord on two private connections (control and data), or XInput2 raw
// events on one. Stopped through an eventfd.
class RecordThread {
public:
    explicit RecordThread(X11InputMonitor* monitor) : m_monitor(monitor)
    {
        m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (startRecord()) {
            m_backend = QStringLiteral("xrecord");
            m_thread = std::thread([this] { runRecord(); });
            // Events from now on are seen: wait until the server has enabled the context.
            std::unique_lock lock(m_startMutex);
            const bool recording =
                m_startCondition.wait_for(lock, std::chrono::seconds(2), [this] { return m_recording; });
            qCDebug(lcInput) << "started with XRecord;"
                             << (recording ? "recording" : "the server has not started recording yet");
        } else if (startXInput2()) {
            m_backend = QStringLiteral("xinput2");
            m_thread = std::thread([this] { runXInput2(); });
            qCDebug(lcInput) << "started with XInput2 raw events (XRecord unavailable)";
        } else {
            qCDebug(lcInput) << "no global input: neither XRecord nor XInput2 2.2 is available";
        }
    }
    ~RecordThread()
    {
        m_stop = true;
        const uint64_t one = 1;
        (void)!write(m_wake, &one, sizeof one);
        if (m_thread.joinable()) m_thread.join();
        if (!m_backend.isEmpty()) qCDebug(lcInput) << "stopped";
        if (m_control) {
            if (m_context) {
                XRecordDisableContext(m_control, m_context);
                XRecordFreeContext(m_control, m_context);
            }
            XCloseDisplay(m_control);
        }
        if (m_data) XCloseDisplay(m_data);
        close(m_wake);
    }
    QString backend() const { return m_backend; }

private:
    bool startRecord()
    {
        if (std::getenv("QUIVYX_INPUT_BACKEND") && QByteArray(std::getenv("QUIVYX_INPUT_BACKEND")) == "xinput2")
            return false;
        m_control = XOpenDisplay(nullptr);
        m_data = XOpenDisplay(nullptr);
        if (!m_control || !m_data) return false;
        int major = 0, minor = 0;
        if (!XRecordQueryVersion(m_control, &major, &minor)) return false;
        XRecordRange* range = XRecordAllocRange();
        if (!range) return false;
        range->device_events.first = KeyPress;
        range->device_events.last = MotionNotify;
        XRecordClientSpec clients = XRecordAllClients;
        m_context = XRecordCreateContext(m_control, 0, &clients, 1, &range, 1);
        XFree(range);
        if (!m_context) return false;
        XSync(m_control, False);
        if (!XRecordEnableContextAsync(m_data, m_context, &RecordThread::intercept, reinterpret_cast<XPointer>(this)))
            return false;
        return true;
    }

    static void intercept(XPointer self, XRecordInterceptData* data)
    {
        auto* thread = reinterpret_cast<RecordThread*>(self);
        if (data->category == XRecordStartOfData) {
            std::lock_guard lock(thread->m_startMutex);
            thread->m_recording = true;
            thread->m_startCondition.notify_all();
        }
        if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
            const auto* ev = reinterpret_cast<const xEvent*>(data->data);
            X11InputMonitor::RawEvent raw;
            raw.type = ev->u.u.type & 0x7f;
            raw.detail = ev->u.u.detail;
            raw.rootX = ev->u.keyButtonPointer.rootX;
            raw.rootY = ev->u.keyButtonPointer.rootY;
            raw.state = ev->u.keyButtonPointer.state;
            raw.time = ev->u.keyButtonPointer.time;
            raw.child = ev->u.keyButtonPointer.child;
            thread->m_monitor->deliverRaw(raw);
        }
        XRecordFreeData(data);
    }

    void runRecord()
    {
        const int fd = ConnectionNumber(m_data);
        const bool nudged = selectRawNudges();
        while (!m_stop) {
            XRecordProcessReplies(m_data);
            // The nudges only wake us; the recorded events carry everything.
            while (nudged && XPending(m_control)) {
                XEvent ignored;
                XNextEvent(m_control, &ignored);
            }
            pollfd fds[3] = {{fd, POLLIN, 0}, {m_wake, POLLIN, 0}, {ConnectionNumber(m_control), POLLIN, 0}};
            // Without nudges a round trip after a quiet spell bounds that wait instead.
            if (::poll(fds, nudged ? 3 : 2, nudged ? -1 : 50) == 0) XSync(m_control, False);
            if (fds[1].revents & POLLIN) break;
        }
    }

    // The server passes recorded input on only when it next writes to any client: input that
    // reaches no client (a click where nobody listens) would wait for the next such write. Raw
    // input events on the control connection are such a write for every press, release and
    // relative move, so the thread can sleep until something happens.
    bool selectRawNudges()
    {
        int opcode = 0, event = 0, error = 0;
        if (!XQueryExtension(m_control, "XInputExtension", &opcode, &event, &error)) return false;
        int major = 2, minor = 2;
        if (XIQueryVersion(m_control, &major, &minor) != Success) return false;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
        for (int type : {XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawButtonRelease, XI_RawMotion})
            XISetMask(bits, type);
        XISelectEvents(m_control, DefaultRootWindow(m_control), &mask, 1);
        XSync(m_control, False);
        return true;
    }

    bool startXInput2()
    {
        m_data = m_data ? m_data : XOpenDisplay(nullptr);
        if (!m_data) return false;
        int opcode = 0, event = 0, error = 0;
        if (!XQueryExtension(m_data, "XInputExtension", &opcode, &event, &error)) return false;
        int major = 2, minor = 2;
        if (XIQueryVersion(m_data, &major, &minor) != Success) return false;
        m_xiOpcode = opcode;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XISetMask(bits, XI_RawMotion);
        XISelectEvents(m_data, DefaultRootWindow(m_data), &mask, 1);
        XFlush(m_data);
        return true;
    }

    void runXInput2()
    {
        const int fd = ConnectionNumber(m_data);
        Window root = DefaultRootWindow(m_data);
        quint16 state = 0;
        while (!m_stop) {
            while (XPending(m_data)) {
                XEvent ev;
                XNextEvent(m_data, &ev);
                if (ev.xcookie.type != GenericEvent || ev.xcookie.extension != m_xiOpcode) continue;
                if (!XGetEventData(m_data, &ev.xcookie)) continue;
                const auto* raw = static_cast<XIRawEvent*>(ev.xcookie.data);
                // Raw events carry neither position nor state: ask for them.
                Window r, child;
                int rx = 0, ry = 0, wx = 0, wy = 0;
                unsigned int mask = 0;
                XQueryPointer(m_data, root, &r, &child, &rx, &ry, &wx, &wy, &mask);
                X11InputMonitor::RawEvent e{};
                switch (ev.xcookie.evtype) {
                case XI_RawKeyPress: e.type = KeyPress; break;
                case XI_RawKeyRelease: e.type = KeyRelease; break;
                case XI_RawButtonPress: e.type = ButtonPress; break;
                case XI_RawButtonRelease: e.type = ButtonRelease; break;
                default: e.type = MotionNotify; break;
                }
                e.detail = quint8(raw->detail);
                e.rootX = qint16(rx);
                e.rootY = qint16(ry);
                // The pointer state may already be past this event: keep our own button state.
                state = quint16((mask & 0xFF) | (state & 0x1F00));
                e.state = state;
                if (e.type == ButtonPress && raw->detail >= 1 && raw->detail <= 5)
                    state |= quint16(1 << (7 + raw->detail));
                if (e.type == ButtonRelease && raw->detail >= 1 && raw->detail <= 5)
                    state &= quint16(~(1 << (7 + raw->detail)));
                e.time = quint32(raw->time);
                e.child = quint32(child);
                XFreeEventData(m_data, &ev.xcookie);
                m_monitor->deliverRaw(e);
            }
            pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
            ::poll(fds, 2, -1);
            if (fds[1].revents & POLLIN) break;
        }
    }

    X11InputMonitor* m_monitor;
    Display* m_control = nullptr;
    Display* m_data = nullptr;
    XRecordContext m_context = 0;
    int m_xiOpcode = 0;
    int m_wake = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    QString m_backend;
    std::mutex m_startMutex;
    std::condition_variable m_startCondition;
    bool m_recording = false;
};

X11InputMonitor::X11InputMonitor(QObject* parent) : QObject(parent)
{
    XInitThreads();
    X11Connection::refreshScreenCache();
    if (qGuiApp) m_doubleClickMs = QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

void X11InputMonitor::updateListenMask()
{
    quint32 mask = 0;
    for (const Monitor& m : m_monitors) mask |= m.mask;
    m_listenMask = mask;
    m_listening = !m_monitors.isEmpty();
}

X11InputMonitor::~X11InputMonitor()
{
    stop();
}

void X11InputMonitor::start()
{
    if (m_thread || !X11Connection::isAvailable()) return;
    X11Keyboard::isAvailable();  // read the keymap before events arrive
    m_thread = std::make_unique<RecordThread>(this);
    if (m_thread->backend().isEmpty()) m_thread.reset();
}

void X11InputMonitor::stop()
{
    m_thread.reset();
}

InputMonitor::Token X11InputMonitor::addGlobalMonitor(quint32 mask, Handler handler)
{
    start();
    if (!m_thread) return 0;
    const Token token = m_next++;
    m_monitors.insert(token, Monitor{mask, std::move(handler)});
    updateListenMask();
    return token;
}

void X11InputMonitor::removeMonitor(Token token)
{
    m_monitors.remove(token);
    updateListenMask();
}

bool X11InputMonitor::isAvailable() const
{
    const_cast<X11InputMonitor*>(this)->start();
    return m_thread != nullptr;
}

QString X11InputMonitor::backend() const
{
    return m_thread ? m_thread->backend() : QString();
}

QPointF X11InputMonitor::mouseLocation() const
{
    xcb_connection_t* c = X11Connection::gui();
    if (!c) return {};
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, X11Connection::root()), nullptr);
    if (!r) return {};
    const QPointF p = X11Connection::cocoaFromX(QPointF(r->root_x, r->root_y));
    free(r);
    return p;
}

quint64 X11InputMonitor::currentModifierFlags() const
{
    xcb_connection_t* c = X11Connection::gui();
    if (!c) return 0;
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, X11Connection::root()), nullptr);
    if (!r) return 0;
    const quint64 flags = KeyCodes::flagsFromXState(r->mask, X11Keyboard::modifierMasks());
    free(r);
    return flags;
}

bool X11InputMonitor::isKeyDown(quint16 keyCode) const
{
    xcb_connection_t* c = X11Connection::gui();
    const auto code = X11Keyboard::xKeycodeForMacKeyCode(keyCode);
    if (!c || !code) return false;
    xcb_query_keymap_reply_t* r = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (!r) return false;
    const bool down = r->keys[*code / 8] & (1 << (*code % 8));
    free(r);
    return down;
}

QList<quint16> X11InputMonitor::keysDown(const QList<quint16>& keyCodes) const
{
    QList<quint16> down;
    xcb_connection_t* c = X11Connection::gui();
    if (!c) return down;
    xcb_query_keymap_reply_t* r = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (!r) return down;
    for (quint16 k : keyCodes) {
        const auto code = X11Keyboard::xKeycodeForMacKeyCode(k);
        if (code && (r->keys[*code / 8] & (1 << (*code % 8)))) down.append(k);
    }
    free(r);
    return down;
}

quint32 X11InputMonitor::pressedMouseButtons() const
{
    xcb_connection_t* c = X11Connection::gui();
    if (!c) return 0;
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, X11Connection::root()), nullptr);
    if (!r) return 0;
    quint32 buttons = 0;
    if (r->mask & XCB_BUTTON_MASK_1) buttons |= 1;
    if (r->mask & XCB_BUTTON_MASK_3) buttons |= 2;
    if (r->mask & XCB_BUTTON_MASK_2) buttons |= 4;
    free(r);
    return buttons;
}

double X11InputMonitor::doubleClickInterval() const
{
    return m_doubleClickMs / 1000.0;
}

void X11InputMonitor::noteUserEventServerTime(quint32 time)
{
    quint32 seen = m_lastUserEventTime.load();
    // Server times wrap after 49 days: later means less than half the range ahead.
    while ((seen == 0 || qint32(time - seen) > 0) && !m_lastUserEventTime.compare_exchange_weak(seen, time)) {}
}

void X11InputMonitor::expectPostedKeys(const QList<PostedKey>& keys)
{
    std::lock_guard lock(m_mutex);
    const double now = uptimeSeconds();
    // Drop what was never seen.
    m_posted.removeIf([now](const auto& entry) { return entry.second <= now; });
    for (const PostedKey& key : keys) m_posted.append({key, now + kPostedKeyLifetime});
}

void X11InputMonitor::deliverRaw(const RawEvent& raw)
{
    InputEvent event;
    event.timestamp = uptimeSeconds();
    event.serverTime = raw.time;
    event.locationInWindow = X11Connection::cocoaFromX(QPointF(raw.rootX, raw.rootY));
    const KeyCodes::XModifierMasks& masks = X11Keyboard::modifierMasks();
    quint64 flags = KeyCodes::flagsFromXState(raw.state, masks);
    bool hidden = false;
    quint16 reportAs = 0xFFFF;

    {
        std::lock_guard lock(m_mutex);
        if (raw.type == KeyPress || raw.type == KeyRelease) {
            const bool press = raw.type == KeyPress;
            const bool wasDown = m_keys[raw.detail / 8] & (1 << (raw.detail % 8));
            if (press)
                m_keys[raw.detail / 8] |= quint8(1 << (raw.detail % 8));
            else
                m_keys[raw.detail / 8] &= quint8(~(1 << (raw.detail % 8)));
            // Ours? The first unexpired posted key of this code and direction.
            for (qsizetype i = 0; i < m_posted.size(); ++i) {
                if (m_posted[i].second <= event.timestamp) continue;
                if (m_posted[i].first.keycode == raw.detail && m_posted[i].first.press == press) {
                    hidden = m_posted[i].first.hidden;
                    reportAs = m_posted[i].first.reportAs;
                    event.isPostedByUs = true;
                    qCDebug(lcInput) << "our posted key came back: keycode" << raw.detail << (press ? "down" : "up");
                    m_posted.removeAt(i);
                    break;
                }
            }
            auto mac = X11Keyboard::macKeyCodeForXKeycode(raw.detail);
            if (reportAs != 0xFFFF) mac = reportAs;
            event.keyCode = mac.value_or(0xFFFF);
            if (mac && KeyCodes::isModifierKeyCode(*mac)) {
                event.type = InputEventType::flagsChanged;
                const quint64 flag = KeyCodes::flagForModifierKeyCode(*mac);
                if (*mac == KeyCodes::kCapsLock) {
                    // Caps Lock locks on its press and unlocks on the release of a second press.
                    if (press && !m_capsOn) {
                        m_capsOn = true;
                        m_capsTurnedOnByPress = true;
                    } else if (press) {
                        m_capsTurnedOnByPress = false;
                    } else if (!m_capsTurnedOnByPress) {
                        m_capsOn = false;
                    }
                } else if (press) {
                    flags |= flag;
                } else {
                    // Released: the flag stays while the other key of the family is held.
                    bool otherHeld = false;
                    for (int code = 8; code < 256; ++code) {
                        if (code == raw.detail || !(m_keys[code / 8] & (1 << (code % 8)))) continue;
                        const auto other = X11Keyboard::macKeyCodeForXKeycode(quint8(code));
                        if (other && KeyCodes::flagForModifierKeyCode(*other) == flag) otherHeld = true;
                    }
                    if (!otherHeld) flags &= ~flag;
                }
            } else {
                event.type = press ? InputEventType::keyDown : InputEventType::keyUp;
                // Auto-repeat: a press of a key that is down, or one that follows its own release
                // at the same server time.
                event.isARepeat =
                    press && (wasDown || (m_lastReleaseKeycode == raw.detail && m_lastReleaseTime == raw.time));
                if (!press) {
                    m_lastReleaseKeycode = raw.detail;
                    m_lastReleaseTime = raw.time;
                }
            }
            flags = (flags & ~KeyCodes::capsLockFlag) | (m_capsOn ? KeyCodes::capsLockFlag : 0);
            // What is held now, not when the main thread gets to the event: a quick chord's
            // modifier is often released by then.
            QList<quint16> modifiers;
            for (int code = 8; code < 256; ++code) {
                if (!(m_keys[code / 8] & (1 << (code % 8)))) continue;
                if (const auto held = X11Keyboard::macKeyCodeForXKeycode(quint8(code));
                    held && KeyCodes::isModifierKeyCode(*held))
                    modifiers.append(*held);
            }
            event.modifierKeysDown = modifiers;
            if (mac && *mac >= 65 && *mac <= 92 && *mac != 72 && *mac != 73 && *mac != 74 && *mac != 79 && *mac != 80 &&
                *mac != 90)
                flags |= KeyCodes::numericPadFlag;
        } else if (raw.type == ButtonPress || raw.type == ButtonRelease) {
            if (raw.detail >= 4 && raw.detail <= 7) {
                // X reports each wheel step as a press and a release of buttons 4 to 7.
                if (raw.type == ButtonRelease) return;
                event.type = InputEventType::scrollWheel;
                flags = (flags & ~KeyCodes::capsLockFlag) | (m_capsOn ? KeyCodes::capsLockFlag : 0);
            } else {
                const int button = raw.detail == 1 ? 0 : raw.detail == 3 ? 1 : raw.detail == 2 ? 2 : raw.detail - 5;
                event.buttonNumber = button;
                const bool press = raw.type == ButtonPress;
                if (press) {
                    const double interval = m_doubleClickMs / 1000.0;
                    const bool same = button == m_lastButton && std::abs(raw.rootX - m_lastPressX) <= kClickDistance &&
                                      std::abs(raw.rootY - m_lastPressY) <= kClickDistance &&
                                      quint32(raw.time - m_lastPressTime) <= quint32(interval * 1000);
                    m_clickCount = same ? m_clickCount + 1 : 1;
                    m_lastButton = button;
                    m_lastPressTime = raw.time;
                    m_lastPressX = raw.rootX;
                    m_lastPressY = raw.rootY;
                    m_buttons |= (1u << button);
                } else {
                    m_buttons &= ~(1u << button);
                }
                event.clickCount = button == m_lastButton ? m_clickCount : 1;
                qCDebug(lcInput) << "button" << button << (press ? "down" : "up") << "at" << raw.rootX << raw.rootY
                                 << "clicks" << event.clickCount;
                event.type = button == 0   ? (press ? InputEventType::leftMouseDown : InputEventType::leftMouseUp)
                             : button == 1 ? (press ? InputEventType::rightMouseDown : InputEventType::rightMouseUp)
                                           : (press ? InputEventType::otherMouseDown : InputEventType::otherMouseUp);
                flags = (flags & ~KeyCodes::capsLockFlag) | (m_capsOn ? KeyCodes::capsLockFlag : 0);
            }
        } else if (raw.type == MotionNotify) {
            event.type = (raw.state & XCB_BUTTON_MASK_1) || (m_buttons & 1) ? InputEventType::leftMouseDragged
                                                                            : InputEventType::mouseMoved;
            flags = (flags & ~KeyCodes::capsLockFlag) | (m_capsOn ? KeyCodes::capsLockFlag : 0);
        } else {
            return;
        }
    }
    event.modifierFlags = flags;
    if (!event.isPostedByUs && raw.type != MotionNotify) noteUserEventServerTime(raw.time);
    if (hidden) return;
    // Only queue what someone listens to.
    if (!m_listening.load()) return;
    if (!(m_listenMask.load() & InputEventMask::bit(event.type))) return;
    const quint32 child = raw.child;
    QMetaObject::invokeMethod(
        this, [this, event, child] { dispatch(event, child); }, Qt::QueuedConnection);
}

void X11InputMonitor::dispatch(const InputEvent& event, quint32 child)
{
    if (!m_reportOwnWindows && isOwnWindowEvent(event, child)) return;
    const quint32 bit = InputEventMask::bit(event.type);
    // Handlers may add or remove monitors.
    const auto monitors = m_monitors;
    for (auto it = monitors.cbegin(); it != monitors.cend(); ++it)
        if ((it->mask & bit) && m_monitors.contains(it.key())) it->handler(event);
}

bool X11InputMonitor::isOwnWindowEvent(const InputEvent& event, quint32 child) const
{
    if (!qGuiApp) return false;
    const bool isKey = event.type == InputEventType::keyDown || event.type == InputEventType::keyUp ||
                       event.type == InputEventType::flagsChanged;
    if (isKey) return QGuiApplication::focusWindow() != nullptr;
    // Recorded events do not say which window they went to: our windows are where the pointer was.
    const QPointF x = X11Connection::xFromCocoa(event.locationInWindow);
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (!w->isVisible() || !w->handle()) continue;
        if (child && xcb_window_t(w->winId()) == child) return true;
        const qreal dpr = w->devicePixelRatio();
        const QRect g = w->frameGeometry();
        const QRectF pixels(g.x() * dpr, g.y() * dpr, g.width() * dpr, g.height() * dpr);
        if (pixels.contains(x)) return true;
    }
    return false;
}
