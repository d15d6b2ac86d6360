// Configuration application, poster mode, editing refreshers, appearance and the response area.
#include "ai/bubble/AIResponseBubbleBackgroundView.h"
#include "ai/bubble/AIResponseBubbleChatTranscriptCoordinator.h"
#include "ai/bubble/AIResponseBubbleController.h"
#include "ai/bubble/AIResponseBubbleDisplayText.h"
#include "ai/bubble/AIResponseBubbleDisplayTextView.h"
#include "ai/bubble/AIResponseBubbleIconButton.h"
#include "ai/bubble/AIResponseBubbleInsetTextView.h"
#include "ai/bubble/AIResponseBubblePaddedTextField.h"
#include "ai/bubble/AIResponseBubblePalette.h"
#include "ai/bubble/AIResponseBubblePanel.h"
#include "ai/bubble/AIResponseBubbleSizing.h"
#include "ai/bubble/AIResponseBubbleStatusBadgeView.h"
#include "ai/bubble/AIResponseBubbleTextButton.h"
#include "ai/bubble/AIResponseBubbleTextScrollView.h"
#include "foundation/Localization.h"
#include "foundation/Scheduler.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/CustomSegmentedControl.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <cmath>

namespace {
void bubbleConfigSetText(QLabel* label, const QString& text)
{
    if (label && label->text() != text) label->setText(text);
}
void bubbleConfigSetColor(QWidget* w, QPalette::ColorRole role, const QColor& color)
{
    if (!w) return;
    QPalette pal = w->palette();
    pal.setColor(role, color);
    w->setPalette(pal);
}
}  // namespace

bool AIResponseBubbleController::isTranscriptShowing() const
{
    return !configuration.posterMode &&
           (isHistoryTranscriptVisible || (configuration.allowFollowUp && isFollowUpComposerRevealed));
}

bool AIResponseBubbleController::isResponseInFlight() const
{
    return isStreamingResponseText || isStreamingState(configuration.state);
}

bool AIResponseBubbleController::shouldDeferResponseMeasurement() const
{
    return !configuration.posterMode && isResponseInFlight();
}

bool AIResponseBubbleController::usesDirectResponseDisplay() const
{
    return !configuration.posterMode && !isTranscriptShowing() && isResponseInFlight();
}

bool AIResponseBubbleController::isAwaitingResponse() const
{
    return configuration.state == AIResponseBubbleState::thinking || isStreamingState(configuration.state);
}

bool AIResponseBubbleController::canSubmitResponse() const
{
    if (configuration.posterMode || isStreamingResponseText || isHistoryTranscriptVisible) return false;
    if (configuration.state == AIResponseBubbleState::applied) return true;
    return configuration.state != AIResponseBubbleState::failed && configuration.allowSubmit;
}

