#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The one table between the X11 keyboard and the key vocabulary stored shortcuts use: macOS
// virtual key codes (by their place on a US keyboard) and macOS modifier flags. Linux Ctrl is
// Command, Super is Control, Alt (and AltGr) is Option. NumLock never counts as a modifier.
namespace KeyCodes {

// Modifier flags as stored.
constexpr quint64 capsLockFlag = 0x10000;
constexpr quint64 shiftFlag = 0x20000;
constexpr quint64 controlFlag = 0x40000;
constexpr quint64 optionFlag = 0x80000;
constexpr quint64 commandFlag = 0x100000;
constexpr quint64 numericPadFlag = 0x200000;
constexpr quint64 functionFlag = 0x800000;
constexpr quint64 deviceIndependentMask = 0xFFFF0000;
constexpr quint64 modifierMask = 0x1F0000;

// Key codes that the layer itself needs by name.
constexpr quint16 kA = 0, kX = 7, kC = 8, kV = 9, kReturn = 36, kTab = 48, kSpace = 49, kDelete = 51, kEscape = 53,
                  kRightCommand = 54, kCommand = 55, kShift = 56, kCapsLock = 57, kOption = 58, kControl = 59,
                  kRightShift = 60, kRightOption = 61, kRightControl = 62, kForwardDelete = 117;

struct Entry {
    const char* xkbName;  // XKB key name, e.g. "AC01"
    quint8 evdevKeycode;  // the X keycode of that name under the evdev rules (Xorg, Xvfb, XWayland)
    quint16 macKeyCode;   // the key at the same place on a US Mac keyboard
};

// The whole table, ended by an entry with a null name.
const Entry* table();

std::optional<quint16> macKeyCodeForXkbName(const QString& name);
std::optional<QString> xkbNameForMacKeyCode(quint16 macKeyCode);
// Under the evdev keycodes; the X11 layer refines this through the server's XKB key names.
std::optional<quint16> macKeyCodeForEvdevKeycode(quint8 keycode);
std::optional<quint8> evdevKeycodeForMacKeyCode(quint16 macKeyCode);

// 54 to 62: Command, Shift, Caps Lock, Option and Control keys of either side.
bool isModifierKeyCode(quint16 macKeyCode);
// The flag a modifier key contributes (Caps Lock 0x10000, Shift 0x20000, ...); 0 for other keys.
quint64 flagForModifierKeyCode(quint16 macKeyCode);

// X core state bits (ShiftMask 1, LockMask 2, ControlMask 4, Mod1..Mod5 8..128) to flags.
// altMask / superMask / altGrMask are the Mod bits the server's modifier map gives Alt, Super and
// ISO_Level3_Shift (commonly Mod1, Mod4, Mod5); numLockMask is ignored.
struct XModifierMasks {
    quint16 alt = 0x08;
    quint16 super = 0x40;
    quint16 altGr = 0x80;
    quint16 numLock = 0x10;
    quint16 scrollLock = 0;
};
quint64 flagsFromXState(quint16 state, const XModifierMasks& masks = {});
// The X state bits that express the flags (Caps Lock is ignored: it is a lock, not held).
quint16 xStateFromFlags(quint64 flags, const XModifierMasks& masks = {});

// Log names: "command+option+control+shift+capsLock" order, "none" when empty.
QString describeFlags(quint64 flags);

}  // namespace KeyCodes
