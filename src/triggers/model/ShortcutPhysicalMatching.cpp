#include "triggers/model/ShortcutPhysicalMatching.h"

#include <algorithm>

namespace {

constexpr quint64 recordedMask = 0x1F0000;

bool recorded(const std::optional<QList<quint16>>& keys)
{
    return keys && !keys->isEmpty();
}

} // namespace

bool modifierKeysAreCovered(quint16 keyCode, const std::optional<QList<quint16>>& recordedKeys, quint64 otherFlags,
                            const std::optional<QList<quint16>>& otherRecordedKeys)
{
    const QList<quint16> keys = recorded(recordedKeys) ? *recordedKeys : QList<quint16>{keyCode};
    for (quint16 key : keys) {
        if (recorded(otherRecordedKeys)) {
            if (!otherRecordedKeys->contains(key))
                return false;
            continue;
        }
        const auto flag = modifierFlagForKeyCode(key);
        if (!flag || !(otherFlags & recordedMask & *flag))
            return false;
    }
    return true;
}

bool matchesPhysicalInput(const ShortcutRecord& a, const ShortcutRecord& b)
{
    if ((a.modifierFlags & recordedMask) != (b.modifierFlags & recordedMask))
        return false;
    const bool aModifier = ShortcutRecord::isModifierKeyCode(a.keyCode);
    const bool bModifier = ShortcutRecord::isModifierKeyCode(b.keyCode);
    if (aModifier && !bModifier)
        return modifierKeysAreCovered(a.keyCode, a.modifierKeyCodes, b.modifierFlags, b.modifierKeyCodes);
    if (bModifier && !aModifier)
        return modifierKeysAreCovered(b.keyCode, b.modifierKeyCodes, a.modifierFlags, a.modifierKeyCodes);
    if (!aModifier && a.keyCode != b.keyCode)
        return false;
    if (recorded(a.modifierKeyCodes) && recorded(b.modifierKeyCodes)) {
        if (a.strictModifierOrder && b.strictModifierOrder)
            return *a.modifierKeyCodes == *b.modifierKeyCodes;
        QList<quint16> x = *a.modifierKeyCodes, y = *b.modifierKeyCodes;
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        return x == y;
    }
    return true;
}