void AIResponseBubbleController::applyConfiguration(bool animate)
{
    syncPosterModeState();
    titleLabel->setText(configuration.title);
    systemPromptField->setPlaceholderString(configuration.systemPromptPlaceholder);
    QString stripped = strippingHistoryContext(configuration.systemPrompt);
    if (stripped != configuration.systemPrompt) configuration.systemPrompt = stripped;
    systemPromptField->setStringValue(configuration.systemPrompt);
    bubbleConfigSetText(userPromptPlaceholderLabel, configuration.userPromptPlaceholder);
    userPromptTextView->setString(configuration.userPrompt);
    revealFollowUpComposerIfPlaceholder();
    submitButton->titleLabel = configuration.submitLabel;
    submitButton->refreshTitle();
    modeSwitch->setTitle(configuration.replaceLabel, 0);
    modeSwitch->setTitle(configuration.appendLabel, 1);
    bubbleConfigSetText(posterDateValueLabel, posterTimestamp);
    bubbleConfigSetText(posterBrandSuffixLabel, localized("AIBubble_Poster_MadeWith_Suffix"));
    if (!animate || shouldShowFollowUpPlaceholder()) {
        typingToken = QUuid::createUuid();
        isStreamingResponseText = false;
        setResponseText(configuration.text);
        applyStatusBadge(configuration.state, configuration.status);
    } else {
        isStreamingResponseText = true;
        responseTextView->setEditable(false);
        startTypingAnimation(configuration.text, configuration.state, configuration.status);
    }
    applyPromptVisibility(configuration.promptVisible && !configuration.posterMode);
    applyUserPromptVisibility(configuration.posterMode &&
                              (configuration.userPromptVisible || !isBlank(configuration.userPrompt)));
    updateSystemPromptHeight();
    applyPinnedState(configuration.pinned);
    syncModeSwitchSelection();
    applyPosterMode(configuration.posterMode);
    activeEffectiveWidth = configuration.posterMode ? posterEffectiveWidth() : configuration.width;
    updateUserPromptPlaceholder();
    updateUserPromptHeight();
    if (!shouldDeferResponseMeasurement()) {
        updateResponseHeight(true);
        applyFlexibleHeightBudget();
    }
    updateFollowUpSection();
    updatePosterShareButton();
    updateSubmitState();
    updateFollowUpToggle();
    updateFollowUpSendButton();
    if (!shouldDeferResponseMeasurement()) {
        normalizeInitialManualHeightBudget();
        updateWindowSize(false);
    }
    layoutContent();
}

void AIResponseBubbleController::applyStatusBadge(AIResponseBubbleState state, const QString& status)
{
    statusBadgeView->currentState = state;
    statusBadgeView->currentIsPosterMode = configuration.posterMode;
    statusBadgeView->setVisible(!configuration.posterMode);
    statusBadgeView->setAlphaValue(1);
    statusBadgeView->label->setText(status);
    statusBadgeView->applyStateColors(state);
    statusBadgeView->updateGeometry();
    layoutContent();
}

void AIResponseBubbleController::applyPromptVisibility(bool visible)
{
    bool shown = visible && !configuration.posterMode;
    systemPromptSection->setVisible(shown);
    systemPromptContainer->setVisible(shown);
    systemPromptField->setVisible(shown);
    QString stripped = strippingHistoryContext(configuration.systemPrompt);
    if (stripped != configuration.systemPrompt) configuration.systemPrompt = stripped;
    if (shown) systemPromptField->setStringValue(configuration.systemPrompt);
    updateSystemPromptHeight();
    if (!configuration.posterMode) {
        systemPromptField->setEditable(true);
        systemPromptField->setTextFont(aiBubbleFont(12.5, QFont::DemiBold));
        systemPromptField->setTextColor(AIResponseBubblePalette::primaryText(resolveBubbleAppearance(false)));
        styleInputSurface(systemPromptField, false, 12);
    }
    promptToggleButton->showsAccentState = visible;
    promptToggleButton->iconTintColor.reset();
    promptToggleButton->updateAppearance();
}

void AIResponseBubbleController::applyUserPromptVisibility(bool visible)
{
    bool shown = visible && configuration.posterMode;
    userPromptContainer->setVisible(shown);
    userPromptSection->setVisible(shown);
    if (!shown) {
        userPromptHeightConstraint = 0;
    } else {
        userPromptTextView->setString(configuration.userPrompt);
        double measured = measureTextBox(userPromptTextView, nullptr,
                                         AIResponseBubbleSizing::contentColumnWidth(activeEffectiveWidth), 20);
        userPromptHeightConstraint = std::max(measured, 20.0);
    }
    Appearance appearance = resolveBubbleAppearance(configuration.posterMode);
    if (configuration.posterMode) {
        stylePosterCard(userPromptContainer, 18);
        userPromptTextView->setEditable(false);
        userPromptTextView->contentHorizontalInset = 16;
        userPromptTextView->contentTopInset = 30;
        userPromptTextView->contentBottomInset = 14;
        userPromptTextView->refreshTextContainerLayout();
        userPromptTextView->setFont(aiBubbleFont(14, QFont::Medium));
        userPromptTextView->setTextColor(AIResponseBubblePalette::promptText(appearance));
        userPromptBadgeView->setVisible(shown);
        regenerateButton->hide();
    } else {
        styleResponseSurface(userPromptContainer, 14);
        userPromptTextView->setEditable(true);
        userPromptTextView->contentHorizontalInset = 13;
        userPromptTextView->contentTopInset = 10;
        userPromptTextView->contentBottomInset = 14;
        userPromptTextView->verticallyCentersContentWhenPossible = false;
        userPromptTextView->refreshTextContainerLayout();
        userPromptTextView->setFont(aiBubbleFont(13, QFont::Medium));
        userPromptTextView->setTextColor(AIResponseBubblePalette::primaryText(appearance));
        userPromptBadgeView->hide();
        regenerateButton->show();
    }
    userPromptToggleButton->showsAccentState = shown;
    userPromptToggleButton->iconTintColor.reset();
    userPromptToggleButton->updateAppearance();
}

