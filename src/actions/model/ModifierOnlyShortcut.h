#pragma once

#include <optional>

#include "settings/ShortcutRecord.h"

// The shortcut as a pure modifier chord (flags reduced to shift, control, option, command and a
// modifier required), or none unless its key and every recorded key is a modifier key other than
// Caps Lock.
std::optional<ShortcutRecord> asModifierOnlyShortcut(const std::optional<ShortcutRecord>& shortcut);
