// Plug-in updates and the display layout of an answer that is still arriving.
#include "ai/bubble/AIResponseBubbleChatTranscriptCoordinator.h"
#include "ai/bubble/AIResponseBubbleConfigurationCoordinator.h"
#include "ai/bubble/AIResponseBubbleController.h"
#include "ai/bubble/AIResponseBubbleDirectResponseRefreshCoordinator.h"
#include "ai/bubble/AIResponseBubbleDisplayText.h"
#include "ai/bubble/AIResponseBubbleDisplayTextView.h"
#include "ai/bubble/AIResponseBubbleInsetTextView.h"
#include "ai/bubble/AIResponseBubblePaddedTextField.h"
#include "ai/bubble/AIResponseBubbleTextButton.h"
#include "ai/bubble/AIResponseBubbleSizing.h"
#include "ai/bubble/AIResponseBubbleTextScrollView.h"

#include <QLabel>

AIResponseBubbleConfigurationCoordinator& AIResponseBubbleController::configurationCoordinator()
{
    if (!m_configurationCoordinator) {
        QPointer<AIResponseBubbleController> self(this);
        m_configurationCoordinator = std::make_unique<AIResponseBubbleConfigurationCoordinator>(
            [self](const AIResponseBubbleConfigurationCoordinator::Result& result) {
                if (self) self->applyConfigurationResult(result);
            });
    }
    return *m_configurationCoordinator;
}

AIResponseBubbleDirectResponseRefreshCoordinator& AIResponseBubbleController::directResponseRefreshCoordinator()
{
    if (!m_directResponseRefreshCoordinator) {
        QPointer<AIResponseBubbleController> self(this);
        m_directResponseRefreshCoordinator = std::make_unique<AIResponseBubbleDirectResponseRefreshCoordinator>(
            &buildDisplayTextLayout, [self](const AIResponseBubbleDirectResponseRefreshCoordinator::Result& result) {
                if (self) self->applyDirectResponseRefreshResult(result);
            });
    }
    return *m_directResponseRefreshCoordinator;
}

void AIResponseBubbleController::applyUpdate(const AIResponseBubbleUpdate& update)
{
    Q_ASSERT(MainQueue::isCurrent());
    if (m_hasClosed) return;
    AIResponseBubbleConfigurationCoordinator::Request request;
    request.baseConfiguration = configuration;
    request.visibleSnapshot = {configuration.mode, systemPromptField->stringValue(), userPromptTextView->string(),
                               responseTextCache};
    request.update = update;
    request.isStreamingResponseText = isStreamingResponseText;
    request.isFollowUpComposerRevealed = isFollowUpComposerRevealed;
    request.responseTextUTF16Count = std::max(responseTextCache.size(), update.text ? update.text->size() : 0);

    bool immediate = update.animateText == true || update.hasStructuralFields() || update.isEmpty();
    bool streaming = !immediate && (isStreamingResponseText || isStreamingState(configuration.state) ||
                                    (update.state && isStreamingState(*update.state)) ||
                                    (update.text && update.text->size() >= responseTextCache.size()));
    configurationCoordinator().submit(request, streaming);
}

void AIResponseBubbleController::applyConfigurationResult(
    const AIResponseBubbleConfigurationCoordinator::Result& result)
{
    if (m_hasClosed) return;
    if (result.shouldReleaseManualHeightBudget) releaseManualHeight();
    AIResponseBubbleConfiguration previous = configuration;
    configuration = result.configuration;
    // The build started from the configuration before the release: it must not bring the
    // released height back.
    if (result.shouldReleaseManualHeightBudget && !manualWindowHeight && !configuration.posterMode)
        configuration.height.reset();
    if (result.shouldSyncManualHeight) applyManualHeightFromConfiguration();
    if (result.applyStrategy == AIResponseBubbleConfigurationCoordinator::ApplyStrategy::fullConfiguration)
        applyConfiguration(result.animateText);
    else
        applyIncrementalResponse(previous, result.animateText);
}