void AIResponseBubbleController::applyPinnedState(bool pinned)
{
    pinButton->symbolName = pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin");
    pinButton->pointSize = 13;
    pinButton->showsAccentState = pinned;
    pinButton->iconTintColor.reset();
    pinButton->updateAppearance();
}

void AIResponseBubbleController::syncModeSwitchSelection()
{
    int index = configuration.mode == AIResponseBubbleMode::append ? 1 : 0;
    if (modeSwitch->selectedSegment() == index) return;
    modeSwitch->setSelectedSegment(index);  // not a user's choice: no event
}

void AIResponseBubbleController::syncPosterModeState()
{
    if (configuration.posterMode == isPosterModeApplied) return;
    if (configuration.posterMode) {
        std::optional<double> top;
        if (m_panel) top = windowFrame().y() + windowFrame().height();
        posterRestoreTopEdge = top;
        posterReferenceTopEdge = top;
        clearsPosterReferenceTopEdgeAfterResize = false;
        posterRestorePromptVisibility = configuration.promptVisible;
        posterRestoreUserPromptVisibility = configuration.userPromptVisible;
        if (!isBlank(strippingHistoryContext(configuration.systemPrompt))) configuration.promptVisible = true;
        if (!isBlank(configuration.userPrompt)) configuration.userPromptVisible = true;
        posterTimestamp = posterTimestampText(Scheduler::shared().now());
    } else {
        if (posterRestorePromptVisibility) configuration.promptVisible = *posterRestorePromptVisibility;
        if (posterRestoreUserPromptVisibility) configuration.userPromptVisible = *posterRestoreUserPromptVisibility;
        posterRestorePromptVisibility.reset();
        posterRestoreUserPromptVisibility.reset();
        if (posterRestoreTopEdge) posterReferenceTopEdge = posterRestoreTopEdge;
        clearsPosterReferenceTopEdgeAfterResize = posterReferenceTopEdge.has_value();
    }
    isPosterModeApplied = configuration.posterMode;
}

void AIResponseBubbleController::applyPosterMode(bool poster)
{
    backgroundView->applyAppearance(poster);
    actionsStack->setVisible(!poster);
    toolbarSeparator->setVisible(!poster);
    modeSwitch->setVisible(!poster);
    submitButton->setVisible(!poster);
    posterShareButton->setVisible(!poster);
    if (poster) followUpToggleButton->hide();
    posterActionsStack->setVisible(poster);
    posterFooterSection->setVisible(poster);
    toolbarSection->setVisible(!poster);
    toolbarStackTopConstraint = poster ? 22 : 12;
    toolbarSectionHeightConstraint = poster ? 61 : 51;
    titleLabel->setFont(poster ? aiBubbleFont(14, QFont::DemiBold) : aiBubbleFont(13, QFont::Bold));
    if (poster) posterGeneratedLabel->show();
    headerSpacing = poster ? 14 : 10;
    responseTopConstraint = poster ? 14 : 10;
    if (poster) {
        posterFooterTopToContentConstraint = 10;
        posterFooterTopToResponseConstraint = 18;
    } else {
        toolbarTopGap = 10;
    }
    applyResponseContentStyle();
    updatePosterShareButton();
    updateSectionSpacingConstraints();
}

