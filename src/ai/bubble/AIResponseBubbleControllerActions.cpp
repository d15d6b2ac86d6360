// Streaming and typing into the response, its scrolling, and the user's actions.
#include "ai/bubble/AIResponseBubbleChatTranscriptCoordinator.h"
#include "ai/bubble/AIResponseBubbleController.h"
#include "ai/bubble/AIResponseBubbleDisplayTextView.h"
#include "ai/bubble/AIResponseBubbleIconButton.h"
#include "ai/bubble/AIResponseBubbleInsetTextView.h"
#include "ai/bubble/AIResponseBubblePaddedTextField.h"
#include "ai/bubble/AIResponseBubblePanel.h"
#include "ai/bubble/AIResponseBubbleStatusBadgeView.h"
#include "ai/bubble/AIResponseBubbleTextButton.h"
#include "ai/bubble/AIResponseBubbleTextScrollView.h"
#include "ai/bubble/AIResponseBubbleTyping.h"
#include "access/ToastPresenter.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "foundation/Scheduler.h"
#include "ui/AdaptiveGlassEffectView.h"

#include <QPlainTextEdit>
#include <QScrollBar>

namespace {
constexpr double bubbleActionsNearBottom = 24;
}

// Typing.

void AIResponseBubbleController::startTypingAnimation(const QString& finalText, AIResponseBubbleState finalState,
                                                      const QString& finalStatus)
{
    QUuid token = QUuid::createUuid();
    typingToken = token;
    auto chunks = std::make_shared<const QStringList>(AIResponseBubbleTyping::splitTypingChunks(finalText));
    isStreamingResponseText = true;
    responseTextView->setEditable(false);
    setResponseText(QString());
    applyStatusBadge(AIResponseBubbleState::writing, localized("AIBubble_Status_Drafting"));
    updateSubmitState();
    updateResponseHeight(true);
    applyFlexibleHeightBudget();
    updateFollowUpSection();
    updateFollowUpToggle();
    normalizeInitialManualHeightBudget();
    updateWindowSize(false);
    if (typingToken != token) return;
    if (chunks->isEmpty()) {
        typeNextChunk(token, chunks, -1, finalText, finalState, finalStatus);
        return;
    }
    setResponseText(responseTextCache + chunks->at(0));
    if (configuration.posterMode) {
        updateResponseHeight(true);
        applyFlexibleHeightBudget();
        updateFollowUpSection();
        updateFollowUpToggle();
        scrollResponseToBottom(true);
        normalizeInitialManualHeightBudget();
        updateWindowSize(false);
    }
    QPointer<AIResponseBubbleController> self(this);
    Scheduler::shared().after(fromSeconds(AIResponseBubbleTyping::typingDelayAfterChunk(chunks->at(0))),
                              [self, token, chunks, finalText, finalState, finalStatus] {
                                  if (self) self->typeNextChunk(token, chunks, 0, finalText, finalState, finalStatus);
                              });
}

void AIResponseBubbleController::typeNextChunk(QUuid token, std::shared_ptr<const QStringList> chunks, int index,
                                               QString finalText, AIResponseBubbleState finalState, QString finalStatus)
{
    int next = index + 1;
    if (typingToken != token || m_hasClosed) return;
    if (next >= chunks->size()) {
        isStreamingResponseText = false;
        cancelPendingDirectResponseRefresh();
        setResponseText(finalText);
        applyStatusBadge(finalState, finalStatus);
        updateResponseHeight(true);
        applyFlexibleHeightBudget();
        updateFollowUpSection();
        updateSubmitState();
        updateFollowUpToggle();
        updateFollowUpSendButton();
        normalizeInitialManualHeightBudget();
        updateWindowSize(false);
        return;
    }
    setResponseText(responseTextCache + chunks->at(next));
    if (configuration.posterMode) {
        updateResponseHeight(true);
        applyFlexibleHeightBudget();
        updateFollowUpSection();
        updateFollowUpToggle();
        scrollResponseToBottom(true);
        normalizeInitialManualHeightBudget();
        updateWindowSize(false);
    }
    QPointer<AIResponseBubbleController> self(this);
    Scheduler::shared().after(fromSeconds(AIResponseBubbleTyping::typingDelayAfterChunk(chunks->at(next))),
                              [self, token, chunks, next, finalText, finalState, finalStatus] {
                                  if (self)
                                      self->typeNextChunk(token, chunks, next, finalText, finalState, finalStatus);
                              });
}

// Transcript and scrolling.

