#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

#include "clipboard/model/CombinedPasteRecords.h"

// Names, titles, counts and the digit shortcut of a quick paste action. Pure.

QString displayName(ClipboardPasteActionKind kind);
QString shortName(ClipboardPasteActionKind kind);
QString displayName(ClipboardPasteActionItemPosition position);
QString displayName(ClipboardPasteActionSourceFilter filter);

QString symbolicOrderLabel(ClipboardHistoryCombinedPasteOrder order);
QString symbolicFormatLabel(ClipboardHistoryCombinedPasteFormat format);

// 1 for a single item; a combined action's fixed count clamped to 1...50000, 3 when unset.
qint64 pasteItemCount(const ClipboardHistoryCombinedPasteAction& action);
// The custom item index clamped to 1...999, 1 when unset.
qint64 customItemNumber(const ClipboardHistoryCombinedPasteAction& action);

// The name an unnamed action is shown under.
QString generatedTitle(const ClipboardHistoryCombinedPasteAction& action);
// "#3", "Last", "#12".
QString compactItemPositionLabel(const ClipboardHistoryCombinedPasteAction& action);
// "3rd Item", "12th Item".
QString itemPositionText(const ClipboardHistoryCombinedPasteAction& action);

inline constexpr std::array<int, 10> quickPasteFixedCountPresets{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
inline constexpr std::array<int, 10> defaultQuickPasteTriggerDigits{1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
// Indexed by digit: the key of 0 is 29, of 1 is 18 …
inline constexpr std::array<quint16, 10> quickPasteDigitKeyCodes{29, 18, 19, 20, 21, 23, 22, 26, 28, 25};

// The recorded modifiers with the key of the digit (none gives 1, others clamp to 0...9).
std::optional<ShortcutRecord> shortcutWithTriggerDigit(const std::optional<ShortcutRecord>& shortcut,
                                                       std::optional<qint64> digit);

// Two actions answer to the same trigger (never two with one id); the tap count and digit do not
// count.
bool actionsShareTrigger(const ClipboardHistoryCombinedPasteAction& a, const ClipboardHistoryCombinedPasteAction& b);
// Whether any action of the normalised list shares the candidate's trigger.
bool hasTriggerConflict(const ClipboardHistoryCombinedPasteAction& candidate,
                        const QList<ClipboardHistoryCombinedPasteAction>& actions);
// The same physical shortcut for the purpose of triggers: flags under 0x1F0000, key (any modifier
// key against any modifier key) and the side lists when both have one.
bool shortcutsAreSameTrigger(const ShortcutRecord& a, const ShortcutRecord& b);