bool AIResponseBubbleController::shouldShowFollowUpPlaceholder() const
{
    if (!configuration.allowFollowUp || configuration.posterMode || isHistoryTranscriptVisible) return false;
    if (m_transcript && !m_transcript->messages.empty()) return false;
    if (!isBlank(configuration.userPrompt)) return false;
    return (isFollowUpComposerRevealed && !responseTextHasVisibleContent && isBlank(responseTextCache)) ||
           configuration.isFollowUpPlaceholderState();
}

void AIResponseBubbleController::revealFollowUpComposerIfPlaceholder()
{
    if (!shouldShowFollowUpPlaceholder()) return;
    if (isComposerPlaceholderText(configuration.text)) {
        configuration.text.clear();
        if (configuration.state == AIResponseBubbleState::thinking || isStreamingState(configuration.state)) {
            configuration.state = AIResponseBubbleState::ready;
            configuration.status = localized("AIBubble_Status_Ready");
        }
    }
    configuration.promptVisible = false;
    responseTextCache = configuration.text;
    responseTextHasVisibleContent = false;
    isFollowUpComposerRevealed = true;
}

void AIResponseBubbleController::updateUserPromptPlaceholder()
{
    bool hidden = !userPromptTextView->string().isEmpty() || userPromptTextView->hasMarkedText() ||
                  userPromptSection->isHidden() || userPromptContainer->isHidden() || configuration.posterMode;
    userPromptPlaceholderLabel->setVisible(!hidden);
    updateUserPromptDocumentView();
}

void AIResponseBubbleController::updateUserPromptDocumentView()
{
    bool editor = configuration.posterMode || userPromptSection->isHidden() || userPromptContainer->isHidden() ||
                  userPromptTextView->hasFocus() || userPromptTextView->string().isEmpty();
    if (editor) {
        userPromptScrollView->setDocumentView(userPromptTextView);
        return;
    }
    refreshUserPromptDisplayLayout();
    userPromptScrollView->setDocumentView(userPromptDisplayView);
}

void AIResponseBubbleController::beginUserPromptEditing()
{
    if (configuration.posterMode || userPromptSection->isHidden() || userPromptContainer->isHidden()) return;
    userPromptScrollView->setDocumentView(userPromptTextView);
    userPromptTextView->setFocus(Qt::MouseFocusReason);
    updateUserPromptPlaceholder();
    updateUserPromptDocumentView();
}

void AIResponseBubbleController::updateFollowUpSection()
{
    bool shows = configuration.allowFollowUp && !configuration.posterMode && isFollowUpComposerRevealed;
    followUpSection->setVisible(shows);
    followUpContainer->setVisible(shows);
    if (shows) {
        styleComposerSurface(followUpContainer, 14);
        updateFollowUpPlaceholder();
        updateFollowUpHeight();
    } else {
        followUpHeightConstraint = 0;
        followUpScrollView->setHasVerticalScroller(false);
    }
    updateFollowUpSendButton();
    updateFollowUpToggle();
    updateSectionSpacingConstraints();
}

void AIResponseBubbleController::updateFollowUpToggle()
{
    bool finalState = configuration.state == AIResponseBubbleState::ready ||
                      configuration.state == AIResponseBubbleState::applied ||
                      configuration.state == AIResponseBubbleState::failed;
    bool offered = configuration.allowFollowUp && !configuration.posterMode && !isHistoryTranscriptVisible &&
                   !isFollowUpComposerRevealed && responseTextHasVisibleContent && !isStreamingResponseText &&
                   finalState;
    followUpToggleButton->setVisible(offered);
    followUpToggleButton->setEnabled(offered);
    followUpToggleButton->showsAccentState = offered;
    followUpToggleButton->updateAppearance();
    modeSwitchToFollowUpActive = offered;
    layoutContent();
}

