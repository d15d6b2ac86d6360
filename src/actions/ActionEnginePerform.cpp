#include <QApplication>

#include "access/AccessibilityManager.h"
#include "access/ToastPresenter.h"
#include "actions/ActionEngine.h"
#include "actions/RemoteResourceDownloadService.h"
#include "actions/RemoteResourceNaming.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "foundation/UserDefaults.h"
#include "plugins/model/Plugin.h"
#include "settings/PreferencesManager.h"

namespace {
std::optional<QString> accessibilityMessage(const QuivyxAction& action, SelectionSource source)
{
    if (!dynamic_cast<const IsPluginAction*>(&action)) return std::nullopt;
    if (source == SelectionSource::clipboard)
        return localized("Clipboard extension actions need Accessibility permission.");
    if (source == SelectionSource::hotkey && supportsExtensionKind(action, PluginExtensionKind::fileAction))
        return localized("File extension shortcuts need Accessibility permission.");
    return std::nullopt;
}

void beep()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}
}  // namespace

bool ActionEngine::verifyAccessibilityRequirements(const QuivyxAction& action, const TextContent& content) const
{
    const auto message = accessibilityMessage(action, content.source);
    if (!message || AccessibilityManager::shared().isTrusted()) return true;
    MainQueue::async([text = *message] {
        ToastPresenter::shared().showToast(ToastKind::info, std::nullopt, text, 2.0, NotificationPosition::topRight);
    });
    beep();
    return false;
}

QCoro::Task<void> ActionEngine::perform(QString identifier, TextContent content, std::optional<QUuid> interactionID,
                                        bool force)
{
    const QuivyxActionPtr action = m_actions.value(identifier);
    if (!action) co_return;
    if (content.hasPendingOCRSelection()) {
        const std::optional<TextContent> resolved = co_await resolvePendingOCRContent(content, action);
        if (!resolved) co_return;
        content = *resolved;
    }
    if (isPluginDisabled(*action)) co_return;
    if (!force && !canRunWithoutSelection(*action) && !content.hasContent()) co_return;
    const PluginExtensionKinds offered = supportedExtensionKinds(content);
    if (!verifyAccessibilityRequirements(*action, content)) co_return;
    QList<RemoteResourceDownloadResult> downloads;
    if (supportsExtensionKind(*action, PluginExtensionKind::fileAction) &&
        offered.contains(PluginExtensionKind::fileAction)) {
        RemoteResourceDownloading& downloader = m_downloader ? *m_downloader : RemoteResourceDownloadService::shared();
        MaterializedFileActionContent materialized =
            co_await materializeRemoteFiles(content, downloader, remoteDownloadLimit);
        content = materialized.content;
        downloads = materialized.materializedRemoteFiles;
    }
    const ActionContext context = ActionContext::make(content, interactionID, downloads);
    if (!supportsContext(*action, context)) co_return;
    try {
        co_await action->perform(context);
    } catch (const ActionFailure& failure) {
        ToastPresenter::shared().showToast(ToastKind::error, std::nullopt, failure.description, 4.0,
                                           NotificationPosition::topRight);
    } catch (...) {
        // The action has shown whatever it shows; the engine reports nothing.
    }
}

bool ActionEngine::tryPerformSynchronously(const QString& identifier, const TextContent& content,
                                           const std::optional<QUuid>& interactionID, bool force)
{
    const QuivyxActionPtr action = m_actions.value(identifier);
    if (!action) return true;
    auto* synchronous = dynamic_cast<SynchronousQuivyxAction*>(action.get());
    if (!synchronous) return false;
    if (content.hasPendingOCRSelection()) return false;
    if (supportsExtensionKind(*action, PluginExtensionKind::fileAction) &&
        supportedExtensionKinds(content).contains(PluginExtensionKind::fileAction))
        return false;
    if (isPluginDisabled(*action)) return true;
    if (!verifyAccessibilityRequirements(*action, content)) return true;
    if (!force && !canRunWithoutSelection(*action) && !content.hasContent()) return true;
    const ActionContext context = ActionContext::make(content, interactionID);
    if (supportsContext(*action, context)) {
        try {
            synchronous->performSynchronously(context);
        } catch (...) {}
    }
    return true;
}

