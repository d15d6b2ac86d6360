// Measuring the sections, the window's height budget and size, placement and the layout of the
// sections in the window.
#include "ai/bubble/AIResponseBubbleBackgroundView.h"
#include "ai/bubble/AIResponseBubbleChatTranscriptCoordinator.h"
#include "ai/bubble/AIResponseBubbleController.h"
#include "ai/bubble/AIResponseBubbleDisplayTextView.h"
#include "ai/bubble/AIResponseBubbleIconButton.h"
#include "ai/bubble/AIResponseBubbleInsetTextView.h"
#include "ai/bubble/AIResponseBubblePaddedTextField.h"
#include "ai/bubble/AIResponseBubblePanel.h"
#include "ai/bubble/AIResponseBubblePlacement.h"
#include "ai/bubble/AIResponseBubblePosterWidth.h"
#include "ai/bubble/AIResponseBubbleSizing.h"
#include "ai/bubble/AIResponseBubbleStatusBadgeView.h"
#include "ai/bubble/AIResponseBubbleTextButton.h"
#include "ai/bubble/AIResponseBubbleTextScrollView.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/CustomSegmentedControl.h"
#include "ui/KitWindows.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <cmath>

namespace S = AIResponseBubbleSizing;
namespace P = AIResponseBubblePlacement;

namespace {
double bubbleSizingPrimaryHeight()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}

AIResponseBubbleScreen bubbleSizingScreen(const QScreen* screen)
{
    double h = bubbleSizingPrimaryHeight();
    auto cocoa = [h](const QRect& r) { return QRectF(r.x(), h - r.y() - r.height(), r.width(), r.height()); };
    return {cocoa(screen->geometry()), cocoa(screen->availableGeometry()), screen->devicePixelRatio()};
}

std::vector<AIResponseBubbleScreen> bubbleSizingScreens()
{
    std::vector<AIResponseBubbleScreen> screens;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) screens.push_back(bubbleSizingScreen(primary));
    for (const QScreen* s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen()) screens.push_back(bubbleSizingScreen(s));
    return screens;
}

// The screen that holds the focused window, else the one under the pointer, else the primary.
std::optional<AIResponseBubbleScreen> bubbleSizingMainScreen()
{
    const QScreen* screen = nullptr;
    if (QWidget* active = QApplication::activeWindow()) screen = active->screen();
    if (!screen) screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return bubbleSizingScreen(screen);
}

void bubbleSizingSetFrame(QWidget* window, const QRectF& cocoa)
{
    double h = bubbleSizingPrimaryHeight();
    window->setGeometry(int(std::lround(cocoa.x())), int(std::lround(h - cocoa.y() - cocoa.height())),
                        int(std::lround(cocoa.width())), int(std::lround(cocoa.height())));
}
}  // namespace

QRectF AIResponseBubbleController::windowFrame() const
{
    if (!m_panel) return {};
    QRect g = m_panel->geometry();
    double h = bubbleSizingPrimaryHeight();
    return QRectF(g.x(), h - g.y() - g.height(), g.width(), g.height());
}

double AIResponseBubbleController::maximumPosterWindowHeight() const
{
    std::optional<double> visible;
    if (m_panel && m_panel->screen())
        visible = bubbleSizingScreen(m_panel->screen()).visibleFrame.height();
    else if (auto main = bubbleSizingMainScreen())
        visible = main->visibleFrame.height();
    return S::maximumPosterWindowHeight(visible);
}

double AIResponseBubbleController::maximumWindowHeight() const
{
    std::optional<AIResponseBubbleScreen> screen;
    if (m_panel && m_panel->screen())
        screen = bubbleSizingScreen(m_panel->screen());
    else
        screen = bubbleSizingMainScreen();
    if (!screen) return 876;
    return std::max(screen->visibleFrame.height() - 24, 1.0);
}

double AIResponseBubbleController::minimumInteractiveWindowHeight() const
{
    return configuration.posterMode ? S::minimumPosterHeight : std::max(baseWindowHeightCache, S::minimumHeight);
}