void AIResponseBubbleController::updateSubmitState()
{
    bool hasResponse = responseTextHasVisibleContent && !isHistoryTranscriptVisible;
    bool canSubmit = canSubmitResponse();
    bool enabled = hasResponse && canSubmit;
    submitButton->setEnabled(enabled);
    styleAccentTextButton(submitButton, configuration.submitLabel, enabled);
    submitButton->alphaValue = enabled ? 1.0 : 0.48;
    submitButton->update();
    bool transcript = !configuration.posterMode &&
                      (isHistoryTranscriptVisible || (configuration.allowFollowUp && isFollowUpComposerRevealed));
    responseTextView->setEditable(canSubmit && !transcript);
    posterShareButton->setEnabled(hasResponse);
    posterShareButton->updateAppearance();
}

void AIResponseBubbleController::updateFollowUpPlaceholder()
{
    bool hidden =
        !followUpTextView->string().isEmpty() || followUpTextView->hasMarkedText() || followUpSection->isHidden();
    followUpPlaceholderLabel->setVisible(!hidden);
}

void AIResponseBubbleController::updateFollowUpSendButton()
{
    bool finalState = configuration.state == AIResponseBubbleState::ready ||
                      configuration.state == AIResponseBubbleState::applied ||
                      configuration.state == AIResponseBubbleState::failed;
    bool enabled = configuration.allowFollowUp && !followUpSection->isHidden() && !configuration.posterMode &&
                   !isStreamingResponseText && trimmedNonEmpty(followUpTextView->string()).has_value() && finalState;
    followUpSendButton->setEnabled(enabled);
    followUpSendButton->showsAccentState = enabled;
    followUpSendButton->updateAppearance();
}

void AIResponseBubbleController::handleModeSwitchChange(int index)
{
    configuration.mode = index == 0 ? AIResponseBubbleMode::replace : AIResponseBubbleMode::append;
    emitConfigChangedEvent();
}

void AIResponseBubbleController::refreshAppearance()
{
    if (m_hasClosed) return;
    applyTextColors();
    dropResponseDisplay();
    responseDisplayView->copyableText = responseTextCache.trimmed();
    responseDisplayView->revalidateSelection();
    if (isTranscriptShowing()) chatTranscriptCoordinator().invalidateAllRows();
    refreshGlass();
    applyResponseContentStyle();
    if (isTranscriptShowing()) {
        auto& transcript = chatTranscriptCoordinator();
        transcript.pendingScrollToBottom = transcript.pendingScrollToBottom || isResponsePinnedToBottom;
        transcript.pendingRenderContext =
            AIResponseBubbleChatTranscriptCoordinator::RenderContext{isResponseInFlight(), responseTextCache.size()};
        transcript.flushPendingRender();
    }
    refreshUserPromptDisplayLayout();
    for (QWidget* w : std::initializer_list<QWidget*>{responseTextView, responseDisplayView, responseTranscriptListView,
                                                      responseScrollView, userPromptDisplayView})
        w->update();
}

void AIResponseBubbleController::refreshGlass()
{
    if (m_hasClosed) return;
    backgroundView->applyAppearance(configuration.posterMode);
    if (!configuration.posterMode) {
        for (AIResponseBubbleIconButton* b :
             {userPromptToggleButton, promptToggleButton, historyButton, pinButton, regenerateButton,
              followUpToggleButton, followUpSendButton, posterShareButton, headerPosterShareButton, posterCloseButton})
            b->updateAppearance();
        submitButton->refreshTitle();
        responseJumpToLatestButton->refreshTitle();
        if (!systemPromptContainer->isHidden()) styleInputSurface(systemPromptField, false, 12);
        if (!followUpContainer->isHidden()) styleComposerSurface(followUpContainer, 14);
        if (!responseContainer->isHidden()) {
            if (isTranscriptShowing())
                clearResponseSurface(responseContainer);
            else
                styleResponseSurface(responseContainer, 16);
        }
        styleActionsCapsule(actionsStack);
        bubbleConfigSetColor(toolbarSeparator, QPalette::Window,
                             AIResponseBubblePalette::separator(resolveBubbleAppearance(false)));
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{backgroundView, systemPromptContainer, followUpContainer, responseContainer})
        w->update();
}

