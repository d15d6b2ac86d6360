#pragma once

#include "platform/Pasteboard.h"

#include <QList>
#include <QStringList>

#include <optional>

// Makes a simulated copy reversible and hides it from clipboard tools: capture the items before,
// mark the copied content transient after, write the snapshot back at the end.
namespace PasteboardSnapshot {
inline const QString legacyFilenamesType = QStringLiteral("NSFilenamesPboardType");

const QStringList& supportedTypes();
const QStringList& transientMarkerTypes();
// The kept types of one item, in the item's order; a file item keeps only its file references
// and "public.url-name".
QStringList supportedSnapshotTypes(const QStringList& itemTypes);
std::optional<PasteboardItem> transientCopyOfPasteboardItem(const PasteboardItem& item);
}  // namespace PasteboardSnapshot

// Detached copies of the items with their supported data; absent when nothing was kept.
std::optional<QList<PasteboardItem>> capturePasteboardSnapshot(Pasteboard& pasteboard);
// Rewrites every item with the transient marker types added; all or nothing.
void markPasteboardContentTransient(Pasteboard& pasteboard);
// Clears the pasteboard and writes the snapshot back in one write (only clears without one).
void restorePasteboardSnapshot(Pasteboard& pasteboard, const std::optional<QList<PasteboardItem>>& snapshot);
