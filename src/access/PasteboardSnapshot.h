#pragma once

#include "platform/Pasteboard.h"

#include <QList>
#include <QStringList>

#include <optional>

// Makes a simulated copy reversible and hides it from clipboard tools: capture the items before,
// mark the copied content transient after, write the snapshot back at the end.
namespace PasteboardSnapshot {
inline const QString legacyFilenamesType = QStringLiteral("NSFilenamesPboardType");

const QStringList& transientMarkerTypes();
// The item with every type it holds, plus the transient marker types (empty data each).
std::optional<PasteboardItem> transientCopyOfPasteboardItem(const PasteboardItem& item);
}  // namespace PasteboardSnapshot

// The items with every type the platform read (its meta targets are never read; of many image
// encodings, the first and PNG). An empty list when the pasteboard held nothing; absent when the
// read failed or timed out, in which case there is nothing that could be restored. The read
// gives up after `timeoutSeconds` (at most the pasteboard's own timeout). Blocks its thread for
// as long: never call it on the main thread.
std::optional<QList<PasteboardItem>> capturePasteboardSnapshot(Pasteboard& pasteboard, double timeoutSeconds);
std::optional<QList<PasteboardItem>> capturePasteboardSnapshot(Pasteboard& pasteboard);
// Rewrites every item with the transient marker types added.
void markPasteboardContentTransient(Pasteboard& pasteboard);
// Puts a snapshot back: its items in one write, or an empty pasteboard for a snapshot of nothing.
// Without a snapshot (the read failed) the pasteboard is left as it is: clearing it would lose
// the user's content for good.
void restorePasteboardSnapshot(Pasteboard& pasteboard, const std::optional<QList<PasteboardItem>>& snapshot);