void AIResponseBubbleController::applyTextColors()
{
    Appearance a = resolveBubbleAppearance(configuration.posterMode);
    QColor primary = AIResponseBubblePalette::primaryText(a);
    QColor secondary = AIResponseBubblePalette::secondaryText(a);
    bubbleConfigSetColor(titleLabel, QPalette::WindowText, primary);
    systemPromptField->setTextColor(primary);
    userPromptTextView->setTextColor(configuration.posterMode ? AIResponseBubblePalette::promptText(a) : primary);
    bubbleConfigSetColor(userPromptPlaceholderLabel, QPalette::WindowText, secondary);
    responseTextView->setTextColor(primary);
    followUpTextView->setTextColor(primary);
    bubbleConfigSetColor(followUpPlaceholderLabel, QPalette::WindowText, secondary);
    bubbleConfigSetColor(posterGeneratedLabel, QPalette::WindowText, secondary);
    bubbleConfigSetColor(posterDateValueLabel, QPalette::WindowText, primary);
    bubbleConfigSetColor(posterMadeWithLabel, QPalette::WindowText, secondary);
    bubbleConfigSetColor(posterBrandSuffixLabel, QPalette::WindowText, secondary);
    bubbleConfigSetColor(posterBrandLabel, QPalette::WindowText,
                         AIResponseBubblePalette::at(AIResponseBubblePalette::accent(), 0.84));
    bubbleConfigSetColor(responseBadgeView, QPalette::WindowText, AIResponseBubblePalette::accent());
    bubbleConfigSetColor(userPromptBadgeView, QPalette::WindowText, AIResponseBubblePalette::accent());
    responseDisplayView->textColor = primary;
    userPromptDisplayView->textColor = primary;
    avatarView->update();
}

void AIResponseBubbleController::applyResponseContentStyle()
{
    updateResponseDocumentView();
    if (configuration.posterMode) {
        stylePosterCard(responseContainer, 18);
        responseBadgeView->setVisible(!responseTextCache.trimmed().isEmpty());
        responseTextView->contentTopInset = 32;
        responseTextView->contentBottomInset = 14;
        responseTextView->contentHorizontalInset = 16;
        responseTextView->setFont(aiBubbleFont(15, QFont::Normal));
        responseScrollView->setContentInsets(0, 0, 0, 0);
    } else if (isTranscriptShowing()) {
        clearResponseSurface(responseContainer);
        // The transcript's rows already start 5 below the list's top.
        responseScrollView->setContentInsets(0, 0, 0, 0);
        responseBadgeView->hide();
        responseTextView->contentTopInset = 13;
        responseTextView->contentBottomInset = 11;
        responseTextView->contentHorizontalInset = 14;
        responseTextView->setFont(aiBubbleFont(14, QFont::Medium));
    } else {
        styleResponseSurface(responseContainer, 16);
        responseScrollView->setContentInsets(0, 0, 0, 0);
        responseBadgeView->hide();
        responseTextView->contentTopInset = 13;
        responseTextView->contentBottomInset = 11;
        responseTextView->contentHorizontalInset = 14;
        responseTextView->setFont(aiBubbleFont(14, QFont::Medium));
    }
    responseTextView->refreshTextContainerLayout();
    if (!(isTranscriptShowing() && isResponseInFlight())) setResponseText(responseTextCache);
}

double AIResponseBubbleController::responseWidth() const
{
    double w = std::max(
        {responseScrollView->contentWidth(), double(responseDisplayView->width()), double(responseTextView->width())});
    if (w <= 0) w = std::max(AIResponseBubbleSizing::contentColumnWidth(activeEffectiveWidth), 100.0);
    return w;
}

