#include "access/FileDragResourcePayload.h"

#include "access/PasteboardReading.h"
#include "access/PasteboardResourceExtractor.h"
#include "input/model/SelectionFileDetection.h"

FileDragResourcePayload FileDragResourcePayload::fromPasteboard(Pasteboard& pasteboard)
{
    return fromItems(pasteboard.items());
}

FileDragResourcePayload FileDragResourcePayload::fromItems(const QList<PasteboardItem>& items)
{
    using namespace PasteboardResourceExtractor;
    const Result extracted = extract(items, true);
    QList<QUrl> candidates = extracted.didMaterializeData
                                 ? extracted.localFileURLs
                                 : PasteboardReading::readLocalFileURLs(items) + extracted.localFileURLs;
    FileDragResourcePayload payload;
    payload.localFileURLs = normalizedLocalFileURLs(candidates);
    if (extracted.didMaterializeData && !payload.localFileURLs.isEmpty()) return payload;

    QStringList strings;
    if (auto s = stringForType(items, PasteboardType::string)) strings << *s;
    for (const PasteboardItem& item : items)
        if (auto s = item.stringForType(PasteboardType::string)) strings << *s;
    QList<QUrl> fromText = SelectionFileDetection::detectRemoteURLs(strings.join(QLatin1Char('\n')), false);
    QList<QUrl> fromURLType;
    if (auto s = stringForType(items, PasteboardType::url))
        fromURLType = SelectionFileDetection::detectRemoteURLs(s->trimmed(), false);
    payload.remoteResourceURLs = uniqueRemoteURLs(extracted.remoteURLs + fromText + fromURLType);
    return payload;
}