double AIResponseBubbleController::measureTextBox(AIResponseBubbleInsetTextView* view,
                                                  AIResponseBubbleTextScrollView* scroll, double fallbackWidth,
                                                  double minimumHeight)
{
    double bounds = view->width();
    double scrollWidth = scroll ? scroll->contentWidth() : 0;
    if (!scroll) bounds = 0;  // the poster's prompt always takes the fallback width
    S::TextBoxWidth w = S::textBoxWidth(bounds, scrollWidth, fallbackWidth, view->contentHorizontalInset);
    double working = std::max(double(view->height()), minimumHeight);
    if (std::abs(view->width() - w.width) > 0.5 || view->height() < 1)
        view->resize(int(std::lround(w.width)), int(std::max(1.0, working)));
    double used = view->usedTextHeight(w.textWidth);
    double measured =
        S::textBoxHeight(used, view->contentTopInset, view->contentBottomInset, isBlank(view->string()), minimumHeight);
    view->resize(int(std::lround(w.width)), int(std::ceil(std::max(measured, minimumHeight))));
    view->refreshTextContainerLayout();
    return measured;
}

void AIResponseBubbleController::updateSystemPromptHeight()
{
    if (configuration.posterMode || !configuration.promptVisible) {
        systemPromptHeightConstraint = 0;
    } else {
        double textWidth = S::systemPromptTextWidth(S::contentColumnWidth(activeEffectiveWidth), activeEffectiveWidth);
        QString text =
            trimmedNonEmpty(systemPromptField->stringValue()).value_or(systemPromptField->placeholderString());
        QFontMetricsF metrics(systemPromptField->textFont());
        double height = text.isEmpty()
                            ? metrics.height()
                            : metrics.boundingRect(QRectF(0, 0, textWidth, 1e7), Qt::TextWordWrap, text).height();
        double h = S::systemPromptSectionHeight(height);
        if (std::abs(h - systemPromptHeightConstraint) > 0.5) systemPromptHeightConstraint = h;
    }
    applyMainContentFillMode(naturalWindowHeight(baseResponseHeight, baseUserPromptHeight));
}

void AIResponseBubbleController::updateUserPromptHeight()
{
    bool shown = configuration.posterMode && (configuration.userPromptVisible || !isBlank(configuration.userPrompt));
    if (!shown) {
        userPromptContainer->hide();
        userPromptSection->hide();
        baseUserPromptHeight = 0;
        userPromptHeightConstraint = 0;
    } else {
        userPromptContainer->show();
        userPromptSection->show();
        double cap = S::userPromptCap(maximumPosterWindowHeight());
        double measured = measureTextBox(userPromptTextView, nullptr, S::contentColumnWidth(activeEffectiveWidth), 20);
        S::SectionHeight h = S::posterUserPromptHeight(measured, cap);
        baseUserPromptHeight = h.height;
        userPromptHeightConstraint = h.height;
        userPromptScrollView->setHasVerticalScroller(h.showsScroller);
        userPromptScrollView->scrollToTop();
    }
    updateUserPromptDocumentView();
    applyMainContentFillMode(naturalWindowHeight(baseResponseHeight, baseUserPromptHeight));
}

void AIResponseBubbleController::updateFollowUpHeight()
{
    if (followUpSection->isHidden()) {
        followUpHeightConstraint = 0;
    } else {
        double measured =
            measureTextBox(followUpTextView, followUpScrollView, S::contentColumnWidth(activeEffectiveWidth), 36);
        S::SectionHeight h = S::followUpHeight(measured);
        followUpHeightConstraint = h.height;
        followUpScrollView->setHasVerticalScroller(h.showsScroller);
    }
    double natural = naturalWindowHeight(baseResponseHeight, baseUserPromptHeight);
    baseWindowHeightCache = natural;
    applyMainContentFillMode(natural);
}