void AIResponseBubbleController::updateResponseDocumentView()
{
    if (isTranscriptShowing()) {
        hideJumpToLatestButton();
        responseScrollView->setDocumentView(responseTranscriptListView);
    } else if (usesDirectResponseDisplay()) {
        updateResponseDisplayFrame(std::nullopt, true);
        responseScrollView->setDocumentView(responseDisplayView);
    } else {
        hideJumpToLatestButton();
        responseScrollView->setDocumentView(responseTextView);
        responseTextView->setString(responseTextCache);
    }
}

void AIResponseBubbleController::updateResponseDisplayFrame(std::optional<double> height, bool useLayout)
{
    double w = responseWidth();
    double h = useLayout
                   ? (responseDisplayLayout ? std::max(std::ceil(responseDisplayLayout->contentHeight), 1.0) : 1.0)
                   : std::max(std::ceil(height.value_or(1)), 1.0);
    responseDisplayView->resize(int(std::ceil(w)), int(h));
}

AIResponseBubbleDisplayTextStyle AIResponseBubbleController::responseDisplayTextStyle() const
{
    AIResponseBubbleDisplayTextStyle style;
    QFont font = responseTextView->font();
    style.fontName = font.family();
    style.fontSize = font.pixelSize() > 0 ? font.pixelSize() : 14;
    style.textColor = AIResponseBubblePalette::primaryText(resolveBubbleAppearance(configuration.posterMode));
    style.lineSpacing = configuration.posterMode ? 6 : 5;
    style.contentInsets = {responseTextView->contentTopInset, responseTextView->contentHorizontalInset,
                           responseTextView->contentBottomInset, responseTextView->contentHorizontalInset};
    return style;
}

bool AIResponseBubbleController::canReuseResponseDisplayLayout() const
{
    return responseDisplayLayout && responseDisplayLayout->text == responseTextCache &&
           responseDisplayLayout->styleSignature == responseDisplayTextStyle().signature() &&
           std::abs(responseDisplayLayout->viewWidth - responseWidth()) < 0.5;
}

void AIResponseBubbleController::applyResponseDisplayLayout(const AIResponseBubbleDisplayTextLayout& layout)
{
    responseDisplayLayout = layout;
    updateResponseDisplayFrame(std::nullopt, true);
    responseDisplayView->textLayout = layout;
    responseDisplayView->clampSelectionToText();
    responseDisplayView->copyableText = layout.text;
    responseDisplayView->revalidateSelection();
}

void AIResponseBubbleController::refreshDirectResponseDisplay(bool updatesDisplayView)
{
    if (!usesDirectResponseDisplay()) return;
    if (responseTextCache.isEmpty()) {
        responseDisplayLayout.reset();
        responseDisplayView->textLayout.reset();
        responseDisplayView->copyableText = QString();
        responseDisplayView->revalidateSelection();
        responseDisplayView->resize(responseDisplayView->width(), 1);
        return;
    }
    if (canReuseResponseDisplayLayout()) {
        updateResponseDisplayFrame(std::nullopt, true);
        if (updatesDisplayView) applyResponseDisplayLayout(*responseDisplayLayout);
        return;
    }
    AIResponseBubbleDisplayTextLayout layout =
        buildDisplayTextLayout(responseTextCache, responseDisplayTextStyle(), std::max(responseWidth(), 1.0));
    if (updatesDisplayView) {
        applyResponseDisplayLayout(layout);
    } else {
        responseDisplayLayout = layout;
        updateResponseDisplayFrame(std::nullopt, true);
    }
}

