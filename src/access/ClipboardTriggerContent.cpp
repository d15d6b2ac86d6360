#include "access/ClipboardTriggerContent.h"

#include "access/PasteboardResourceExtractor.h"
#include "input/model/SelectionFileDetection.h"

bool ClipboardTriggerContent::hasContent() const
{
    return !text.trimmed().isEmpty() || !fileURLs.isEmpty() || !remoteFileURLs.isEmpty();
}

std::optional<ClipboardTriggerContent> ClipboardTriggerContent::fromPasteboard(Pasteboard& pasteboard)
{
    return fromItems(pasteboard.items());
}

std::optional<ClipboardTriggerContent> ClipboardTriggerContent::fromItems(const QList<PasteboardItem>& items)
{
    using namespace PasteboardResourceExtractor;
    const QList<QUrl> files = PasteboardReading::readLocalFileURLs(items);
    if (!files.isEmpty()) {
        ClipboardTriggerContent content;
        content.kind = Kind::fileURLs;
        content.fileURLs = normalizedLocalFileURLs(files);
        content.text = PasteboardReading::triggerDisplayText(std::nullopt, content.fileURLs);
        return content;
    }
    const std::optional<QString> text = PasteboardReading::triggerText(items);
    const Result extracted = extract(items, false);
    const ClipboardEditableTextEvidence evidence = PasteboardReading::editableTextEvidence(items);

    const QList<QUrl> local = normalizedLocalFileURLs(extracted.localFileURLs);
    const QList<QUrl> remote = uniqueRemoteURLs(
        extracted.remoteURLs + SelectionFileDetection::detectRemoteURLs(text.value_or(QString()), true));

    ClipboardTriggerContent content;
    content.editableTextEvidence = evidence;
    if (!local.isEmpty()) {
        content.kind = Kind::fileURLs;
        content.fileURLs = local;
        content.remoteFileURLs = remote;
        content.text = PasteboardReading::triggerDisplayText(text, local + remote);
        return content;
    }
    if (!remote.isEmpty()) {
        content.kind = Kind::remoteFileURLs;
        content.remoteFileURLs = remote;
        content.text = PasteboardReading::triggerDisplayText(text, remote);
        return content;
    }
    if (text && !text->trimmed().isEmpty()) {
        content.kind = Kind::text;
        content.text = *text;
        return content;
    }
    return std::nullopt;
}
