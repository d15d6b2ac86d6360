#include "appconfig/ShortcutMatching.h"

#include <QSet>

#include <algorithm>

namespace {

constexpr quint16 capsLockKey = 57;

QList<quint16> sorted(QList<quint16> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

QSet<quint16> asSet(const QList<quint16>& list)
{
    return QSet<quint16>(list.begin(), list.end());
}

bool isModifierShortcut(const ShortcutRecord& s)
{
    return isModifierKeyCode(s.keyCode);
}

// The recorded modifier keys deduplicated (an empty list stays empty), else the key code alone.
QList<quint16> requiredKeys(const ShortcutRecord& s)
{
    if (s.modifierKeyCodes) return deduplicateKeyCodes(*s.modifierKeyCodes);
    return {s.keyCode};
}

// Held modifier keys whose flag is present, without Caps Lock, deduplicated, order kept.
QList<quint16> flagBackedHeldKeys(const QList<quint16>& held, quint64 flags)
{
    QList<quint16> keys;
    for (quint16 code : held) {
        if (!isModifierKeyCode(code) || code == capsLockKey) continue;
        const auto flag = modifierFlagForKeyCode(code);
        if (flag && (flags & *flag) && !keys.contains(code)) keys.append(code);
    }
    return keys;
}

QList<quint16> modifierKeysOf(const QList<quint16>& held)
{
    QList<quint16> keys;
    for (quint16 code : deduplicateKeyCodes(held))
        if (isModifierKeyCode(code)) keys.append(code);
    return keys;
}

bool sameKeys(const QList<quint16>& a, const QList<quint16>& b, bool strict)
{
    return strict ? a == b : sorted(a) == sorted(b);
}

}  // namespace

bool isModifierKeyCode(quint16 keyCode)
{
    return ShortcutRecord::isModifierKeyCode(keyCode);
}

QList<quint16> deduplicateKeyCodes(const QList<quint16>& codes)
{
    QList<quint16> result;
    for (quint16 code : codes)
        if (!result.contains(code)) result.append(code);
    return result;
}

std::optional<QList<quint16>> effectiveModifierKeyCodes(quint16 keyCode, const std::optional<QList<quint16>>& recorded)
{
    if (recorded && !recorded->isEmpty()) return deduplicateKeyCodes(*recorded);
    if (isModifierKeyCode(keyCode)) return QList<quint16>{keyCode};
    return std::nullopt;
}

bool isCapsLockOnlyShortcut(const ShortcutRecord& s)
{
    if (s.keyCode != capsLockKey || (s.modifierFlags & keyboardStateModifierMask) != 0) return false;
    if (!s.modifierKeyCodes) return true;
    return !s.modifierKeyCodes->isEmpty() && std::all_of(s.modifierKeyCodes->begin(), s.modifierKeyCodes->end(),
                                                         [](quint16 c) { return c == capsLockKey; });
}

bool isCapsLockShortcutEvent(const ShortcutRecord& shortcut, quint16 eventKeyCode)
{
    return eventKeyCode == capsLockKey && isCapsLockOnlyShortcut(shortcut);
}

bool isOrderedSubsequence(const QList<quint16>& a, const QList<quint16>& b)
{
    if (a.isEmpty()) return true;
    if (a.size() > b.size()) return false;
    qsizetype i = 0;
    for (quint16 code : b)
        if (i < a.size() && code == a[i]) ++i;
    return i == a.size();
}

bool shortcutRecordsMatch(const ShortcutRecord& a, const ShortcutRecord& b)
{
    if ((a.modifierFlags & recordedShortcutModifierMask) != (b.modifierFlags & recordedShortcutModifierMask))
        return false;
    if (isModifierKeyCode(a.keyCode)) {
        if (!isModifierKeyCode(b.keyCode)) return false;
    } else if (isModifierKeyCode(b.keyCode) || a.keyCode != b.keyCode) {
        return false;
    }
    const auto ka = effectiveModifierKeyCodes(a.keyCode, a.modifierKeyCodes);
    const auto kb = effectiveModifierKeyCodes(b.keyCode, b.modifierKeyCodes);
    if (!ka || !kb) return true;
    return sameKeys(*ka, *kb, a.strictModifierOrder && b.strictModifierOrder);
}

ModifierOnlyShortcutSnapshotMatchKind modifierOnlyShortcutMatchesExactly(const ShortcutRecord& s, quint64 flags,
                                                                         const QList<quint16>& held)
{
    using Kind = ModifierOnlyShortcutSnapshotMatchKind;
    if (!isModifierShortcut(s)) return Kind::none;
    if (isCapsLockOnlyShortcut(s)) return held.contains(capsLockKey) ? Kind::exact : Kind::none;
    if ((flags & keyboardStateModifierMask) != (s.modifierFlags & keyboardStateModifierMask)) return Kind::none;
    const QList<quint16> required = requiredKeys(s);
    if (required.isEmpty()) return Kind::none;
    const QList<quint16> backed = flagBackedHeldKeys(held, flags);
    if (s.strictModifierOrder ? backed == required : asSet(backed) == asSet(required)) return Kind::exact;
    if (required.size() == 1 && backed.size() >= 2) {
        const auto flag = modifierFlagForKeyCode(required.first());
        const bool onlySiblings =
            std::all_of(backed.begin(), backed.end(), [&](quint16 c) { return modifierFlagForKeyCode(c) == flag; });
        QList<quint16> reduced;
        for (quint16 c : backed)
            if (required.contains(c)) reduced.append(c);
        if (onlySiblings && reduced == required) return Kind::toleratedSiblingState;
    }
    return Kind::none;
}

bool shortcutMatchesModifierState(const ShortcutRecord& s, quint64 flags, const QList<quint16>& held)
{
    if (isCapsLockOnlyShortcut(s)) return held.contains(capsLockKey);
    if (isModifierShortcut(s))
        return modifierOnlyShortcutMatchesExactly(s, flags, held) != ModifierOnlyShortcutSnapshotMatchKind::none;
    if ((flags & keyboardStateModifierMask) != (s.modifierFlags & keyboardStateModifierMask)) return false;
    if (s.modifierKeyCodes && !s.modifierKeyCodes->isEmpty()) return held == *s.modifierKeyCodes;
    return true;
}

bool modifierTapSnapshotsSatisfyShortcut(const ShortcutRecord& s, const QList<TriggerModifierSnapshot>& snapshots)
{
    if (!isModifierShortcut(s)) return false;
    const int needed = s.tapCount >= 2 ? 2 : 1;
    int count = 0;
    for (const TriggerModifierSnapshot& snapshot : snapshots)
        if (modifierOnlyShortcutMatchesExactly(s, snapshot.flags, snapshot.keyCodes) !=
            ModifierOnlyShortcutSnapshotMatchKind::none)
            ++count;
    return count >= needed;
}

bool modifierChordMatchesHeldKeys(const ShortcutRecord& s, quint64 flags, const QList<quint16>& held,
                                  bool requireKeyHeld)
{
    if (isCapsLockOnlyShortcut(s)) return !requireKeyHeld || held.contains(capsLockKey);
    if ((flags & keyboardStateModifierMask) != (s.modifierFlags & keyboardStateModifierMask)) return false;
    const QList<quint16> unique = deduplicateKeyCodes(held);
    if (requireKeyHeld && !unique.contains(s.keyCode)) return false;
    if (!s.modifierKeyCodes || s.modifierKeyCodes->isEmpty()) return true;
    return sameKeys(modifierKeysOf(unique), *s.modifierKeyCodes, s.strictModifierOrder);
}

bool isPartialModifierChord(const ShortcutRecord& s, quint64 maskedFlags, const QList<quint16>& heldKeys)
{
    if (isCapsLockOnlyShortcut(s)) return false;
    const quint64 shortcutFlags = s.modifierFlags & keyboardStateModifierMask;
    if (maskedFlags == 0 || (maskedFlags & ~shortcutFlags) != 0) return false;
    const QList<quint16> required = requiredKeys(s);
    if (required.isEmpty() || required.size() < heldKeys.size()) return false;
    if (maskedFlags == shortcutFlags && heldKeys.size() >= required.size()) return false;
    if (s.strictModifierOrder) return isOrderedSubsequence(heldKeys, required);
    return std::all_of(heldKeys.begin(), heldKeys.end(), [&](quint16 c) { return required.contains(c); });
}

ModifierOnlyShortcutConfirmationOutcome advanceModifierOnlyConfirmation(
    const ModifierOnlyShortcutConfirmationState& state, bool strictChordFiresOnPress, quint64 flags,
    const QList<quint16>& held)
{
    using Outcome = ModifierOnlyShortcutConfirmationOutcome;
    const ShortcutRecord& s = state.requiredShortcut;
    if (!isModifierShortcut(s)) return Outcome::noMatch(state);
    if (isCapsLockOnlyShortcut(s) && held.contains(capsLockKey)) return Outcome::trigger();
    const QList<quint16> backed = flagBackedHeldKeys(held, flags);
    const quint64 masked = flags & keyboardStateModifierMask;
    if (modifierChordMatchesHeldKeys(s, masked, backed, true)) {
        if (strictChordFiresOnPress && s.strictModifierOrder && s.modifierKeyCodes && s.modifierKeyCodes->size() > 1)
            return Outcome::trigger();
        return Outcome::waiting({s, true});
    }
    if (!state.isAwaitingFullRelease) return Outcome::noMatch(state);
    if (masked != 0)
        return isPartialModifierChord(s, masked, backed) ? Outcome::waiting(state) : Outcome::noMatch(state);
    return Outcome::trigger();
}

TriggerModifierSnapshot updateHeldModifierKeyCodes(const QList<quint16>& before, quint64 eventFlags,
                                                   const QList<quint16>& candidate, quint16 eventKeyCode)
{
    const auto eventFlag = modifierFlagForKeyCode(eventKeyCode);
    if (!isModifierKeyCode(eventKeyCode) || !eventFlag || !(eventFlags & *eventFlag)) return {eventFlags, candidate};
    QList<quint16> c;
    for (quint16 code : before) {
        const auto flag = modifierFlagForKeyCode(code);
        if (isModifierKeyCode(code) && flag && (eventFlags & *flag) && !c.contains(code)) c.append(code);
    }
    QList<quint16> e;
    if (!c.contains(eventKeyCode)) {
        e = deduplicateKeyCodes(candidate + QList<quint16>{eventKeyCode});
        if (c.isEmpty()) return {eventFlags, e};
    } else {
        e = candidate;
    }
    for (quint16 code : c)
        if (code != eventKeyCode && modifierFlagForKeyCode(code) == eventFlag) e.append(code);
    e = deduplicateKeyCodes(e);
    return {eventFlags, e};
}

ModifierChordDeviation modifierChordDeviation(const ShortcutRecord& s, quint16 eventKeyCode, quint64 flags)
{
    if (!isModifierKeyCode(eventKeyCode) || eventKeyCode == capsLockKey) return ModifierChordDeviation::none;
    const quint64 f = *modifierFlagForKeyCode(eventKeyCode);
    if (!(s.modifierFlags & f))
        return (flags & f) ? ModifierChordDeviation::unexpectedModifier : ModifierChordDeviation::none;
    QList<quint16> required;
    if (s.modifierKeyCodes)
        required = *s.modifierKeyCodes;
    else if (isModifierKeyCode(s.keyCode))
        required = {s.keyCode};
    if (required.isEmpty() || required.contains(eventKeyCode)) return ModifierChordDeviation::none;
    return (flags & f) ? ModifierChordDeviation::oppositeSideModifier : ModifierChordDeviation::none;
}

ModifierChordDeviation strictModifierOrderDeviation(const ShortcutRecord& s, quint64 flags, const QList<quint16>& held)
{
    if (!s.strictModifierOrder || !s.modifierKeyCodes || s.modifierKeyCodes->isEmpty())
        return ModifierChordDeviation::none;
    const QList<quint16> backed = flagBackedHeldKeys(held, flags);
    if (backed.isEmpty() || backed.size() > s.modifierKeyCodes->size()) return ModifierChordDeviation::none;
    return backed == s.modifierKeyCodes->mid(0, backed.size()) ? ModifierChordDeviation::none
                                                               : ModifierChordDeviation::orderViolation;
}

bool isModifierChordInProgress(const ShortcutRecord& s, quint64 flags, const QList<quint16>& held)
{
    if (!isModifierShortcut(s) || isCapsLockOnlyShortcut(s)) return false;
    const quint64 masked = flags & keyboardStateModifierMask;
    if (masked == 0 || (masked & ~(s.modifierFlags & keyboardStateModifierMask)) != 0) return false;
    const QList<quint16> required = requiredKeys(s);
    if (required.size() < 2) return false;
    const QList<quint16> backed = flagBackedHeldKeys(held, flags);
    if (backed.isEmpty() || backed.size() >= required.size()) return false;
    if (s.strictModifierOrder) return backed == required.mid(0, backed.size());
    return std::all_of(backed.begin(), backed.end(), [&](quint16 c) { return required.contains(c); });
}

bool isModifierShortcutHeld(const ShortcutRecord& s, quint64 flags, const QList<quint16>& held)
{
    if (!isModifierShortcut(s)) return false;
    if (isCapsLockOnlyShortcut(s)) return held.contains(capsLockKey);
    const quint64 needed = s.modifierFlags & keyboardStateModifierMask;
    if ((flags & needed) != needed) return false;
    const QList<quint16> required = requiredKeys(s);
    if (required.isEmpty()) return false;
    const QList<quint16> keys = modifierKeysOf(held);
    if (s.strictModifierOrder) return isOrderedSubsequence(required, keys);
    return std::all_of(required.begin(), required.end(), [&](quint16 c) { return keys.contains(c); });
}
