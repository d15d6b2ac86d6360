#include "shortcuts/model/ShortcutMatchingRules.h"

#include <algorithm>

namespace {
constexpr quint16 capsLockKey = 57;

quint64 familyOf(quint16 code)
{
    return modifierFlagForKeyCode(code).value_or(0);
}

QList<quint16> sortedCodes(QList<quint16> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

QList<quint64> sortedFlags(QList<quint64> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Later repetitions removed, order kept.
QList<quint16> deduplicateKeyCodes(const QList<quint16>& codes)
{
    QList<quint16> unique;
    for (quint16 code : codes)
        if (!unique.contains(code)) unique << code;
    return unique;
}

bool sameKeys(const QList<quint16>& a, const QList<quint16>& b, bool strict)
{
    return strict ? a == b : sortedCodes(a) == sortedCodes(b);
}

// The recorded codes, or the key code itself when none, without repeats.
QList<quint16> requiredModifierKeys(const ShortcutRecord& s)
{
    if (s.modifierKeyCodes && !s.modifierKeyCodes->isEmpty()) return deduplicateKeyCodes(*s.modifierKeyCodes);
    return {s.keyCode};
}
}  // namespace

const QList<quint16>& physicalModifierKeyCodes()
{
    static const QList<quint16> codes{55, 54, 58, 61, 56, 60, 59, 62};
    return codes;
}

QList<quint16> keysBackedByFlags(const QList<quint16>& held, quint64 flags)
{
    QList<quint16> backed;
    for (quint16 code : held) {
        if (code == capsLockKey || !ShortcutRecord::isModifierKeyCode(code)) continue;
        if ((flags & familyOf(code)) && !backed.contains(code)) backed << code;
    }
    return backed;
}

bool toleratedSiblingSideState(const QList<quint16>& required, const QList<quint16>& held, quint64 maskedFlags)
{
    QList<quint64> families;
    for (quint16 code : required) {
        if (!ShortcutRecord::isModifierKeyCode(code) || families.contains(familyOf(code))) return false;
        families << familyOf(code);
    }
    const bool hasStaleKey = std::any_of(held.begin(), held.end(), [&](quint16 code) {
        return ShortcutRecord::isModifierKeyCode(code) && !(maskedFlags & familyOf(code));
    });
    if (!hasStaleKey) {
        const QList<quint16> backed = keysBackedByFlags(held, maskedFlags);
        for (quint16 code : backed)
            if (!required.contains(code)) return false;
        if (backed.size() >= required.size()) return false;
    }
    return std::all_of(required.begin(), required.end(), [&](quint16 code) { return maskedFlags & familyOf(code); });
}

bool modifierKeyCodesMatch(const std::optional<QList<quint16>>& recorded, bool strictOrder, quint64 flags,
                           const QList<quint16>& held, bool toleranceAllowed)
{
    if (!recorded || recorded->isEmpty()) return true;
    const QList<quint16> required = deduplicateKeyCodes(*recorded);
    const QList<quint16> uniqueHeld = deduplicateKeyCodes(held);
    if (sameKeys(keysBackedByFlags(uniqueHeld, flags), required, strictOrder)) return true;
    return toleranceAllowed &&
           toleratedSiblingSideState(required, uniqueHeld, flags & ShortcutRecord::modifierOnlyMask);
}

bool isPartialModifierOnlyPress(const ShortcutRecord& shortcut, quint64 maskedFlags, const QList<quint16>& held)
{
    const quint64 shortcutFlags = shortcut.modifierFlags & ShortcutRecord::modifierOnlyMask;
    if (!ShortcutRecord::isModifierKeyCode(shortcut.keyCode) || maskedFlags == 0 || (maskedFlags & ~shortcutFlags))
        return false;
    const QList<quint16> required = requiredModifierKeys(shortcut);
    const QList<quint16> pressed = keysBackedByFlags(held, maskedFlags);
    if (required.isEmpty() || pressed.isEmpty() || required.size() < pressed.size()) return false;
    if (maskedFlags == shortcutFlags && pressed.size() >= required.size()) return false;
    const QList<quint64> requiredFamilies = modifierFamilyFlags(required);
    const QList<quint64> pressedFamilies = modifierFamilyFlags(pressed);
    if (shortcut.strictModifierOrder) {
        qsizetype at = 0;
        for (quint64 family : pressedFamilies) {
            while (at < requiredFamilies.size() && requiredFamilies[at] != family) ++at;
            if (at == requiredFamilies.size()) return false;
            ++at;
        }
        return true;
    }
    QList<quint64> remaining = requiredFamilies;
    for (quint64 family : pressedFamilies)
        if (!remaining.removeOne(family)) return false;
    return true;
}

bool carbonModifierOnlyCandidateMatches(const ShortcutRecord& group, quint16 pressedKeyCode, quint64 flags,
                                        const QList<quint16>& held)
{
    const quint64 mask = ShortcutRecord::modifierOnlyMask;
    if ((group.modifierFlags & mask) != (flags & mask)) return false;
    if (!ShortcutRecord::isModifierKeyCode(pressedKeyCode) || familyOf(pressedKeyCode) != familyOf(group.keyCode))
        return false;
    const QList<quint16> required = requiredModifierKeys(group);
    const QList<quint16> backed = keysBackedByFlags(held, flags);
    if (group.strictModifierOrder)
        return backed == required || modifierFamilyFlags(backed) == modifierFamilyFlags(required);
    return sortedCodes(backed) == sortedCodes(required) ||
           sortedFlags(modifierFamilyFlags(backed)) == sortedFlags(modifierFamilyFlags(required));
}

bool isKeyDownCandidate(const ShortcutRecord& shortcut, quint16 keyCode, quint64 flags, const QList<quint16>& held)
{
    const quint64 mask = ShortcutRecord::allModifiersMask;
    return shortcut.keyCode == keyCode && (shortcut.modifierFlags & mask) == (flags & mask) &&
           modifierKeyCodesMatch(shortcut.modifierKeyCodes, shortcut.strictModifierOrder, flags & mask, held, true);
}

bool isModifierPressCandidate(const ShortcutRecord& shortcut, quint16 keyCode, quint64 flags,
                              const QList<quint16>& held)
{
    const quint64 eventFlags = flags & 0xFFFF0000ULL;
    return ShortcutRecord::isModifierKeyCode(shortcut.keyCode) && shortcut.keyCode == keyCode &&
           shortcut.modifierFlags == eventFlags &&
           modifierKeyCodesMatch(shortcut.modifierKeyCodes, shortcut.strictModifierOrder, eventFlags, held, false);
}

bool isCapsLockCandidate(const ShortcutRecord& shortcut)
{
    if (shortcut.keyCode != capsLockKey || (shortcut.modifierFlags & ShortcutRecord::modifierOnlyMask)) return false;
    if (!shortcut.modifierKeyCodes) return true;
    const QList<quint16>& codes = *shortcut.modifierKeyCodes;
    return !codes.isEmpty() && std::all_of(codes.begin(), codes.end(), [](quint16 c) { return c == capsLockKey; });
}

PhysicalModifierState currentPhysicalModifierState(const QList<quint16>& previous, const QList<quint16>& down)
{
    PhysicalModifierState state;
    for (quint16 code : previous)
        if (down.contains(code) && !state.keyCodes.contains(code)) state.keyCodes << code;
    for (quint16 code : physicalModifierKeyCodes())
        if (down.contains(code) && !state.keyCodes.contains(code)) state.keyCodes << code;
    state.flags = flagsForHeldKeys(state.keyCodes);
    return state;
}