QCoro::Task<std::optional<TextContent>> ActionEngine::resolvePendingOCRContent(TextContent content,
                                                                               QuivyxActionPtr action)
{
    if (!content.pendingOCRRegion) co_return content;
    const bool wantsText = content.pendingOCRResponseKinds.contains(OCRTriggerResponseKind::recognizedText);
    const bool wantsImage = content.pendingOCRResponseKinds.contains(OCRTriggerResponseKind::capturedImageFile);
    PendingOCRContentResolver* resolver = m_ocrResolver;
    if (supportsExtensionKind(*action, PluginExtensionKind::textAction) && wantsText) {
        std::optional<TextContent> recognized;
        if (resolver) recognized = co_await resolver->recognizeText(content);
        if (resolver) resolver->dismissFixedSelection();
        co_return recognized;
    }
    if (supportsExtensionKind(*action, PluginExtensionKind::fileAction) && wantsImage) {
        if (resolver) resolver->dismissFixedSelection();
        if (!content.selectedFileURLs.isEmpty()) {
            TextContent files;
            files.textRole = SelectionTextRole::fileReference;
            files.selectedFileURLs = content.selectedFileURLs;
            files.selectedRemoteFileURLs = content.selectedRemoteFileURLs;
            files.frame = *content.pendingOCRRegion;
            files.bundleID = content.bundleID;
            files.source = SelectionSource::ocr;
            files.screenPosition = content.screenPosition;
            co_return files;
        }
        if (!resolver) co_return std::nullopt;
        const bool alsoText = PreferencesManager::shared().userDefaults.boolForKey(
            QStringLiteral("copyOCRRecognizedTextToClipboardByDefault"));
        const std::optional<TextContent> captured = co_await resolver->captureImage(content, alsoText);
        co_return captured;
    }
    if (supportedExtensionKinds(*action).isEmpty()) co_return content;
    co_return std::nullopt;
}

QCoro::Task<MaterializedFileActionContent> ActionEngine::materializeRemoteFiles(TextContent content,
                                                                                RemoteResourceDownloading& downloader,
                                                                                qint64 maximumBytes)
{
    const QList<QUrl> urls = remoteDownloadURLs(content.text, content.selectedRemoteFileURLs);
    if (urls.isEmpty()) co_return MaterializedFileActionContent{content, {}};
    QList<RemoteResourceDownloadResult> results;
    QSet<QString> succeeded;
    for (const QUrl& url : urls) {
        try {
            RemoteResourceDownloadResult result = co_await downloader.download(url, std::nullopt, maximumBytes);
            succeeded.insert(url.toString(QUrl::FullyEncoded));
            results << result;
        } catch (...) {
            // The URL stays a remote one.
        }
    }
    if (results.isEmpty()) co_return MaterializedFileActionContent{content, {}};
    QList<QUrl> files = content.selectedFileURLs;
    for (const SelectedFileContext& file : SelectionFileDetection::detectLocalFileURLs(content.text))
        files << QUrl::fromLocalFile(file.path);
    for (const RemoteResourceDownloadResult& result : results) files << result.fileURL;
    QList<QUrl> remaining;
    for (const QUrl& url : urls)
        if (!succeeded.contains(url.toString(QUrl::FullyEncoded))) remaining << url;
    TextContent rewritten = content;
    rewritten.selectedFileURLs = uniqueStandardizedFileURLs(files);
    rewritten.selectedRemoteFileURLs = remaining;
    rewritten.text = joinedAbsoluteURLText(rewritten.selectedFileURLs, rewritten.selectedRemoteFileURLs);
    rewritten.textRole = SelectionTextRole::fileReference;
    co_return MaterializedFileActionContent{rewritten, results};
}