void AIResponseBubbleController::updateResponseHeight(bool updatesDisplayView)
{
    updateResponseDocumentView();
    bool hasResponse = responseTextHasVisibleContent;
    bool transcript = isTranscriptShowing();
    if (!configuration.posterMode && transcript) {
        auto& t = chatTranscriptCoordinator();
        bool current = isResponseInFlight() && t.contentHeight > 0 && t.rowCount() == t.messages.size();
        if (!current) {
            t.frameCommitScheduler().cancel();
            t.pendingRenderContext.reset();
            t.render(isResponseInFlight(), responseTextCache.size());
        }
        hasResponse = !t.messages.empty();
    }
    responseContainer->setVisible(hasResponse);
    responseSection->setVisible(hasResponse);
    updateSectionSpacingConstraints();
    if (!hasResponse) {
        baseResponseHeight = baseResponseContentHeight = responseHeightConstraint = 0;
        responseScrollView->setHasVerticalScroller(false);
    } else if (transcript) {
        S::ResponseHeight r = S::transcriptResponseHeight(chatTranscriptCoordinator().contentHeight);
        baseResponseHeight = responseHeightConstraint = r.height;
        baseResponseContentHeight = r.contentHeight;
        responseScrollView->setHasVerticalScroller(r.showsScroller);
    } else if (usesDirectResponseDisplay()) {
        refreshDirectResponseDisplay(updatesDisplayView);
        S::ResponseHeight r =
            S::inFlightResponseHeight(responseDisplayLayout ? responseDisplayLayout->contentHeight : 0);
        baseResponseHeight = responseHeightConstraint = r.height;
        baseResponseContentHeight = r.contentHeight;
        responseScrollView->setHasVerticalScroller(r.showsScroller);
    } else {
        bool poster = configuration.posterMode;
        double measured = measureTextBox(responseTextView, responseScrollView,
                                         S::contentColumnWidth(activeEffectiveWidth), poster ? 24 : 1);
        S::ResponseHeight r = S::plainResponseHeight(measured, poster, poster ? responseHeightBudget() : 0);
        baseResponseHeight = responseHeightConstraint = r.height;
        baseResponseContentHeight = r.contentHeight;
        if (poster) {
            responseScrollView->setHasVerticalScroller(r.showsScroller);
            responseScrollView->scrollToTop();
        } else if (r.contentHeight <= r.height + 0.5) {
            responseScrollView->scrollToTop();
            isResponsePinnedToBottom = false;
            hideJumpToLatestButton();
        }
    }
    double natural = naturalWindowHeight(baseResponseHeight, baseUserPromptHeight);
    baseWindowHeightCache = natural;
    applyMainContentFillMode(natural);
}

double AIResponseBubbleController::responseHeightBudget()
{
    return S::responseHeightBudget(maximumPosterWindowHeight(), naturalWindowHeight(0.0, userPromptHeightConstraint));
}

double AIResponseBubbleController::headerFittingHeight()
{
    double meta = titleLabel->sizeHint().height();
    if (!statusBadgeView->isHidden()) meta += 6 + 20;
    double actions = actionsStack->isHidden() ? 0 : 34;
    double posterActions = posterActionsStack->isHidden() ? 0 : 28;
    double avatar = avatarView->isHidden() ? 0 : 40;
    return std::ceil(std::max({meta, actions, posterActions, avatar}));
}

double AIResponseBubbleController::posterFooterFittingHeight() const
{
    double meta = posterGeneratedLabel->sizeHint().height() + 3 + posterDateValueLabel->sizeHint().height();
    return std::ceil(std::max(meta, double(posterBrandLabel->sizeHint().height())));
}

double AIResponseBubbleController::headerSectionsHeight(std::optional<double> userPromptHeight)
{
    double total = 0;
    enum { none, header, other } previous = none;
    auto add = [&](bool visible, double value, double fitting, bool isHeader) {
        if (!visible) return;
        if (previous != none) total += previous == header ? headerSpacing : 10;
        total += value > 0 ? value : std::max(0.0, std::ceil(fitting));
        previous = isHeader ? header : other;
    };
    add(!headerStack->isHidden(), headerFittingHeight(), 0, true);
    add(!systemPromptSection->isHidden(), systemPromptHeightConstraint, 34, false);
    add(!userPromptSection->isHidden(), userPromptHeight.value_or(userPromptHeightConstraint), 20, false);
    return total;
}

