#include "access/PasteboardSnapshot.h"

namespace PasteboardSnapshot {

const QStringList& supportedTypes()
{
    static const QStringList types = [] {
        QStringList t{PasteboardType::string,
                      PasteboardType::html,
                      PasteboardType::rtf,
                      PasteboardType::rtfd,
                      PasteboardType::tabularText,
                      PasteboardType::fileURL,
                      PasteboardType::url,
                      PasteboardType::png,
                      PasteboardType::tiff,
                      PasteboardType::pdf,
                      QStringLiteral("public.utf16-plain-text"),
                      QStringLiteral("public.text"),
                      PasteboardType::urlName,
                      QStringLiteral("public.jpeg"),
                      QStringLiteral("public.jpg"),
                      QStringLiteral("public.heic"),
                      QStringLiteral("public.heif"),
                      QStringLiteral("public.webp"),
                      QStringLiteral("org.webmproject.webp"),
                      QStringLiteral("com.compuserve.gif"),
                      QStringLiteral("com.microsoft.bmp"),
                      QStringLiteral("com.adobe.pdf"),
                      legacyFilenamesType};
        t.removeDuplicates();
        return t;
    }();
    return types;
}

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

QStringList supportedSnapshotTypes(const QStringList& itemTypes)
{
    const QStringList fileReferenceTypes{PasteboardType::fileURL, legacyFilenamesType};
    QStringList kept;
    bool hasFileReference = false;
    for (const QString& type : itemTypes) {
        if (fileReferenceTypes.contains(type)) hasFileReference = true;
        if (supportedTypes().contains(type) && !kept.contains(type)) kept << type;
    }
    if (hasFileReference)
        kept.removeIf(
            [&](const QString& t) { return !fileReferenceTypes.contains(t) && t != PasteboardType::urlName; });
    return kept;
}

namespace {
std::optional<PasteboardItem> detachedCopy(const PasteboardItem& item)
{
    PasteboardItem copy;
    for (const QString& type : supportedSnapshotTypes(item.types))
        if (std::optional<QByteArray> data = item.dataForType(type)) copy.setData(type, *data);
    if (copy.types.isEmpty()) return std::nullopt;
    return copy;
}
}  // namespace

std::optional<PasteboardItem> transientCopyOfPasteboardItem(const PasteboardItem& item)
{
    std::optional<PasteboardItem> copy = detachedCopy(item);
    if (!copy) return std::nullopt;
    for (const QString& marker : transientMarkerTypes()) copy->setData(marker, QByteArray());
    return copy;
}

}  // namespace PasteboardSnapshot

std::optional<QList<PasteboardItem>> capturePasteboardSnapshot(Pasteboard& pasteboard)
{
    const QList<PasteboardItem> items = pasteboard.items();
    QList<PasteboardItem> snapshot;
    for (const PasteboardItem& item : items)
        if (std::optional<PasteboardItem> copy = PasteboardSnapshot::detachedCopy(item)) snapshot << *copy;
    if (snapshot.isEmpty()) return std::nullopt;
    return snapshot;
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
    pasteboard.clearContents();
    if (snapshot && !snapshot->isEmpty()) pasteboard.writeItems(*snapshot);
}
