#pragma once

#include <QList>

#include "clipboard/model/CombinedPasteRecords.h"

// The actions that take part: normalized, without the legacy default entry and without direct
// shortcut actions that have no shortcut and were never configured by the user.
QList<ClipboardHistoryCombinedPasteAction> effectiveCombinedPasteActions(
    const QList<ClipboardHistoryCombinedPasteAction>& actions);
// Enabled direct-shortcut actions that have a shortcut, in order.
QList<ClipboardHistoryCombinedPasteAction> enabledDirectShortcutPasteActions(
    const QList<ClipboardHistoryCombinedPasteAction>& actions);
// Enabled editable-double-tap actions, in order.
QList<ClipboardHistoryCombinedPasteAction> enabledEditableDoubleTapPasteActions(
    const QList<ClipboardHistoryCombinedPasteAction>& actions);
