#include "access/PasteboardSnapshot.h"

namespace PasteboardSnapshot {

const QStringList& transientMarkerTypes()
{
    static const QStringList types{QStringLiteral("com.apple.pboard.transient"),
                                   PasteboardType::transient,
                                   QStringLiteral("com.tinyspeck.slack.pasteboard.transient"),
                                   QStringLiteral("com.typeit4me.tinysnippet"),
                                   QStringLiteral("Pasteboard generator type"),
                                   QStringLiteral("com.raycast.copied-from-raycast")};
    return types;
}

std::optional<PasteboardItem> transientCopyOfPasteboardItem(const PasteboardItem& item)
{
    if (item.types.isEmpty()) return std::nullopt;
    PasteboardItem copy = item;
    for (const QString& marker : transientMarkerTypes()) copy.setData(marker, QByteArray());
    return copy;
}

}  // namespace PasteboardSnapshot

std::optional<QList<PasteboardItem>> capturePasteboardSnapshot(Pasteboard& pasteboard, double timeoutSeconds)
{
    PasteboardRead read = pasteboard.readItemsWithin(timeoutSeconds);
    if (!read.ok()) return std::nullopt;
    read.items.removeIf([](const PasteboardItem& item) { return item.types.isEmpty(); });
    return read.items;
}

std::optional<QList<PasteboardItem>> capturePasteboardSnapshot(Pasteboard& pasteboard)
{
    return capturePasteboardSnapshot(pasteboard, pasteboard.timeout());
}

void markPasteboardContentTransient(Pasteboard& pasteboard)
{
    const QList<PasteboardItem> items = pasteboard.items();
    if (items.isEmpty()) return;
    QList<PasteboardItem> copies;
    for (const PasteboardItem& item : items) {
        std::optional<PasteboardItem> copy = PasteboardSnapshot::transientCopyOfPasteboardItem(item);
        if (!copy) return;  // all or nothing: leave the copying application's content as it is
        copies << *copy;
    }
    pasteboard.clearContents();
    pasteboard.writeItems(copies);
}

void restorePasteboardSnapshot(Pasteboard& pasteboard, const std::optional<QList<PasteboardItem>>& snapshot)
{
    if (!snapshot) return;
    pasteboard.clearContents();
    if (!snapshot->isEmpty()) pasteboard.writeItems(*snapshot);
}
