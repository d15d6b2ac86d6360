#include "platform/x11/X11Keyboard.h"

#include <QHash>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
struct State {
    Display* display = nullptr;
    KeyCodes::XModifierMasks masks;
    quint16 locks = 0x02;
    QHash<quint8, quint16> toMac;    // X keycode -> mac key code
    QHash<quint16, quint8> fromMac;  // mac key code -> X keycode
};

std::mutex g_mutex;

quint16 maskOfKeysym(Display* d, XModifierKeymap* map, KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(d, sym);
    if (!code) return 0;
    for (int mod = 0; mod < 8; ++mod)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[mod * map->max_keypermod + k] == code) return quint16(1 << mod);
    return 0;
}

State& state()
{
    static State s = [] {
        State st;
        if (!std::getenv("DISPLAY")) return st;
        XInitThreads();
        st.display = XOpenDisplay(nullptr);
        if (!st.display) return st;
        Display* d = st.display;
        if (XModifierKeymap* map = XGetModifierMapping(d)) {
            if (quint16 m = maskOfKeysym(d, map, XK_Alt_L)) st.masks.alt = m;
            if (quint16 m = maskOfKeysym(d, map, XK_Super_L)) st.masks.super = m;
            st.masks.altGr = maskOfKeysym(d, map, XK_ISO_Level3_Shift);
            if (st.masks.altGr == st.masks.alt) st.masks.altGr = 0;
            st.masks.numLock = maskOfKeysym(d, map, XK_Num_Lock);
            st.masks.scrollLock = maskOfKeysym(d, map, XK_Scroll_Lock);
            XFreeModifiermap(map);
        }
        st.locks = quint16(0x02 | st.masks.numLock | st.masks.scrollLock);
        // Key positions by XKB key name.
        if (XkbDescPtr desc = XkbGetMap(d, 0, XkbUseCoreKbd)) {
            if (XkbGetNames(d, XkbKeyNamesMask, desc) == Success && desc->names && desc->names->keys) {
                for (int code = desc->min_key_code; code <= desc->max_key_code; ++code) {
                    char name[XkbKeyNameLength + 1] = {};
                    std::memcpy(name, desc->names->keys[code].name, XkbKeyNameLength);
                    if (!name[0]) continue;
                    if (auto mac = KeyCodes::macKeyCodeForXkbName(QString::fromLatin1(name))) {
                        st.toMac.insert(quint8(code), *mac);
                        if (!st.fromMac.contains(*mac)) st.fromMac.insert(*mac, quint8(code));
                    }
                }
            }
            XkbFreeKeyboard(desc, 0, True);
        }
        if (st.toMac.isEmpty()) {
            for (const KeyCodes::Entry* e = KeyCodes::table(); e->xkbName; ++e) {
                st.toMac.insert(e->evdevKeycode, e->macKeyCode);
                if (!st.fromMac.contains(e->macKeyCode)) st.fromMac.insert(e->macKeyCode, e->evdevKeycode);
            }
        }
        return st;
    }();
    return s;
}
}  // namespace

namespace X11Keyboard {

bool isAvailable()
{
    return state().display != nullptr;
}

const KeyCodes::XModifierMasks& modifierMasks()
{
    return state().masks;
}

quint16 lockMask()
{
    return state().locks;
}

std::optional<quint16> macKeyCodeForXKeycode(quint8 keycode)
{
    const State& s = state();
    auto it = s.toMac.constFind(keycode);
    if (it == s.toMac.constEnd()) return KeyCodes::macKeyCodeForEvdevKeycode(keycode);
    return *it;
}

std::optional<quint8> xKeycodeForMacKeyCode(quint16 macKeyCode)
{
    const State& s = state();
    auto it = s.fromMac.constFind(macKeyCode);
    if (it == s.fromMac.constEnd()) return KeyCodes::evdevKeycodeForMacKeyCode(macKeyCode);
    return *it;
}

std::optional<KeysymKey> keycodeForKeysym(quint32 keysym)
{
    State& s = state();
    if (!s.display) return std::nullopt;
    std::lock_guard lock(g_mutex);
    // Read the keymap afresh: the user may have switched layouts since we started.
    XkbDescPtr desc = XkbGetMap(s.display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!desc) return std::nullopt;
    XkbStateRec xkbState{};
    XkbGetState(s.display, XkbUseCoreKbd, &xkbState);
    std::optional<KeysymKey> found;
    // The active group, level 0 plain and level 1 with Shift.
    for (int level = 0; level < 2 && !found; ++level) {
        for (int code = desc->min_key_code; code <= desc->max_key_code && !found; ++code) {
            const int groups = XkbKeyNumGroups(desc, code);
            if (groups == 0) continue;
            const int group = xkbState.group < groups ? xkbState.group : 0;
            if (level >= XkbKeyGroupWidth(desc, code, group)) continue;
            if (XkbKeySymEntry(desc, code, level, group) == keysym) found = KeysymKey{quint8(code), level == 1};
        }
    }
    XkbFreeKeyboard(desc, 0, True);
    return found;
}

QList<quint8> heldModifierKeycodes()
{
    State& s = state();
    QList<quint8> result;
    if (!s.display) return result;
    std::lock_guard lock(g_mutex);
    char keys[32] = {};
    XQueryKeymap(s.display, keys);
    XModifierKeymap* map = XGetModifierMapping(s.display);
    if (!map) return result;
    const quint16 locks = s.locks;
    for (int mod = 0; mod < 8; ++mod) {
        if (locks & (1 << mod)) continue;
        for (int k = 0; k < map->max_keypermod; ++k) {
            const KeyCode code = map->modifiermap[mod * map->max_keypermod + k];
            if (code && (keys[code / 8] & (1 << (code % 8))) && !result.contains(code)) result.append(code);
        }
    }
    XFreeModifiermap(map);
    return result;
}

std::optional<quint8> keycodeForModifierKeysym(quint32 keysym)
{
    State& s = state();
    if (!s.display) return std::nullopt;
    std::lock_guard lock(g_mutex);
    const KeyCode code = XKeysymToKeycode(s.display, keysym);
    if (!code) return std::nullopt;
    return quint8(code);
}

}  // namespace X11Keyboard