void AIResponseBubbleController::refreshUserPromptDisplayLayout()
{
    QString text = userPromptTextView->string();
    if (text.isEmpty()) {
        userPromptDisplayView->textLayout.reset();
        userPromptDisplayView->copyableText.reset();
        userPromptDisplayView->update();
        return;
    }
    double column = AIResponseBubbleSizing::contentColumnWidth(activeEffectiveWidth);
    double content = userPromptScrollView->contentWidth();
    double bounds = userPromptTextView->width();
    double width = content >= 100  ? std::max({content, bounds, column})
                   : bounds >= 100 ? std::max(bounds, column)
                                   : std::max({column, 100.0});
    double h = userPromptHeightConstraint > 0 ? userPromptHeightConstraint : userPromptTextView->height();
    h = h >= 1 ? std::max(h, double(userPromptTextView->height())) : 1;
    AIResponseBubbleDisplayTextStyle style;
    style.fontName = userPromptTextView->font().family();
    style.fontSize = userPromptTextView->font().pixelSize() > 0 ? userPromptTextView->font().pixelSize() : 13;
    style.textColor = AIResponseBubblePalette::primaryText(resolveBubbleAppearance(configuration.posterMode));
    style.lineSpacing = 4;
    style.contentInsets = {0, userPromptTextView->contentHorizontalInset, 0,
                           userPromptTextView->contentHorizontalInset};
    double t = buildDisplayTextLayout(text, style, width).textHeight;
    style.contentInsets.top = std::max(4.0, std::floor(std::max(h - t, 0.0) * 0.5));
    userPromptDisplayView->textLayout = buildDisplayTextLayout(text, style, width);
    userPromptDisplayView->textColor = style.textColor;
    userPromptDisplayView->copyableText = text;
    userPromptDisplayView->revalidateSelection();
    userPromptDisplayView->resize(int(std::ceil(width)), std::max(int(std::ceil(h)), 1));
}

void AIResponseBubbleController::updateSectionSpacingConstraints()
{
    // The gaps follow from which sections show; layoutContent reads the visibilities directly.
    layoutContent();
}

void AIResponseBubbleController::updatePosterShareButton()
{
    if (configuration.posterMode) {
        posterShareButton->symbolName = QStringLiteral("square.and.arrow.up");
        posterShareButton->setToolTip(localized("AIBubble_Tooltip_SharePoster"));
    } else {
        posterShareButton->symbolName = QStringLiteral("photo");
        posterShareButton->setToolTip(localized("AIBubble_Tooltip_PreviewPoster"));
    }
    posterShareButton->pointSize = 13;
    posterShareButton->showsAccentState = false;
    posterShareButton->iconTintColor.reset();
    posterShareButton->updateAppearance();
}

void AIResponseBubbleController::setResponseText(const QString& incoming)
{
    QString text = incoming;
    if (shouldShowFollowUpPlaceholder() && isComposerPlaceholderText(text)) {
        configuration.text.clear();
        text.clear();
    }
    bool oldVisible = responseTextHasVisibleContent;
    qsizetype oldLength = responseTextCache.size();
    responseTextCache = text;
    bool drafting = isResponseInFlight();
    if (text.isEmpty())
        responseTextHasVisibleContent = false;
    else if (oldVisible && drafting && text.size() >= oldLength)
        responseTextHasVisibleContent = true;
    else
        responseTextHasVisibleContent = trimmedNonEmpty(text).has_value();
    bool badge = configuration.posterMode && !text.trimmed().isEmpty();
    if (isTranscriptShowing()) {
        if (!drafting) responseTextView->setString(text);
        hideJumpToLatestButton();
        responseBadgeView->hide();
        if (text.isEmpty() && shouldShowFollowUpPlaceholder() && chatTranscriptCoordinator().messages.empty()) return;
        updateTranscriptResponse(text);
        return;
    }
    if (usesDirectResponseDisplay()) {
        responseBadgeView->setVisible(badge);
        if (responseTextHasVisibleContent) {
            requestDirectResponseRefresh(true, false);
        } else {
            dropResponseDisplay();
            updateResponseDisplayFrame(std::nullopt, true);
            hideJumpToLatestButton();
        }
        return;
    }
    responseTextView->setFormattedString(text,
                                         richTextFormats(parseRichTextEntities(text), responseDisplayTextStyle()));
    responseBadgeView->setVisible(badge);
    if (!configuration.posterMode) scrollResponseToBottom(true);
}