double AIResponseBubbleController::contentColumnHeight(std::optional<double> responseHeight,
                                                       std::optional<double> userPromptHeight)
{
    double total = headerSectionsHeight(userPromptHeight);
    bool responseVisible = !responseSection->isHidden() && !responseContainer->isHidden();
    enum { content, response, followUp } last = content;
    if (responseVisible) {
        total +=
            std::max(0.0, responseTopConstraint) + std::max(0.0, responseHeight.value_or(responseHeightConstraint));
        last = response;
    }
    if (!followUpSection->isHidden() && !followUpContainer->isHidden()) {
        total += 10 + (followUpHeightConstraint > 0 ? followUpHeightConstraint : 36);
        last = followUp;
    }
    if (!configuration.posterMode) {
        (void)last;
        if (!toolbarSection->isHidden()) total += toolbarTopGap + toolbarSectionHeightConstraint;
    } else if (!posterFooterSection->isHidden()) {
        total += (responseVisible ? posterFooterTopToResponseConstraint : posterFooterTopToContentConstraint) +
                 posterFooterFittingHeight();
    }
    return total;
}

double AIResponseBubbleController::naturalWindowHeight(std::optional<double> responseHeight,
                                                       std::optional<double> userPromptHeight)
{
    return S::naturalWindowHeight(contentColumnHeight(responseHeight, userPromptHeight), !avatarView->isHidden(),
                                  configuration.posterMode);
}

void AIResponseBubbleController::applyMainContentFillMode(double natural)
{
    baseWindowHeightCache = natural;
    bool visible = (!responseSection->isHidden() && !responseContainer->isHidden()) ||
                   (!userPromptSection->isHidden() && !userPromptContainer->isHidden());
    bool fills =
        S::mainContentFills(configuration.posterMode, visible, isUserResizingWindow, manualWindowHeight, natural);
    if (fills != mainContentFills) {
        mainContentFills = fills;
        layoutContent();
    }
}

void AIResponseBubbleController::applyFlexibleHeightBudget()
{
    if (configuration.posterMode) return;
    S::FlexibleBudgetInput in;
    in.transcriptShowing = isTranscriptShowing();
    in.hasResponse =
        in.transcriptShowing ? !chatTranscriptCoordinator().messages.empty() : responseTextHasVisibleContent;
    in.promptVisible = !userPromptSection->isHidden() && !userPromptContainer->isHidden();
    in.userIsResizing = isUserResizingWindow;
    in.naturalHeight = naturalWindowHeight(baseResponseHeight, baseUserPromptHeight);
    in.manualWindowHeight = manualWindowHeight;
    in.baseResponseHeight = baseResponseHeight;
    in.baseResponseContentHeight = baseResponseContentHeight;
    in.baseUserPromptHeight = baseUserPromptHeight;
    in.responseConstraint = responseHeightConstraint;
    in.userPromptConstraint = userPromptHeightConstraint;
    S::FlexibleBudgetPlan plan = S::flexibleHeightBudget(in);
    if (plan.responseConstraint) responseHeightConstraint = *plan.responseConstraint;
    if (plan.userPromptConstraint) userPromptHeightConstraint = *plan.userPromptConstraint;
    if (plan.responseScroller) responseScrollView->setHasVerticalScroller(*plan.responseScroller);
    if (plan.hidesUserPromptScroller) userPromptScrollView->setHasVerticalScroller(false);
    layoutContent();
    if (plan.scrollsToNewest) scrollResponseToBottom(true);
}

