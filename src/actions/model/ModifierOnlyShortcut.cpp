#include "actions/model/ModifierOnlyShortcut.h"

namespace {

bool isModifierOtherThanCapsLock(quint16 code)
{
    return ShortcutRecord::isModifierKeyCode(code) && code != 57;
}

}  // namespace

std::optional<ShortcutRecord> asModifierOnlyShortcut(const std::optional<ShortcutRecord>& shortcut)
{
    const auto normalized = ShortcutRecord::normalized(shortcut, 0x1E0000, true);
    if (!normalized || !isModifierOtherThanCapsLock(normalized->keyCode)) return std::nullopt;
    if (normalized->modifierKeyCodes)
        for (quint16 code : *normalized->modifierKeyCodes)
            if (!isModifierOtherThanCapsLock(code)) return std::nullopt;
    return normalized;
}