void AIResponseBubbleController::updateTranscriptResponse(const QString& text)
{
    if (configuration.posterMode || isHistoryTranscriptVisible || !configuration.allowFollowUp ||
        !isFollowUpComposerRevealed)
        return;
    auto& transcript = chatTranscriptCoordinator();
    if (!transcript.messages.empty() && transcript.messages.back().role == AIResponseBubbleChatRole::assistant) {
        transcript.upsertLastAssistantMessage(text);
        transcript.scheduleRender(true, false, isResponseInFlight(), responseTextCache.size());
    } else {
        transcript.upsertExchange(text, configuration.userPrompt, isResponseInFlight(), responseTextCache.size());
    }
}

bool AIResponseBubbleController::isResponseScrolledNearBottom(double threshold) const
{
    QWidget* document = responseScrollView->documentView();
    if (!document || document->height() <= 0) return true;
    double visibleBottom = responseScrollView->verticalScrollBar()->value() + responseScrollView->viewport()->height();
    return threshold >= document->height() - visibleBottom;
}

void AIResponseBubbleController::scrollResponseToBottom(bool force)
{
    if (configuration.posterMode) return;
    if (isTranscriptShowing()) {
        chatTranscriptCoordinator().scrollToBottom();
        return;
    }
    if (!force && !isResponsePinnedToBottom && !isResponseScrolledNearBottom(bubbleActionsNearBottom)) {
        notePendingNewestResponseContent();
        return;
    }
    responseScrollView->scrollToBottom();
    isResponsePinnedToBottom = true;
    hideJumpToLatestButton();
}

void AIResponseBubbleController::scrollTranscriptToTop()
{
    if (!isTranscriptShowing()) return;
    responseScrollView->scrollToTop();
}

void AIResponseBubbleController::notePendingNewestResponseContent()
{
    hasPendingNewestResponseContent = true;
    if (configuration.posterMode || isTranscriptShowing()) return;
    if (isResponsePinnedToBottom || isResponseScrolledNearBottom(bubbleActionsNearBottom))
        hideJumpToLatestButton();
    else
        showJumpToLatestButton();
}

void AIResponseBubbleController::responseScrollBoundsDidChange()
{
    if (configuration.posterMode) return;
    if (isTranscriptShowing()) {
        hideJumpToLatestButton();
        return;
    }
    isResponsePinnedToBottom = isResponseScrolledNearBottom(bubbleActionsNearBottom);
    if (isResponsePinnedToBottom)
        hideJumpToLatestButton();
    else if (hasPendingNewestResponseContent)
        showJumpToLatestButton();
}

void AIResponseBubbleController::showJumpToLatestButton()
{
    if (!responseJumpToLatestButton->isHidden() && responseJumpToLatestButton->alphaValue >= 1) return;
    responseJumpToLatestButton->show();
    responseJumpToLatestButton->raise();
    QPointer<AIResponseBubbleTextButton> button = responseJumpToLatestButton;
    UiAnimations::run(button, 0.16, [button](double t) {
        if (!button) return;
        button->alphaValue = std::max(button->alphaValue, t);
        button->update();
    });
}

void AIResponseBubbleController::hideJumpToLatestButton()
{
    hasPendingNewestResponseContent = false;
    if (!responseJumpToLatestButton) return;
    if (responseJumpToLatestButton->isHidden() && responseJumpToLatestButton->alphaValue <= 0) return;
    QPointer<AIResponseBubbleTextButton> button = responseJumpToLatestButton;
    double from = button->alphaValue;
    UiAnimations::run(button, 0.12, [button, from](double t) {
        if (!button) return;
        button->alphaValue = from * (1 - t);
        button->update();
        if (t >= 1) button->hide();
    });
}

void AIResponseBubbleController::handleJumpToLatestResponse()
{
    if (configuration.posterMode || isTranscriptShowing()) return;
    scrollResponseToBottom(true);
}

bool AIResponseBubbleController::isDirectResponseAtHeightCap() const
{
    if (isTranscriptShowing() || !isResponseInFlight()) return false;
    return responseHeightConstraint >= 419.5 && baseResponseContentHeight > 420.5;
}

bool AIResponseBubbleController::isTranscriptAtHeightCap() const
{
    if (configuration.posterMode || !isTranscriptShowing() || !isResponseInFlight() || !m_transcript) return false;
    return responseHeightConstraint >= 419.5 && m_transcript->contentHeight > 420.5;
}

// User actions.

