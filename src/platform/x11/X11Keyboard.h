#pragma once

#include "platform/KeyCodes.h"

#include <QList>
#include <QtGlobal>

#include <optional>

// The server's keyboard as the X11 families need it: X keycodes by XKB key name (so key positions
// hold on any keymap), the Mod bits of Alt, Super, AltGr and the locks, and keycodes of keysyms
// in the current layout. Read once from a private Xlib connection; thread safe.
namespace X11Keyboard {

bool isAvailable();
const KeyCodes::XModifierMasks& modifierMasks();
// Lock bits that a grab must ignore: Caps Lock, NumLock, ScrollLock (when mapped).
quint16 lockMask();

std::optional<quint16> macKeyCodeForXKeycode(quint8 keycode);
std::optional<quint8> xKeycodeForMacKeyCode(quint16 macKeyCode);

// A keycode that types the keysym in the current layout, with the Shift needed for its level.
struct KeysymKey {
    quint8 keycode;
    bool needsShift;
};
std::optional<KeysymKey> keycodeForKeysym(quint32 keysym);

// Keycodes that carry Shift, Control, Mod1..Mod5 (locks excluded), for releasing held modifiers.
QList<quint8> heldModifierKeycodes();
// The first keycode of a modifier keysym (Control_L, Shift_L, Alt_L, Super_L).
std::optional<quint8> keycodeForModifierKeysym(quint32 keysym);

}  // namespace X11Keyboard
