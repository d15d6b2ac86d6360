#include "clipboard/model/DirectCombinedPasteShortcut.h"

#include <algorithm>

quint16 digitKeyCode(int digit)
{
    static constexpr quint16 codes[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
    return codes[std::clamp(digit, 0, 9)];
}

std::optional<ShortcutRecord> makeDirectCombinedPasteShortcut(const std::optional<ShortcutRecord>& base, int digit,
                                                              bool firstDigit)
{
    if (!base) return std::nullopt;
    QList<quint16> codes = base->modifierKeyCodes.value_or(QList<quint16>{});
    if (const auto flag = modifierFlagForKeyCode(base->keyCode)) {
        bool carried = false;
        for (quint16 code : codes)
            if (modifierFlagForKeyCode(code) == flag) carried = true;
        if (!carried) codes.append(base->keyCode);
    }
    std::optional<QList<quint16>> list;
    if (!codes.isEmpty()) list = codes;  // the constructor drops repeats and an empty list
    return ShortcutRecord(digitKeyCode(firstDigit ? 1 : digit), base->modifierFlags & 0xFFFF0000ull, list,
                          base->strictModifierOrder, base->tapCount);
}
