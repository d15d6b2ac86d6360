#pragma once

#include <QList>

#include <optional>

#include "settings/ShortcutRecord.h"

// Whether two recorded shortcuts describe the same physical input (the tap count is not compared).
bool matchesPhysicalInput(const ShortcutRecord& a, const ShortcutRecord& b);

// Whether every modifier key of the first shortcut (its recorded keys, or its key code alone) is
// covered by the other shortcut: by its recorded keys when it has them (sides respected), else by
// its flags under the recorded-shortcut mask.
bool modifierKeysAreCovered(quint16 keyCode, const std::optional<QList<quint16>>& recordedKeys, quint64 otherFlags,
                            const std::optional<QList<quint16>>& otherRecordedKeys);
