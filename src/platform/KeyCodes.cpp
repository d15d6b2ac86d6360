#include "platform/KeyCodes.h"

#include <QStringList>

namespace KeyCodes {
namespace {
// XKB key name, evdev keycode, key code on a US Mac keyboard.
const Entry kTable[] = {
    {"AC01", 38, 0},
    {"AC02", 39, 1},
    {"AC03", 40, 2},
    {"AC04", 41, 3},
    {"AC06", 43, 4},
    {"AC05", 42, 5},
    {"AB01", 52, 6},
    {"AB02", 53, 7},
    {"AB03", 54, 8},
    {"AB04", 55, 9},
    {"LSGT", 94, 10},
    {"AB05", 56, 11},
    {"AD01", 24, 12},
    {"AD02", 25, 13},
    {"AD03", 26, 14},
    {"AD04", 27, 15},
    {"AD06", 29, 16},
    {"AD05", 28, 17},
    {"AE01", 10, 18},
    {"AE02", 11, 19},
    {"AE03", 12, 20},
    {"AE04", 13, 21},
    {"AE06", 15, 22},
    {"AE05", 14, 23},
    {"AE12", 21, 24},
    {"AE09", 18, 25},
    {"AE07", 16, 26},
    {"AE11", 20, 27},
    {"AE08", 17, 28},
    {"AE10", 19, 29},
    {"AD12", 35, 30},
    {"AD09", 32, 31},
    {"AD07", 30, 32},
    {"AD11", 34, 33},
    {"AD08", 31, 34},
    {"AD10", 33, 35},
    {"RTRN", 36, 36},
    {"AC09", 46, 37},
    {"AC07", 44, 38},
    {"AC11", 48, 39},
    {"AC08", 45, 40},
    {"AC10", 47, 41},
    {"BKSL", 51, 42},
    {"AB08", 59, 43},
    {"AB10", 61, 44},
    {"AB06", 57, 45},
    {"AB07", 58, 46},
    {"AB09", 60, 47},
    {"TAB", 23, 48},
    {"SPCE", 65, 49},
    {"TLDE", 49, 50},
    {"BKSP", 22, 51},
    {"ESC", 9, 53},
    {"RCTL", 105, 54},
    {"LCTL", 37, 55},
    {"LFSH", 50, 56},
    {"CAPS", 66, 57},
    {"LALT", 64, 58},
    {"LWIN", 133, 59},
    {"RTSH", 62, 60},
    {"RALT", 108, 61},
    {"RWIN", 134, 62},
    {"FK17", 195, 64},
    {"KPDL", 91, 65},
    {"KPMU", 63, 67},
    {"KPAD", 86, 69},
    {"NMLK", 77, 71},
    {"VOL+", 123, 72},
    {"VOL-", 122, 73},
    {"MUTE", 121, 74},
    {"KPDV", 106, 75},
    {"KPEN", 104, 76},
    {"KPSU", 82, 78},
    {"FK18", 196, 79},
    {"FK19", 197, 80},
    {"KPEQ", 125, 81},
    {"KP0", 90, 82},
    {"KP1", 87, 83},
    {"KP2", 88, 84},
    {"KP3", 89, 85},
    {"KP4", 83, 86},
    {"KP5", 84, 87},
    {"KP6", 85, 88},
    {"KP7", 79, 89},
    {"FK20", 198, 90},
    {"KP8", 80, 91},
    {"KP9", 81, 92},
    {"FK05", 71, 96},
    {"FK06", 72, 97},
    {"FK07", 73, 98},
    {"FK03", 69, 99},
    {"FK08", 74, 100},
    {"FK09", 75, 101},
    {"FK11", 95, 103},
    {"FK13", 191, 105},
    {"FK16", 194, 106},
    {"FK14", 192, 107},
    {"FK10", 76, 109},
    {"COMP", 135, 110},
    {"FK12", 96, 111},
    {"FK15", 193, 113},
    {"INS", 118, 114},
    {"HOME", 110, 115},
    {"PGUP", 112, 116},
    {"DELE", 119, 117},
    {"FK04", 70, 118},
    {"END", 115, 119},
    {"FK02", 68, 120},
    {"PGDN", 117, 121},
    {"FK01", 67, 122},
    {"LEFT", 113, 123},
    {"RGHT", 114, 124},
    {"DOWN", 116, 125},
    {"UP", 111, 126},
    // Alternative names some keymaps use for the same places.
    {"LVL3", 92, 61},
    {"MENU", 135, 110},
    {"ALT", 204, 58},
    {"META", 205, 58},
    {nullptr, 0, 0},
};
}  // namespace

const Entry* table()
{
    return kTable;
}

std::optional<quint16> macKeyCodeForXkbName(const QString& name)
{
    const QByteArray n = name.toLatin1();
    for (const Entry* e = kTable; e->xkbName; ++e)
        if (n == e->xkbName) return e->macKeyCode;
    return std::nullopt;
}

std::optional<QString> xkbNameForMacKeyCode(quint16 macKeyCode)
{
    for (const Entry* e = kTable; e->xkbName; ++e)
        if (e->macKeyCode == macKeyCode) return QString::fromLatin1(e->xkbName);
    return std::nullopt;
}

std::optional<quint16> macKeyCodeForEvdevKeycode(quint8 keycode)
{
    for (const Entry* e = kTable; e->xkbName; ++e)
        if (e->evdevKeycode == keycode) return e->macKeyCode;
    return std::nullopt;
}

std::optional<quint8> evdevKeycodeForMacKeyCode(quint16 macKeyCode)
{
    for (const Entry* e = kTable; e->xkbName; ++e)
        if (e->macKeyCode == macKeyCode) return e->evdevKeycode;
    return std::nullopt;
}

bool isModifierKeyCode(quint16 k)
{
    return k >= 54 && k <= 62;
}

quint64 flagForModifierKeyCode(quint16 k)
{
    switch (k) {
    case 54:
    case 55: return commandFlag;
    case 56:
    case 60: return shiftFlag;
    case 57: return capsLockFlag;
    case 58:
    case 61: return optionFlag;
    case 59:
    case 62: return controlFlag;
    default: return 0;
    }
}

quint64 flagsFromXState(quint16 state, const XModifierMasks& m)
{
    quint64 flags = 0;
    if (state & 0x01) flags |= shiftFlag;
    if (state & 0x02) flags |= capsLockFlag;
    if (state & 0x04) flags |= commandFlag;
    if (m.alt && (state & m.alt)) flags |= optionFlag;
    if (m.altGr && (state & m.altGr)) flags |= optionFlag;
    if (m.super && (state & m.super)) flags |= controlFlag;
    return flags;
}

quint16 xStateFromFlags(quint64 flags, const XModifierMasks& m)
{
    quint16 state = 0;
    if (flags & shiftFlag) state |= 0x01;
    if (flags & commandFlag) state |= 0x04;
    if (flags & optionFlag) state |= m.alt;
    if (flags & controlFlag) state |= m.super;
    return state;
}

QString describeFlags(quint64 flags)
{
    QStringList names;
    if (flags & commandFlag) names << QStringLiteral("command");
    if (flags & optionFlag) names << QStringLiteral("option");
    if (flags & controlFlag) names << QStringLiteral("control");
    if (flags & shiftFlag) names << QStringLiteral("shift");
    if (flags & capsLockFlag) names << QStringLiteral("capsLock");
    return names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1Char('+'));
}

}  // namespace KeyCodes