QSizeF AIResponseBubbleController::resolvedWindowSize()
{
    double natural = naturalWindowHeight(baseResponseHeight, baseUserPromptHeight);
    baseWindowHeightCache = natural;
    applyMainContentFillMode(natural);
    S::ResolvedHeight h =
        S::resolvedWindowHeight(configuration.posterMode, natural, natural, maximumPosterWindowHeight(),
                                manualWindowHeight, maximumWindowHeight());
    if (h.clampedManualHeight) {
        manualWindowHeight = h.clampedManualHeight;
        configuration.height = h.clampedManualHeight;
        applyMainContentFillMode(naturalWindowHeight(baseResponseHeight, baseUserPromptHeight));
    }
    return {activeEffectiveWidth, h.height};
}

void AIResponseBubbleController::updateWindowSize(bool preservesTopEdge)
{
    if (!m_panel) return;
    if (isUserResizingWindow && !preservesTopEdge) return;
    QRectF frame = windowFrame();
    std::optional<QRectF> visible;
    const AIResponseBubbleScreen* windowScreen = nullptr;
    std::optional<AIResponseBubbleScreen> own;
    if (m_panel->isVisible() && m_panel->screen()) {
        own = bubbleSizingScreen(m_panel->screen());
        windowScreen = &*own;
    }
    std::vector<AIResponseBubbleScreen> screens = bubbleSizingScreens();
    std::optional<AIResponseBubbleScreen> main = bubbleSizingMainScreen();
    visible = P::visibleScreenFrame(windowScreen, frame, screens, main ? &*main : nullptr);
    P::SizeLimits limits =
        P::windowSizeLimits(configuration.posterMode, baseWindowHeightCache, visible, maximumPosterWindowHeight());
    m_panel->setMinimumSize(int(limits.minimum.width()), int(std::ceil(limits.minimum.height())));
    m_panel->setMaximumSize(int(std::min(limits.maximum.width(), 32767.0)),
                            int(std::min(limits.maximum.height(), 32767.0)));
    if (!configuration.posterMode) applyFlexibleHeightBudget();
    QSizeF size = resolvedWindowSize();
    std::optional<double> kept;
    if (configuration.posterMode || clearsPosterReferenceTopEdgeAfterResize) kept = posterReferenceTopEdge;
    P::FrameInput in;
    in.current = frame;
    in.size = size;
    in.windowVisible = m_panel->isVisible();
    in.preservesTopEdge = preservesTopEdge;
    in.keptTopEdge = kept;
    in.posterMode = configuration.posterMode;
    in.clearsPosterReferenceTopEdgeAfterResize = clearsPosterReferenceTopEdgeAfterResize;
    in.visibleFrame = visible;
    in.scale = own ? own->scale : (main ? main->scale : 1);
    P::FrameChange change = P::targetFrame(in);
    if (change.kind == P::FrameChange::frame) bubbleSizingSetFrame(m_panel.get(), change.rect);
    if (change.kind == P::FrameChange::contentSize)
        m_panel->resize(int(std::lround(change.rect.width())), int(std::lround(change.rect.height())));
    if (m_panel->isVisible() && (configuration.posterMode || clearsPosterReferenceTopEdgeAfterResize) && kept)
        posterReferenceTopEdge = windowFrame().y() + windowFrame().height();
    if (clearsPosterReferenceTopEdgeAfterResize) {
        posterReferenceTopEdge.reset();
        posterRestoreTopEdge.reset();
        clearsPosterReferenceTopEdgeAfterResize = false;
    }
    layoutContent();
}

void AIResponseBubbleController::normalizeInitialManualHeightBudget()
{
    if (!shouldNormalizeInitialManualHeightBudget) return;
    using D = S::InitialHeightDecision;
    D decision = S::initialManualHeightDecision(configuration.posterMode, manualWindowHeight, configuration.height,
                                                responseTextHasVisibleContent,
                                                naturalWindowHeight(baseResponseHeight, baseUserPromptHeight));
    if (decision == D::pending) return;
    shouldNormalizeInitialManualHeightBudget = false;
    if (decision == D::release) releaseManualHeight();
}

