#include "actions/ActionContext.h"

#include <QFileInfo>
#include <QSet>

#include "actions/QuivyxAction.h"

using namespace SelectionFileDetection;

QVariantMap RemoteResourceDownloadResult::scriptDictionary() const
{
    const QString path = fileURL.toLocalFile();
    const QString source = sourceURL.toString(QUrl::FullyEncoded);
    return {
        {QStringLiteral("sourceURL"), source},
        {QStringLiteral("url"), source},
        {QStringLiteral("path"), path},
        {QStringLiteral("fileURL"), fileURL.toString(QUrl::FullyEncoded)},
        {QStringLiteral("fileName"), QFileInfo(path).fileName()},
        {QStringLiteral("fileExtension"), pathExtension(fileURL).toLower()},
        {QStringLiteral("size"), byteCount},
        {QStringLiteral("mimeType"), mimeType ? QVariant(*mimeType) : QVariant::fromValue(nullptr)},
    };
}

ActionContext ActionContext::make(const TextContent& content, const std::optional<QUuid>& interactionID,
                                  const QList<RemoteResourceDownloadResult>& downloads)
{
    ActionContext context;
    context.selectedText = content.text;
    context.selectedTextRole = content.textRole;
    context.selectedFileURLs = content.selectedFileURLs;
    context.selectedRemoteFileURLs = content.selectedRemoteFileURLs;
    context.materializedRemoteFiles = downloads;
    context.sourceAppBundleID = content.bundleID;
    context.screenPosition = content.screenPosition;
    context.canCut = content.canCut;
    context.canPaste = content.canPaste;
    context.interactionID = interactionID;
    context.selectionSource = content.source;
    return context;
}

QList<SelectedFileContext> ActionContext::selectedFileContexts() const
{
    QList<SelectedFileContext> result;
    QSet<QString> seen;
    for (const auto& list : {detectLocalFileURLs(selectedText), fileContexts(selectedFileURLs)}) {
        for (const SelectedFileContext& context : list) {
            if (seen.contains(context.path)) continue;
            seen.insert(context.path);
            result << context;
        }
    }
    return result;
}

QList<SelectedRemoteFileContext> ActionContext::selectedRemoteFileContexts() const
{
    QList<SelectedRemoteFileContext> result;
    QSet<QString> seen;
    for (const auto& list : {filterRemoteResourceURLs(detectRemoteURLs(selectedText, true)),
                             filterRemoteResourceURLs(selectedRemoteFileURLs)}) {
        for (const SelectedRemoteFileContext& context : list) {
            if (seen.contains(context.url)) continue;
            seen.insert(context.url);
            result << context;
        }
    }
    return result;
}

PluginExtensionKinds ActionContext::supportedExtensionKinds() const
{
    const bool namesFiles = !selectedFileContexts().isEmpty() || !selectedRemoteFileContexts().isEmpty();
    PluginExtensionKinds kinds;
    if (TextContent::isActionableText(selectedText, namesFiles, selectedTextRole))
        kinds.insert(PluginExtensionKind::textAction);
    if (namesFiles) kinds.insert(PluginExtensionKind::fileAction);
    return kinds;
}

PluginExtensionKinds supportedExtensionKinds(const TextContent& content)
{
    PluginExtensionKinds kinds;
    if (content.source == SelectionSource::ocr && content.pendingOCRRegion) {
        if (content.pendingOCRResponseKinds.contains(OCRTriggerResponseKind::recognizedText))
            kinds.insert(PluginExtensionKind::textAction);
        if (content.pendingOCRResponseKinds.contains(OCRTriggerResponseKind::capturedImageFile))
            kinds.insert(PluginExtensionKind::fileAction);
    }
    const bool namesFiles = content.hasFileCandidates();
    if (TextContent::isActionableText(content.text, namesFiles, content.textRole))
        kinds.insert(PluginExtensionKind::textAction);
    if (namesFiles) kinds.insert(PluginExtensionKind::fileAction);
    return kinds;
}

ActionAvailability defaultTextAvailability(const ActionContext& context)
{
    return {!context.selectedText.trimmed().isEmpty(), false};
}
