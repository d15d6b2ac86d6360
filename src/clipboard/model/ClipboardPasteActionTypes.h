#pragma once

#include "settings/StoredEnum.h"

// Closed sets of a clipboard-history paste action, stored by case name.
enum class ClipboardPasteActionKind { combined, singleItem };
enum class ClipboardPasteActionTriggerMode { shortcutWithNumber, directShortcut, editableDoubleTap };
enum class ClipboardPasteActionItemPosition { first, second, third, fourth, fifth, last, custom };
enum class ClipboardPasteActionGestureShortcutTiming { before, after };
enum class ClipboardPasteActionSourceFilter { all, text, files, favorites, tag };

QUIVYX_STORED_ENUM(ClipboardPasteActionKind, {ClipboardPasteActionKind::combined, "combined"},
                   {ClipboardPasteActionKind::singleItem, "singleItem"});
QUIVYX_STORED_ENUM(ClipboardPasteActionTriggerMode,
                   {ClipboardPasteActionTriggerMode::shortcutWithNumber, "shortcutWithNumber"},
                   {ClipboardPasteActionTriggerMode::directShortcut, "directShortcut"},
                   {ClipboardPasteActionTriggerMode::editableDoubleTap, "editableDoubleTap"});
QUIVYX_STORED_ENUM(ClipboardPasteActionItemPosition, {ClipboardPasteActionItemPosition::first, "first"},
                   {ClipboardPasteActionItemPosition::second, "second"},
                   {ClipboardPasteActionItemPosition::third, "third"},
                   {ClipboardPasteActionItemPosition::fourth, "fourth"},
                   {ClipboardPasteActionItemPosition::fifth, "fifth"}, {ClipboardPasteActionItemPosition::last, "last"},
                   {ClipboardPasteActionItemPosition::custom, "custom"});
QUIVYX_STORED_ENUM(ClipboardPasteActionGestureShortcutTiming,
                   {ClipboardPasteActionGestureShortcutTiming::before, "before"},
                   {ClipboardPasteActionGestureShortcutTiming::after, "after"});
QUIVYX_STORED_ENUM(ClipboardPasteActionSourceFilter, {ClipboardPasteActionSourceFilter::all, "all"},
                   {ClipboardPasteActionSourceFilter::text, "text"}, {ClipboardPasteActionSourceFilter::files, "files"},
                   {ClipboardPasteActionSourceFilter::favorites, "favorites"},
                   {ClipboardPasteActionSourceFilter::tag, "tag"});