void AIResponseBubbleController::togglePromptVisibility()
{
    configuration.promptVisible = !configuration.promptVisible;
    applyPromptVisibility(configuration.promptVisible);
    if (configuration.promptVisible) {
        systemPromptField->setStringValue(strippingHistoryContext(configuration.systemPrompt));
        updateSystemPromptHeight();
    }
    releaseManualHeight();
    updateResponseHeight(true);
    applyFlexibleHeightBudget();
    updateFollowUpHeight();
    updateWindowSize(false);
    if (configuration.promptVisible) systemPromptField->editor()->setFocus(Qt::OtherFocusReason);
    emitConfigChangedEvent();
}

void AIResponseBubbleController::toggleUserPromptVisibility()
{
    configuration.userPromptVisible = !configuration.userPromptVisible;
    applyUserPromptVisibility(configuration.userPromptVisible);
    if (configuration.userPromptVisible) {
        userPromptTextView->setString(configuration.userPrompt);
        updateUserPromptPlaceholder();
    }
    releaseManualHeight();
    updateUserPromptHeight();
    updateResponseHeight(true);
    applyFlexibleHeightBudget();
    updateFollowUpHeight();
    updateWindowSize(false);
    if (configuration.userPromptVisible) userPromptTextView->setFocus(Qt::OtherFocusReason);
    emitConfigChangedEvent();
}

void AIResponseBubbleController::togglePin()
{
    configuration.pinned = !configuration.pinned;
    applyPinnedState(configuration.pinned);
    AIResponseBubbleConfiguration::storePinnedPreference(configuration.pinned);
}

void AIResponseBubbleController::handleShowHistory()
{
    AIResponseBubbleViewStateSnapshot snapshot = captureViewState(true, true);
    if (onShowHistory) {
        onShowHistory(historyButton);
        return;
    }
    (void)snapshot;
    eventDispatcher().sendActionEvent(QStringLiteral("showHistory"));
}

void AIResponseBubbleController::handleSubmit()
{
    eventDispatcher().sendActionEvent(QStringLiteral("submit"));
}

void AIResponseBubbleController::handleRegenerate()
{
    captureViewState(true, false);
    isHistoryTranscriptVisible = false;
    shouldAttachRestoredHistoryToSystemPrompt = false;
    chatTranscriptCoordinator().reset();
    configuration.userPromptVisible = true;
    applyUserPromptVisibility(true);
    applyStatusBadge(AIResponseBubbleState::generating,
                     AIResponseBubbleDefaults::status(AIResponseBubbleState::generating));
    updateWindowSize(false);
    eventDispatcher().sendActionEvent(QStringLiteral("regenerate"));
}

void AIResponseBubbleController::revealFollowUpComposer()
{
    if (!configuration.allowFollowUp || configuration.posterMode || !responseTextHasVisibleContent) return;
    captureViewState(true, true);
    isHistoryTranscriptVisible = false;
    shouldAttachRestoredHistoryToSystemPrompt = false;
    chatTranscriptCoordinator().seedMessagesIfEmpty(configuration.userPrompt, responseTextCache);
    isFollowUpComposerRevealed = true;
    followUpTextView->setString(QString());
    applyResponseContentStyle();
    releaseManualHeight();
    updateResponseHeight(true);
    applyFlexibleHeightBudget();
    updateFollowUpSection();
    updateFollowUpToggle();
    updateSubmitState();
    updateWindowSize(false);
    scrollTranscriptToTop();
    QPointer<AIResponseBubbleController> self(this);
    MainQueue::async([self] {
        if (!self || self->configuration.posterMode || !self->isTranscriptShowing()) return;
        auto& transcript = self->chatTranscriptCoordinator();
        transcript.frameCommitScheduler().cancel();
        transcript.pendingRenderContext.reset();
        transcript.render(self->isResponseInFlight(), self->responseTextCache.size());
        self->updateResponseHeight(true);
        self->applyFlexibleHeightBudget();
        self->updateWindowSize(false);
        self->scrollTranscriptToTop();
    });
    followUpTextView->setFocus(Qt::OtherFocusReason);
    updateFollowUpPlaceholder();
}

QString AIResponseBubbleController::historyContextSystemPrompt()
{
    return AIResponseBubbleConfiguration::systemPromptWithHistoryContext(
        aiResponseBubbleTranscriptText(chatTranscriptCoordinator().messages), systemPromptField->stringValue());
}

