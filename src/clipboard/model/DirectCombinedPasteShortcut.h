#pragma once

#include <optional>

#include "settings/ShortcutRecord.h"

// The direct shortcut of a paste action: the base shortcut's modifiers with the key of a digit
// (clamped to 0...9, or 1 when firstDigit is set). None for no base.
std::optional<ShortcutRecord> makeDirectCombinedPasteShortcut(const std::optional<ShortcutRecord>& base, int digit,
                                                              bool firstDigit);

// The key code of a digit key of the top row (0...9).
quint16 digitKeyCode(int digit);