void AIResponseBubbleController::releaseManualHeight()
{
    if (!configuration.posterMode) {
        manualWindowHeight.reset();
        configuration.height.reset();
        applyMainContentFillMode(naturalWindowHeight(baseResponseHeight, baseUserPromptHeight));
    }
    applyFlexibleHeightBudget();
    applyMainContentFillMode(naturalWindowHeight(baseResponseHeight, baseUserPromptHeight));
}

void AIResponseBubbleController::prepareLayoutForDisplay()
{
    layoutContent();
    updateSystemPromptHeight();
    updateUserPromptHeight();
    if (!shouldDeferResponseMeasurement()) {
        updateResponseHeight(true);
        applyFlexibleHeightBudget();
    }
    updateFollowUpHeight();
    normalizeInitialManualHeightBudget();
    updateWindowSize(false);
    layoutContent();
}

void AIResponseBubbleController::settleWindowLayout()
{
    if (isUserResizingWindow) return;
    updateSystemPromptHeight();
    updateUserPromptHeight();
    if (!shouldDeferResponseMeasurement()) {
        updateResponseHeight(true);
        applyFlexibleHeightBudget();
    }
    updateFollowUpHeight();
    normalizeInitialManualHeightBudget();
    if (shouldDeferResponseMeasurement()) return;
    updateWindowSize(true);
    layoutContent();
}

QPointF AIResponseBubbleController::initialWindowOriginForShow()
{
    std::vector<AIResponseBubbleScreen> screens = bubbleSizingScreens();
    std::optional<AIResponseBubbleScreen> main = bubbleSizingMainScreen();
    return P::initialWindowOrigin(anchorPoint, QSizeF(m_panel->size()), screens, main ? &*main : nullptr);
}

double AIResponseBubbleController::measuredPosterHeight(double width)
{
    double savedWidth = activeEffectiveWidth;
    double savedUserPrompt = userPromptHeightConstraint, savedResponse = responseHeightConstraint;
    double savedBaseUser = baseUserPromptHeight, savedBaseResponse = baseResponseHeight;
    double savedContent = baseResponseContentHeight;
    bool userScroller = userPromptScrollView->hasVerticalScroller();
    bool responseScroller = responseScrollView->hasVerticalScroller();
    activeEffectiveWidth = width;
    updateUserPromptHeight();
    updateResponseHeight(true);
    double h = naturalWindowHeight(baseResponseHeight, baseUserPromptHeight);
    activeEffectiveWidth = savedWidth;
    userPromptHeightConstraint = savedUserPrompt;
    responseHeightConstraint = savedResponse;
    baseUserPromptHeight = savedBaseUser;
    baseResponseHeight = savedBaseResponse;
    baseResponseContentHeight = savedContent;
    userPromptScrollView->setHasVerticalScroller(userScroller);
    responseScrollView->setHasVerticalScroller(responseScroller);
    return std::max(h, S::minimumPosterHeight);
}

double AIResponseBubbleController::posterEffectiveWidth()
{
    if (!configuration.posterMode) return configuration.width;
    std::optional<AIResponseBubbleScreen> screen;
    if (m_panel && m_panel->screen())
        screen = bubbleSizingScreen(m_panel->screen());
    else
        screen = bubbleSizingMainScreen();
    auto extent = AIResponseBubblePosterWidth::screenExtent(
        screen ? std::optional<double>(screen->visibleFrame.width()) : std::nullopt,
        screen ? std::optional<double>(screen->frame.height()) : std::nullopt);
    return AIResponseBubblePosterWidth::posterEffectiveWidth(true, configuration.width, extent,
                                                             [this](double w) { return measuredPosterHeight(w); });
}

