#include "shortcuts/ShortcutRecorderState.h"

#include <algorithm>

namespace ShortcutRecorderLogic {
namespace {
constexpr quint16 capsLockKey = 57;
constexpr quint64 chordMask = ShortcutRecord::modifierOnlyMask;

quint64 familyOf(quint16 code)
{
    return modifierFlagForKeyCode(code).value_or(0);
}
}  // namespace

QList<quint16> updatedActiveModifierKeyCodes(const QList<quint16>& codes, quint16 keyCode, quint64 flags)
{
    if (!ShortcutRecord::isModifierKeyCode(keyCode)) return codes;
    QList<quint16> result = codes;
    if (keyCode == capsLockKey) {
        result.removeAll(capsLockKey);
        return result;
    }
    if ((flags & familyOf(keyCode)) && !result.contains(keyCode)) {
        result.append(keyCode);
        return result;
    }
    // Either the family is up, or one side was released while the other is still held.
    result.removeAll(keyCode);
    return result;
}

QList<quint16> modifierKeyCodes(const QList<quint16>& active, quint64 flags)
{
    QList<quint16> held;
    for (quint16 code : active)
        if (ShortcutRecord::isModifierKeyCode(code) && (flags & familyOf(code))) held << code;
    return held;
}

std::optional<ShortcutRecord> keyDownCandidate(quint16 keyCode, quint64 flags, const QList<quint16>& held,
                                               bool plainKeysAllowed)
{
    if (!(flags & chordMask) && !plainKeysAllowed) return std::nullopt;
    ShortcutRecord record;
    record.keyCode = keyCode;
    record.modifierFlags = flags & ~ShortcutRecord::capsLockFlag;
    QList<quint16> codes = deduplicateKeyCodes(held);
    codes.removeAll(capsLockKey);
    if (!codes.isEmpty()) record.modifierKeyCodes = codes;
    record.strictModifierOrder = false;
    record.tapCount = 1;
    auto normalized = ShortcutRecord::normalized(record, ShortcutRecord::allModifiersMask, !plainKeysAllowed);
    if (normalized) normalized->modifierFlags &= chordMask;
    return normalized;
}

ShortcutRecorderModifierOnlyTrackingOutcome advanceModifierOnlyTracking(
    const ShortcutRecorderModifierOnlyTrackingState& state, quint16 keyCode, quint64 flags, const QList<quint16>& held,
    bool allowed)
{
    using Outcome = ShortcutRecorderModifierOnlyTrackingOutcome;
    using Kind = ModifierOnlyShortcutConfirmationOutcome::Kind;
    if (!allowed) return Outcome::idle({});
    if (keyCode == capsLockKey)
        return Outcome::commit(
            ShortcutRecord(capsLockKey, ShortcutRecord::capsLockFlag, QList<quint16>{capsLockKey}, true, 1));
    const quint64 f = flags & chordMask;
    QList<quint16> h;
    for (quint16 code : held)
        if (code != capsLockKey && ShortcutRecord::isModifierKeyCode(code) && (flags & familyOf(code)) &&
            !h.contains(code))
            h << code;
    if (state.confirmationState) {
        const auto r = advanceModifierOnlyConfirmation(*state.confirmationState, false, f, h);
        if (r.kind == Kind::trigger)
            return Outcome::commit(state.pendingShortcut ? *state.pendingShortcut
                                                         : state.confirmationState->requiredShortcut);
        if (r.kind == Kind::waiting)
            return Outcome::preview(
                {state.pendingShortcut ? state.pendingShortcut : r.state.requiredShortcut, r.state});
    }
    if (f == 0 || !(f & familyOf(keyCode))) return Outcome::idle({});
    ShortcutRecord raw;
    raw.keyCode = keyCode;
    raw.modifierFlags = f;
    if (!h.isEmpty()) raw.modifierKeyCodes = h;
    const auto candidate = ShortcutRecord::normalized(raw, ShortcutRecord::allModifiersMask, true);
    if (!candidate) return Outcome::idle({});
    const auto r = advanceModifierOnlyConfirmation({*candidate, false}, false, f, h);
    if (r.kind == Kind::trigger) return Outcome::commit(*candidate);
    if (r.kind == Kind::waiting) return Outcome::preview({*candidate, r.state});
    return Outcome::idle({});
}

bool isSecondTap(const ShortcutTapSequenceState& pending, const ShortcutRecord& doubleTap, Instant now)
{
    const ShortcutRecord& p = pending.shortcut;
    if ((p.modifierFlags & ShortcutRecord::allModifiersMask) !=
        (doubleTap.modifierFlags & ShortcutRecord::allModifiersMask))
        return false;
    const bool pModifier = ShortcutRecord::isModifierKeyCode(p.keyCode);
    const bool dModifier = ShortcutRecord::isModifierKeyCode(doubleTap.keyCode);
    if (pModifier != dModifier || (!pModifier && p.keyCode != doubleTap.keyCode)) return false;
    const auto a = effectiveModifierKeyCodes(p.keyCode, p.modifierKeyCodes);
    const auto b = effectiveModifierKeyCodes(doubleTap.keyCode, doubleTap.modifierKeyCodes);
    if (a && b) {
        QList<quint16> sa = *a, sb = *b;
        if (!(p.strictModifierOrder && doubleTap.strictModifierOrder)) {
            std::sort(sa.begin(), sa.end());
            std::sort(sb.begin(), sb.end());
        }
        if (sa != sb) return false;
    }
    return now - pending.lastTapCompletedAt <= std::chrono::milliseconds(450);
}
}  // namespace ShortcutRecorderLogic
