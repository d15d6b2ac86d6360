#include "platform/x11/X11KeyPoster.h"

#include "platform/KeyCodes.h"
#include "platform/x11/AtspiAccessibility.h"
#include "platform/x11/TerminalRecognition.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11InputMonitor.h"
#include "platform/x11/X11Keyboard.h"

#include <xcb/xtest.h>

#include <QCoreApplication>

#include <X11/keysym.h>

#include <map>

namespace {
quint32 pauseMs(quint32 micros)
{
    return (micros + 999) / 1000;
}

// The key a flag family is pressed with when a posted key needs it.
std::optional<quint8> keycodeForFamily(quint64 flag)
{
    switch (flag) {
    case KeyCodes::commandFlag: return X11Keyboard::keycodeForModifierKeysym(XK_Control_L);
    case KeyCodes::shiftFlag: return X11Keyboard::keycodeForModifierKeysym(XK_Shift_L);
    case KeyCodes::optionFlag: return X11Keyboard::keycodeForModifierKeysym(XK_Alt_L);
    case KeyCodes::controlFlag: return X11Keyboard::keycodeForModifierKeysym(XK_Super_L);
    default: return std::nullopt;
    }
}

const quint64 kFamilies[] = {KeyCodes::commandFlag, KeyCodes::shiftFlag, KeyCodes::optionFlag, KeyCodes::controlFlag};
}  // namespace

X11KeyPoster::X11KeyPoster() = default;

