#include "platform/x11/X11HotKeyCenter.h"

#include "platform/KeyCodes.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11InputMonitor.h"
#include "platform/x11/X11Keyboard.h"

#include <QCoreApplication>
#include <QGuiApplication>

// xkb.h names a member `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace {
quint32 grabKey(quint8 keycode, quint16 state)
{
    return (quint32(keycode) << 16) | state;
}
}  // namespace

X11HotKeyCenter::X11HotKeyCenter() = default;

X11HotKeyCenter::~X11HotKeyCenter()
{
    unregisterAll();
    if (m_filterInstalled && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

QList<quint16> X11HotKeyCenter::lockVariants() const
{
    const quint16 locks = X11Keyboard::lockMask();
    QList<quint16> bits;
    for (int b = 0; b < 8; ++b)
        if (locks & (1 << b)) bits.append(quint16(1 << b));
    QList<quint16> variants;
    for (int subset = 0; subset < (1 << bits.size()); ++subset) {
        quint16 v = 0;
        for (int i = 0; i < bits.size(); ++i)
            if (subset & (1 << i)) v |= bits[i];
        variants.append(v);
    }
    return variants;
}

bool X11HotKeyCenter::grab(quint8 keycode, quint16 state, QString* error)
{
    xcb_connection_t* c = X11Connection::gui();
    const xcb_window_t root = X11Connection::root();
    QList<quint16> done;
    for (quint16 variant : lockVariants()) {
        auto cookie =
            xcb_grab_key_checked(c, 1, root, state | variant, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
            const bool access = e->error_code == XCB_ACCESS;
            free(e);
            for (quint16 v : done) xcb_ungrab_key(c, keycode, root, state | v);
            xcb_flush(c);
            if (error)
                *error = access ? QStringLiteral("Another application already uses this key combination.")
                                : QStringLiteral("The key combination could not be registered.");
            return false;
        }
        done.append(variant);
    }
    xcb_flush(c);
    return true;
}

void X11HotKeyCenter::ungrab(quint8 keycode, quint16 state)
{
    xcb_connection_t* c = X11Connection::gui();
    if (!c) return;
    for (quint16 variant : lockVariants()) xcb_ungrab_key(c, keycode, X11Connection::root(), state | variant);
    xcb_flush(c);
}

HotKeyCenter::Registration X11HotKeyCenter::registerHotKey(quint16 keyCode, quint64 modifierFlags, Handler handler)
{
    Registration result;
    if (!X11Connection::isQtConnection() || !QCoreApplication::instance()) {
        result.error = QStringLiteral("Hot keys need the X11 display.");
        return result;
    }
    if (KeyCodes::isModifierKeyCode(keyCode)) {
        result.error = QStringLiteral("A modifier key alone cannot be a hot key.");
        return result;
    }
    const auto keycode = X11Keyboard::xKeycodeForMacKeyCode(keyCode);
    if (!keycode) {
        result.error = QStringLiteral("This key does not exist on the keyboard.");
        return result;
    }
    if (!m_filterInstalled) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filterInstalled = true;
        // A held key presses once: no synthetic releases between repeats.
        xcb_connection_t* c = X11Connection::gui();
        free(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
        free(xcb_xkb_per_client_flags_reply(
            c,
            xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
            nullptr));
    }
    const quint16 state = KeyCodes::xStateFromFlags(modifierFlags & 0x1E0000, X11Keyboard::modifierMasks());
    const quint32 k = grabKey(*keycode, state);
    if (!m_grabs.contains(k)) {
        QString error;
        if (!grab(*keycode, state, &error)) {
            result.error = error;
            return result;
        }
        m_grabs.insert(k, Grab{*keycode, state, {}, false});
    }
    result.id = m_next++;
    m_grabs[k].ids.append(result.id);
    m_handlers.insert(result.id, std::move(handler));
    return result;
}

void X11HotKeyCenter::unregisterHotKey(Id id)
{
    if (!m_handlers.remove(id)) return;
    for (auto it = m_grabs.begin(); it != m_grabs.end(); ++it) {
        if (!it->ids.removeOne(id)) continue;
        if (it->ids.isEmpty()) {
            ungrab(it->keycode, it->state);
            m_grabs.erase(it);
        }
        return;
    }
}

void X11HotKeyCenter::unregisterAll()
{
    for (const Grab& g : std::as_const(m_grabs)) ungrab(g.keycode, g.state);
    m_grabs.clear();
    m_handlers.clear();
}

bool X11HotKeyCenter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || m_grabs.isEmpty()) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Our passive grabs report on the root window. The same keys typed into a window of ours that
    // holds the keyboard (a shortcut recorder) are that window's input, not hot keys.
    if (key->event != X11Connection::root()) return false;
    const quint16 state = key->state & 0xFF & ~X11Keyboard::lockMask();
    auto it = m_grabs.find(grabKey(key->detail, state));
    if (it == m_grabs.end()) {
        // The release may come with other modifiers than the press: find the key itself.
        if (type == XCB_KEY_RELEASE)
            for (Grab& g : m_grabs)
                if (g.keycode == key->detail) g.down = false;
        return false;
    }
    if (type == XCB_KEY_RELEASE) {
        it->down = false;
        return true;
    }
    if (it->down) return true;  // auto-repeat
    it->down = true;
    // Queued, so the handlers run after the event filter returned. Each is looked up again when its
    // turn comes: one unregistered in the meantime (by an earlier handler of this press, say) is
    // not called, nor any once we are gone.
    const quint32 time = key->time;
    if (m_monitor) m_monitor->noteUserEventServerTime(time);
    for (Id id : it->ids)
        QMetaObject::invokeMethod(
            &m_calls,
            [this, id, time] {
                const auto handler = m_handlers.constFind(id);
                if (handler == m_handlers.constEnd()) return;
                const Handler call = *handler;  // it may unregister itself
                call(time);
            },
            Qt::QueuedConnection);
    return true;
}
