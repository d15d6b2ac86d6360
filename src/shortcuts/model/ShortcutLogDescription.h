#pragma once

#include <QString>
#include <QtGlobal>

#include "settings/ShortcutRecord.h"

// "control", "option", "shift", "command", "capsLock" of the set bits, in that order, joined with
// "+"; "none" when none is set. Other bits are not named.
QString describeModifierFlags(quint64 flags);

// The diagnostic text of a shortcut: its display text, then
// {keyCode=0x…,flags=…,modifierKeyCodes=[0x…,…]|nil,strict=…,tapCount=…}.
QString shortcutLogDescription(const ShortcutRecord& record);