void AIResponseBubbleController::applyIncrementalResponse(const AIResponseBubbleConfiguration& previous, bool animate)
{
    if (animate) {
        applyConfiguration(true);
        return;
    }
    titleLabel->setText(configuration.title);
    submitButton->setText(QString());
    submitButton->titleLabel = configuration.submitLabel;
    submitButton->refreshTitle();
    bool wasRevealed = isFollowUpComposerRevealed;
    revealFollowUpComposerIfPlaceholder();
    if (wasRevealed != isFollowUpComposerRevealed) applyResponseContentStyle();
    applyStatusBadge(configuration.state, configuration.status);
    if (configuration.text == responseTextCache) {
        if (!configuration.posterMode && !isHistoryTranscriptVisible &&
            !(configuration.allowFollowUp && isFollowUpComposerRevealed)) {
            responseDisplayView->copyableText = configuration.text;
            responseDisplayView->revalidateSelection();
        }
    } else {
        setResponseText(configuration.text);
    }
    updateSubmitState();
    updateFollowUpSection();
    updateFollowUpToggle();
    updateFollowUpSendButton();
    if (configuration.allowSubmit == previous.allowSubmit && configuration.status == previous.status &&
        configuration.state == previous.state && configuration.text == previous.text)
        return;
    if (shouldDeferResponseMeasurement()) return;
    updateResponseHeight(true);
    applyFlexibleHeightBudget();
    normalizeInitialManualHeightBudget();
    updateWindowSize(false);
}

void AIResponseBubbleController::requestDirectResponseRefresh(bool shouldScrollToBottom, bool immediate)
{
    if (configuration.posterMode || isTranscriptShowing()) return;
    double width = std::max(
        {responseScrollView->contentWidth(), double(responseDisplayView->width()), double(responseTextView->width())});
    if (width <= 0) width = AIResponseBubbleSizing::contentColumnWidth(activeEffectiveWidth);
    width = std::max(width, 100.0);
    AIResponseBubbleDirectResponseRefreshCoordinator::Request request;
    request.text = responseTextCache;
    request.hasVisibleContent = responseTextHasVisibleContent;
    request.usesDisplayLayout = usesDirectResponseDisplay();
    request.viewWidth = width;
    request.style = responseDisplayTextStyle();
    request.shouldScrollToBottom = shouldScrollToBottom;
    request.shouldSkipWindowResize = isDirectResponseAtHeightCap();
    directResponseRefreshCoordinator().request(request, immediate || !isResponseInFlight());
}

void AIResponseBubbleController::cancelPendingDirectResponseRefresh()
{
    if (m_directResponseRefreshCoordinator) m_directResponseRefreshCoordinator->cancelPendingRefresh();
}

void AIResponseBubbleController::scrollFollowUp()
{
    if (isResponsePinnedToBottom || isResponseScrolledNearBottom(24))
        scrollResponseToBottom(true);
    else
        notePendingNewestResponseContent();
}

void AIResponseBubbleController::applyDirectResponseRefreshResult(
    const AIResponseBubbleDirectResponseRefreshCoordinator::Result& result)
{
    using Kind = AIResponseBubbleDirectResponseRefreshCoordinator::Result::Kind;
    if (m_hasClosed || configuration.posterMode || isTranscriptShowing()) return;
    switch (result.kind) {
    case Kind::textView:
        updateResponseHeight(true);
        applyFlexibleHeightBudget();
        if (result.shouldScrollToBottom) scrollFollowUp();
        if (!result.shouldSkipWindowResize) {
            normalizeInitialManualHeightBudget();
            updateWindowSize(false);
        }
        break;
    case Kind::displayLayout:
        if (!usesDirectResponseDisplay() || !result.layout || result.layout->text != responseTextCache) return;
        responseDisplayLayout = result.layout;
        updateResponseDisplayFrame(result.layout->contentHeight, false);
        updateResponseDocumentView();
        updateResponseHeight(false);
        applyFlexibleHeightBudget();
        if (!result.shouldSkipWindowResize) {
            normalizeInitialManualHeightBudget();
            updateWindowSize(false);
        }
        applyResponseDisplayLayout(*result.layout);
        if (result.shouldScrollToBottom) scrollFollowUp();
        break;
    case Kind::cleared:
        dropResponseDisplay();
        updateResponseDisplayFrame(std::nullopt, true);
        updateResponseHeight(true);
        applyFlexibleHeightBudget();
        hideJumpToLatestButton();
        break;
    }
}