void AIResponseBubbleController::handleFollowUpSubmit()
{
    std::optional<QString> text = trimmedNonEmpty(followUpTextView->string());
    if (!text || !followUpSendButton->isEnabled()) return;
    captureViewState(true, true);
    isHistoryTranscriptVisible = false;
    auto& transcript = chatTranscriptCoordinator();
    if (configuration.posterMode || !configuration.allowFollowUp || !isFollowUpComposerRevealed) {
        transcript.seedMessagesIfEmpty(configuration.userPrompt, responseTextCache);
        isFollowUpComposerRevealed = true;
        applyResponseContentStyle();
    }
    std::optional<QString> historyPrompt;
    if (shouldAttachRestoredHistoryToSystemPrompt) historyPrompt = historyContextSystemPrompt();
    transcript.appendUserMessage(*text, false, false, 0);
    transcript.upsertLastAssistantMessage(QString());
    if (isTranscriptShowing()) {
        transcript.pendingRenderContext =
            AIResponseBubbleChatTranscriptCoordinator::RenderContext{isResponseInFlight(), responseTextCache.size()};
        transcript.flushPendingRender();
    }
    updateResponseHeight(true);
    applyFlexibleHeightBudget();
    followUpTextView->setString(QString());
    updateFollowUpPlaceholder();
    updateFollowUpHeight();
    configuration.state = AIResponseBubbleState::generating;
    configuration.status = AIResponseBubbleDefaults::status(AIResponseBubbleState::generating);
    configuration.allowSubmit = false;
    applyStatusBadge(configuration.state, configuration.status);
    updateSubmitState();
    updateFollowUpToggle();
    updateFollowUpSendButton();
    updateWindowSize(false);
    eventDispatcher().sendFollowUpEvent(*text, historyPrompt);
    followUpTextView->setFocus(Qt::OtherFocusReason);
    updateFollowUpPlaceholder();
}

void AIResponseBubbleController::handlePosterClose()
{
    configuration.posterMode = false;
    applyConfiguration(false);
}

void AIResponseBubbleController::restoreHistorySession(const std::vector<AIResponseBubbleChatRecord>& records,
                                                       const std::optional<QString>& title)
{
    std::vector<AIResponseBubbleChatMessage> messages;
    for (const auto& r : records) messages.push_back({QUuid::createUuid(), r.role, r.text});
    if (messages.empty()) {
        postNotice(localized("AIBubble_History_Empty"));
        return;
    }
    typingToken = QUuid::createUuid();
    isStreamingResponseText = false;
    isHistoryTranscriptVisible = false;
    shouldAttachRestoredHistoryToSystemPrompt = true;
    isFollowUpComposerRevealed = configuration.allowFollowUp;
    followUpTextView->setString(QString());
    if (auto t = trimmedNonEmpty(title.value_or(QString()))) {
        configuration.title = *t;
        titleLabel->setText(*t);
    }
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (it->role != AIResponseBubbleChatRole::user) continue;
        configuration.userPrompt = it->text;
        userPromptTextView->setString(it->text);
        break;
    }
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (it->role != AIResponseBubbleChatRole::assistant) continue;
        configuration.text = it->text;
        responseTextCache = it->text;
        responseTextHasVisibleContent = true;
        break;
    }
    configuration.state = AIResponseBubbleState::ready;
    configuration.status = localized("AIBubble_Status_Ready");
    configuration.allowSubmit = false;
    chatTranscriptCoordinator().setMessages(messages, isResponseInFlight(), responseTextCache.size());
    applyStatusBadge(configuration.state, configuration.status);
    applyResponseContentStyle();
    releaseManualHeight();
    updateResponseHeight(true);
    applyFlexibleHeightBudget();
    updateFollowUpSection();
    updateFollowUpToggle();
    updateFollowUpSendButton();
    updateSubmitState();
    updateWindowSize(false);
    scrollResponseToBottom(true);
    if (isFollowUpComposerRevealed) followUpTextView->setFocus(Qt::OtherFocusReason);
}

void AIResponseBubbleController::postNotice(const QString& message)
{
    MainQueue::async([message] {
        ToastPresenter::shared().showToast(ToastKind::info, std::nullopt, message, 2.0, NotificationPosition::topRight);
    });
}

void AIResponseBubbleController::handlePosterShare(QWidget* sender)
{
    if (configuration.posterMode) {
        QWidget* anchor =
            sender ? sender : (!headerPosterShareButton->isHidden() ? headerPosterShareButton : posterShareButton);
        sharePosterImage(anchor);
        return;
    }
    captureViewState(true, true);
    posterTimestamp = posterTimestampText(Scheduler::shared().now());
    presentPosterPreview();
    eventDispatcher().sendActionEvent(QStringLiteral("previewPoster"));
}
