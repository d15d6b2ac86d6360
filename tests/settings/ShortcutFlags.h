#pragma once

#include "settings/ShortcutRecord.h"

// Short names for the modifier flags the shortcut tables spell out.
namespace ShortcutFlags {
inline constexpr quint64 cmd = ShortcutRecord::commandFlag;
inline constexpr quint64 ctrl = ShortcutRecord::controlFlag;
inline constexpr quint64 shift = ShortcutRecord::shiftFlag;
inline constexpr quint64 opt = ShortcutRecord::optionFlag;
inline constexpr quint64 caps = ShortcutRecord::capsLockFlag;
}  // namespace ShortcutFlags