const QStringList& X11KeyPoster::terminalClasses()
{
    static const QStringList names = {
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("org.gnome.terminal"),
        QStringLiteral("org.gnome.console"),
        QStringLiteral("kgx"),
        QStringLiteral("org.gnome.ptyxis"),
        QStringLiteral("konsole"),
        QStringLiteral("org.kde.konsole"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("terminator"),
        QStringLiteral("tilix"),
        QStringLiteral("com.gexperts.tilix"),
        QStringLiteral("kitty"),
        QStringLiteral("alacritty"),
        QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),
        QStringLiteral("rxvt-unicode"),
        QStringLiteral("st"),
        QStringLiteral("st-256color"),
        QStringLiteral("lxterminal"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("qterminal"),
        QStringLiteral("terminology"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("wezterm"),
        QStringLiteral("foot"),
        QStringLiteral("sakura"),
        QStringLiteral("guake"),
        QStringLiteral("yakuake"),
        QStringLiteral("tilda"),
        QStringLiteral("cool-retro-term"),
        QStringLiteral("eterm"),
        QStringLiteral("aterm"),
        QStringLiteral("terminix"),
        QStringLiteral("deepin-terminal"),
        QStringLiteral("io.elementary.terminal"),
        QStringLiteral("pantheon-terminal"),
        QStringLiteral("blackbox"),
        QStringLiteral("com.raggesilver.blackbox"),
        QStringLiteral("contour"),
        QStringLiteral("ghostty"),
        QStringLiteral("com.mitchellh.ghostty"),
        QStringLiteral("roxterm"),
        QStringLiteral("lilyterm"),
    };
    return names;
}

bool X11KeyPoster::isTerminalClass(const QString& instance, const QString& className)
{
    const QStringList& names = terminalClasses();
    return names.contains(instance.toLower()) || names.contains(className.toLower());
}

bool X11KeyPoster::isAvailable() const
{
    xcb_connection_t* c = X11Connection::gui();
    if (!c) return false;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_test_id);
    return ext && ext->present && X11Keyboard::isAvailable();
}

FocusedWindowKind X11KeyPoster::focusedWindowKind() const
{
    xcb_connection_t* c = X11Connection::gui();
    if (!c) return FocusedWindowKind::unknown;
    // Only a window the window manager manages is one we can tell: PointerRoot sends keys to
    // whatever is under the pointer, and the manager's own focus window says nothing.
    const xcb_window_t w = X11Connection::focusedClientWindow(c);
    const bool managed = w && X11Connection::property(c, w, X11Connection::atom("WM_STATE"));
    qint64 pid = -1;
    auto processId = [&] {
        if (pid < 0) {
            // The server's answer first: _NET_WM_PID is whatever the client wrote.
            pid = X11Connection::clientPid(c, w);
            if (!pid) pid = qMax(0, X11Desktop::pidOf(c, w));
        }
        return pid;
    };
    TerminalRecognition::Probes probes;
    probes.hasKnownName = [&] {
        const auto [instance, className] = X11Connection::wmClass(c, w);
        return isTerminalClass(instance, className);
    };
    probes.focusedRole = [&]() -> std::optional<int> {
        // Our own process answers AT-SPI on this very thread, which is waiting here.
        if (!m_accessibility || processId() <= 0 || processId() == QCoreApplication::applicationPid())
            return std::nullopt;
        return m_accessibility->focusedRole(qint32(processId()), roleTimeoutSeconds);
    };
    probes.holdsPtyMaster = [&] { return TerminalRecognition::holdsPtyMaster(processId()); };
    return TerminalRecognition::classify(managed, probes);
}

QList<X11KeyPoster::XKey> X11KeyPoster::releaseHeldModifiers()
{
    QList<XKey> keys;
    for (quint8 code : X11Keyboard::heldModifierKeycodes()) keys.append({code, false, 0, true});
    return keys;
}

PostResult X11KeyPoster::send(const QList<XKey>& keys, bool controlChord)
{
    if (!isAvailable()) return PostResult::unavailable;
    if (controlChord && isFocusedWindowTerminal()) return PostResult::refusedTerminal;
    xcb_connection_t* c = X11Connection::gui();
    // A Ctrl+C posted while our hot-key grab holds the keyboard would come back to us.
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    QList<XKey> all = releaseHeldModifiers();
    all += keys;
    if (m_monitor) {
        QList<X11InputMonitor::PostedKey> expected;
        for (const XKey& k : all) expected.append({k.keycode, k.press, k.hidden, k.reportAs});
        m_monitor->expectPostedKeys(expected);
    }
    const xcb_window_t root = X11Connection::root();
    for (const XKey& k : all)
        xcb_test_fake_input(c, k.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, k.keycode, k.delayMs, root, 0, 0, 0);
    // The server hands recorded input to XRecord clients when it next writes to any client; keys
    // into a window that takes no key events produce no such write. A reply that nobody waits for
    // makes one right after our keys, without blocking this thread for their pauses.
    xcb_discard_reply(c, xcb_get_input_focus(c).sequence);
    xcb_flush(c);
    return PostResult::posted;
}

PostResult X11KeyPoster::postKeyStroke(quint16 keyCode, quint64 flags)
{
    return postKeyEvents({{keyCode, true, flags, 1000}, {keyCode, false, flags, 0}});
}

PostResult X11KeyPoster::postKeyEvents(const QList<KeyEventSpec>& events)
{
    QList<XKey> keys;
    std::map<quint64, quint8> implicit;  // family -> keycode we pressed for it
    QList<quint64> explicitHeld;
    bool controlChord = false;
    quint32 nextDelay = 0;
    auto push = [&](quint8 code, bool press, bool hidden, quint16 reportAs = 0xFFFF) {
        keys.append({code, press, nextDelay, hidden, reportAs});
        nextDelay = 0;
    };
    for (const KeyEventSpec& spec : events) {
        const auto code = X11Keyboard::xKeycodeForMacKeyCode(spec.keyCode);
        if (spec.flags & KeyCodes::commandFlag) controlChord = true;
        if (!code) {
            nextDelay += pauseMs(spec.pauseAfterPostingMicroseconds);
            continue;
        }
        if (KeyCodes::isModifierKeyCode(spec.keyCode)) {
            const quint64 family = KeyCodes::flagForModifierKeyCode(spec.keyCode);
            if (family == KeyCodes::commandFlag) controlChord = true;
            if (spec.isKeyDown)
                explicitHeld.append(family);
            else
                explicitHeld.removeOne(family);
            push(*code, spec.isKeyDown, false);
        } else {
            for (auto it = implicit.begin(); it != implicit.end();) {
                if (!(spec.flags & it->first)) {
                    push(it->second, false, true);
                    it = implicit.erase(it);
                } else {
                    ++it;
                }
            }
            for (quint64 family : kFamilies) {
                if (!(spec.flags & family) || implicit.count(family) || explicitHeld.contains(family)) continue;
                if (auto mod = keycodeForFamily(family)) {
                    push(*mod, true, true);
                    implicit[family] = *mod;
                }
            }
            push(*code, spec.isKeyDown, false);
        }
        nextDelay += pauseMs(spec.pauseAfterPostingMicroseconds);
    }
    for (const auto& [family, mod] : implicit) push(mod, false, true);
    return send(keys, controlChord);
}

PostResult X11KeyPoster::postSystemChord(SystemChord chord)
{
    quint32 keysym = XK_c;
    quint16 reportAs = KeyCodes::kC;
    switch (chord) {
    case SystemChord::copy:
        keysym = XK_c;
        reportAs = KeyCodes::kC;
        break;
    case SystemChord::cut:
        keysym = XK_x;
        reportAs = KeyCodes::kX;
        break;
    case SystemChord::paste:
        keysym = XK_v;
        reportAs = KeyCodes::kV;
        break;
    case SystemChord::selectAll:
        keysym = XK_a;
        reportAs = KeyCodes::kA;
        break;
    }
    auto key = X11Keyboard::keycodeForKeysym(keysym);
    if (!key) {
        // A layout without the Latin letter: the US position.
        if (auto code = X11Keyboard::xKeycodeForMacKeyCode(reportAs))
            key = X11Keyboard::KeysymKey{*code, false};
        else
            return PostResult::unavailable;
    }
    const auto ctrl = X11Keyboard::keycodeForModifierKeysym(XK_Control_L);
    if (!ctrl) return PostResult::unavailable;
    QList<XKey> keys;
    keys.append({*ctrl, true, 0, true});
    keys.append({key->keycode, true, 0, false, reportAs});
    keys.append({key->keycode, false, 1, false, reportAs});
    keys.append({*ctrl, false, 0, true});
    return send(keys, true);
}