void AIResponseBubbleController::layoutContent()
{
    if (!m_panel || !mainContentColumn || !posterFooterSection) return;
    const double columnWidth = S::contentColumnWidth(activeEffectiveWidth);
    const double columnHeight = std::max(0, m_panel->height() - 36);
    mainContentColumn->setGeometry(18, 18, int(columnWidth), int(columnHeight));
    const int w = int(columnWidth);

    // Header: avatar, title and badge, then the actions at the right.
    double headerHeight = headerFittingHeight();
    headerStack->setGeometry(0, 0, w, int(headerHeight));
    avatarView->setGeometry(0, 0, 40, 40);
    int actionsWidth = actionsStack->isHidden() ? 0 : 4 * 28 + 3 * 2 + 6;
    int posterActionsWidth = posterActionsStack->isHidden() ? 0 : 2 * 28 + 8;
    int rightWidth = actionsWidth + posterActionsWidth + (actionsWidth && posterActionsWidth ? 12 : 0);
    int metaX = avatarView->isHidden() ? 0 : 52;
    int metaWidth = std::max(40, w - metaX - rightWidth - 12);
    int titleHeight = titleLabel->sizeHint().height();
    metaStack->setGeometry(metaX, configuration.posterMode ? int((headerHeight - titleHeight) / 2) : 0, metaWidth,
                           int(headerHeight));
    titleLabel->setGeometry(0, 0, metaWidth, titleHeight);
    statusBadgeView->setGeometry(0, titleHeight + 6, std::min(metaWidth, statusBadgeView->sizeHint().width()), 20);
    if (actionsWidth) {
        actionsStack->setGeometry(w - rightWidth, 0, actionsWidth, 34);
        int x = 3;
        for (QWidget* b :
             std::initializer_list<QWidget*>{promptToggleButton, historyButton, posterShareButton, pinButton}) {
            b->setGeometry(x, 3, 28, 28);
            x += 30;
        }
    }
    if (posterActionsWidth) {
        posterActionsStack->setGeometry(w - posterActionsWidth, int((headerHeight - 28) / 2), posterActionsWidth, 28);
        headerPosterShareButton->setGeometry(0, 0, 28, 28);
        posterCloseButton->setGeometry(36, 0, 28, 28);
    }

    double y = headerHeight;
    bool afterHeader = true;
    auto placeStacked = [&](QWidget* section, double height) {
        if (section->isHidden()) return;
        y += afterHeader ? headerSpacing : 10;
        afterHeader = false;
        section->setGeometry(0, int(y), w, int(std::ceil(height)));
        y += std::ceil(height);
    };
    placeStacked(systemPromptSection, systemPromptHeightConstraint);
    placeStacked(userPromptSection, userPromptHeightConstraint);
    systemPromptContainer->setGeometry(systemPromptSection->rect());
    userPromptContainer->setGeometry(userPromptSection->rect());
    systemPromptField->setGeometry(systemPromptSection->rect());
    QRect userHost = userPromptSection->rect();
    userPromptScrollView->setGeometry(userHost);
    userPromptBadgeView->setGeometry(14, 12, std::max(10, userHost.width() - 62), 14);
    userPromptPlaceholderLabel->setGeometry(13, 12, std::max(10, userHost.width() - 13 - 44), 18);
    regenerateButton->move(userHost.width() - 8 - 28, userHost.height() - 8 - 28);
    if (userPromptScrollView->documentView() == userPromptTextView)
        userPromptTextView->resize(userHost.width(), std::max(userPromptTextView->height(), userHost.height()));

    bool responseVisible = !responseSection->isHidden();
    double responseHeight = responseHeightConstraint;
    if (responseVisible) {
        y += responseTopConstraint;
        double reserved = 0;
        if (!followUpSection->isHidden()) reserved += 10 + followUpHeightConstraint;
        if (!configuration.posterMode && !toolbarSection->isHidden())
            reserved += toolbarTopGap + toolbarSectionHeightConstraint;
        if (configuration.posterMode) reserved += posterFooterTopToResponseConstraint + posterFooterFittingHeight();
        // The response gives way first when the window is shorter than the content.
        responseHeight = std::max(0.0, std::min(responseHeight, columnHeight - y - reserved));
        if (mainContentFills) responseHeight = std::max(responseHeight, columnHeight - y - reserved);
        responseSection->setGeometry(0, int(y), w, int(std::ceil(responseHeight)));
        y += std::ceil(responseHeight);
    }
    QRect responseHost = responseSection->rect();
    responseContainer->setGeometry(responseHost);
    responseScrollView->setGeometry(responseHost);
    responseBadgeView->setGeometry(16, 14, std::max(10, responseHost.width() - 32), 14);
    QSize jump = responseJumpToLatestButton->sizeHint();
    responseJumpToLatestButton->setGeometry((responseHost.width() - jump.width()) / 2, responseHost.height() - 12 - 28,
                                            jump.width(), 28);
    QWidget* document = responseScrollView->documentView();
    if (document == responseTextView || document == responseTranscriptListView)
        document->resize(responseHost.width(), document->height());

    if (!followUpSection->isHidden()) {
        y += 10;
        followUpSection->setGeometry(0, int(y), w, int(followUpHeightConstraint));
        y += followUpHeightConstraint;
        QRect host = followUpSection->rect();
        followUpContainer->setGeometry(host);
        followUpSendButton->setGeometry(host.width() - 7 - 30, (host.height() - 30) / 2, 30, 30);
        followUpScrollView->setGeometry(0, 0, std::max(1, followUpSendButton->x() - 4), host.height());
        followUpTextView->resize(followUpScrollView->width(), std::max(followUpTextView->height(), host.height()));
        followUpTextView->refreshTextContainerLayout();
        int ph = followUpPlaceholderLabel->sizeHint().height();
        followUpPlaceholderLabel->setGeometry(13, (host.height() - ph) / 2,
                                              std::max(10, followUpSendButton->x() - 8 - 13), ph);
    }

    if (!configuration.posterMode) {
        double top = std::max(y + toolbarTopGap, columnHeight - toolbarSectionHeightConstraint);
        toolbarSection->setGeometry(0, int(top), w, int(toolbarSectionHeightConstraint));
        toolbarSeparator->setGeometry(0, 0, w, 1);
        toolbarStack->setGeometry(0, int(1 + toolbarStackTopConstraint), w, 30);
        QSize submit = submitButton->sizeHint();
        submitButton->setGeometry(w - submit.width(), 0, submit.width(), 30);
        followUpToggleButton->setGeometry(submitButton->x() - 8 - 30, 0, 30, 30);
        int limit = (modeSwitchToFollowUpActive ? followUpToggleButton->x() : submitButton->x()) - 12;
        int switchWidth = std::min(std::max(120, modeSwitch->sizeHint().width()), std::max(120, limit));
        modeSwitch->setGeometry(0, (30 - std::min(30, modeSwitch->sizeHint().height())) / 2, switchWidth,
                                std::min(30, modeSwitch->sizeHint().height()));
    } else {
        double footer = posterFooterFittingHeight();
        double gap = responseVisible ? posterFooterTopToResponseConstraint : posterFooterTopToContentConstraint;
        double top = std::max(y + gap, columnHeight - footer);
        posterFooterSection->setGeometry(0, int(top), w, int(footer));
        QSize generated = posterGeneratedLabel->sizeHint(), date = posterDateValueLabel->sizeHint();
        posterGeneratedLabel->setGeometry(0, int(footer) - date.height() - 3 - generated.height(), generated.width(),
                                          generated.height());
        posterDateValueLabel->setGeometry(0, int(footer) - date.height(), date.width(), date.height());
        QSize made = posterMadeWithLabel->sizeHint(), brand = posterBrandLabel->sizeHint(),
              suffix = posterBrandSuffixLabel->sizeHint();
        int x = w - suffix.width();
        int baseline = int(footer) - brand.height();
        posterBrandSuffixLabel->setGeometry(x, baseline + (brand.height() - suffix.height()) / 2, suffix.width(),
                                            suffix.height());
        x -= 4 + brand.width();
        posterBrandLabel->setGeometry(x, baseline, brand.width(), brand.height());
        x -= 4 + made.width();
        posterMadeWithLabel->setGeometry(x, baseline + (brand.height() - made.height()) / 2, made.width(),
                                         made.height());
    }
}
