#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "clipboard/model/ClipboardPasteActionTypes.h"
#include "foundation/Json.h"
#include "settings/ShortcutRecord.h"
#include "settings/StoredEnum.h"

enum class ClipboardHistoryCombinedPasteOrder { forward, reverse };
enum class ClipboardHistoryCombinedPasteFormat {
    none,
    newline,
    comma,
    semicolon,
    bulletList,
    numberedList,
    excelRow,
    excelColumn,
    csvRow,
    markdownRow,
    markdownTable,
};
enum class ClipboardHistoryMixedCombinedPasteFileMode { fileName, filePath, fileResource };
// What a click on part of a clipboard-history row does.
enum class ClipboardHistoryClickAction { preview, copy, paste, useQuivyx };

QUIVYX_STORED_ENUM(ClipboardHistoryCombinedPasteOrder, {ClipboardHistoryCombinedPasteOrder::forward, "forward"},
                   {ClipboardHistoryCombinedPasteOrder::reverse, "reverse"});
QUIVYX_STORED_ENUM(ClipboardHistoryCombinedPasteFormat, {ClipboardHistoryCombinedPasteFormat::none, "none"},
                   {ClipboardHistoryCombinedPasteFormat::newline, "newline"},
                   {ClipboardHistoryCombinedPasteFormat::comma, "comma"},
                   {ClipboardHistoryCombinedPasteFormat::semicolon, "semicolon"},
                   {ClipboardHistoryCombinedPasteFormat::bulletList, "bulletList"},
                   {ClipboardHistoryCombinedPasteFormat::numberedList, "numberedList"},
                   {ClipboardHistoryCombinedPasteFormat::excelRow, "excelRow"},
                   {ClipboardHistoryCombinedPasteFormat::excelColumn, "excelColumn"},
                   {ClipboardHistoryCombinedPasteFormat::csvRow, "csvRow"},
                   {ClipboardHistoryCombinedPasteFormat::markdownRow, "markdownRow"},
                   {ClipboardHistoryCombinedPasteFormat::markdownTable, "markdownTable"});
QUIVYX_STORED_ENUM(ClipboardHistoryMixedCombinedPasteFileMode,
                   {ClipboardHistoryMixedCombinedPasteFileMode::fileName, "fileName"},
                   {ClipboardHistoryMixedCombinedPasteFileMode::filePath, "filePath"},
                   {ClipboardHistoryMixedCombinedPasteFileMode::fileResource, "fileResource"});
QUIVYX_STORED_ENUM(ClipboardHistoryClickAction, {ClipboardHistoryClickAction::preview, "preview"},
                   {ClipboardHistoryClickAction::copy, "copy"}, {ClipboardHistoryClickAction::paste, "paste"},
                   {ClipboardHistoryClickAction::useQuivyx, "useQuivyx"});

inline std::optional<ClipboardHistoryClickAction> parseClipboardHistoryClickAction(const QString& text)
{
    return fromString<ClipboardHistoryClickAction>(text);
}

namespace CombinedPasteDisplay {
QString displayName(ClipboardHistoryCombinedPasteFormat format);
QString displayName(ClipboardHistoryCombinedPasteOrder order);
QString displayName(ClipboardHistoryMixedCombinedPasteFileMode mode);
// fileName and filePath; fileResource is stored but never offered.
QList<ClipboardHistoryMixedCombinedPasteFileMode> offeredFileModes();
}  // namespace CombinedPasteDisplay

// One clipboard-history paste action (combined or single item) with its trigger.
struct ClipboardHistoryCombinedPasteAction {
    QString id;
    std::optional<QString> name;
    std::optional<ShortcutRecord> shortcut;
    ClipboardPasteActionKind kind = ClipboardPasteActionKind::combined;
    ClipboardHistoryCombinedPasteOrder order = ClipboardHistoryCombinedPasteOrder::forward;
    ClipboardHistoryCombinedPasteFormat format = ClipboardHistoryCombinedPasteFormat::none;
    ClipboardPasteActionTriggerMode triggerMode = ClipboardPasteActionTriggerMode::shortcutWithNumber;
    std::optional<qint64> triggerDigit;
    std::optional<qint64> fixedCount;
    ClipboardPasteActionItemPosition itemPosition = ClipboardPasteActionItemPosition::first;
    std::optional<qint64> customItemIndex;
    std::optional<ClipboardPasteActionGestureShortcutTiming> gestureShortcutTiming;
    ClipboardPasteActionSourceFilter sourceFilter = ClipboardPasteActionSourceFilter::all;
    std::optional<QString> sourceTagID;
    bool isEnabled = true;
    bool isUserConfigured = false;
    double createdAt = 0;

    bool operator==(const ClipboardHistoryCombinedPasteAction&) const = default;

    // The key that makes two actions the same trigger, or none.
    std::optional<QString> triggerIdentity() const;

    Json toJson() const;
    // Lenient: missing keys take their defaults; a wrong type or an unknown case fails.
    static std::optional<ClipboardHistoryCombinedPasteAction> fromJson(const Json& json);
};

// Per-application format of combined paste.
struct ClipboardHistoryCombinedPasteAppRule {
    QString bundleIdentifier;
    QString appName;
    ClipboardHistoryCombinedPasteFormat format = ClipboardHistoryCombinedPasteFormat::none;

    bool operator==(const ClipboardHistoryCombinedPasteAppRule&) const = default;
    Json toJson() const;
    static std::optional<ClipboardHistoryCombinedPasteAppRule> fromJson(const Json& json);
};

// Sorted by creation time (then id), one action per trigger identity (the newest wins), digit
// actions with a base shortcut turned into direct shortcuts.
QList<ClipboardHistoryCombinedPasteAction> normalizeClipboardHistoryCombinedPasteActions(
    const QList<ClipboardHistoryCombinedPasteAction>& actions);
// Trimmed identifiers, blank ones dropped, one rule per identifier (the later wins), sorted by name.
QList<ClipboardHistoryCombinedPasteAppRule> normalizeClipboardHistoryCombinedPasteAppRules(
    const QList<ClipboardHistoryCombinedPasteAppRule>& rules);
// The trigger key of a normalized action, as the settings store writes it.
std::optional<QString> combinedPasteTriggerKey(const ClipboardHistoryCombinedPasteAction& action);
// The gesture timing an action keeps: only in editable-double-tap mode; after when it has a
// shortcut and none was stored.
std::optional<ClipboardPasteActionGestureShortcutTiming> resolveOptionalFlagForShortcut(
    std::optional<ClipboardPasteActionGestureShortcutTiming> stored, ClipboardPasteActionTriggerMode mode,
    const std::optional<ShortcutRecord>& shortcut);
