#include "ai/bubble/AIResponseBubbleController.h"

#include "ai/bubble/AIResponseBubbleBackgroundView.h"
#include "ai/bubble/AIResponseBubbleChatTranscriptCoordinator.h"
#include "ai/bubble/AIResponseBubbleDisplayTextView.h"
#include "ai/bubble/AIResponseBubbleIconButton.h"
#include "ai/bubble/AIResponseBubbleInsetTextView.h"
#include "ai/bubble/AIResponseBubblePaddedTextField.h"
#include "ai/bubble/AIResponseBubblePalette.h"
#include "ai/bubble/AIResponseBubblePanel.h"
#include "ai/bubble/AIResponseBubblePosterPreviewController.h"
#include "ai/bubble/AIResponseBubbleResizeCoordinator.h"
#include "ai/bubble/AIResponseBubbleStatusBadgeView.h"
#include "ai/bubble/AIResponseBubbleTextButton.h"
#include "ai/bubble/AIResponseBubbleTextScrollView.h"
#include "ai/bubble/AIResponseBubbleWindowMonitorCoordinator.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "foundation/Scheduler.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/CustomSegmentedControl.h"
#include "ui/KitWindows.h"

#include "ui/LayerStyle.h"
#include "ui/SymbolImages.h"

#include <QLabel>
#include <QScrollBar>
#include <QPainter>
#include <QPainterPath>
#include <QLocale>
#include <mutex>

namespace {
constexpr double bubbleFadeDuration = 0.18;

void bubbleRegisterEnglish()
{
    static std::once_flag once;
    std::call_once(once, [] {
        AIResponseBubbleDefaults::registerEnglish();
        AIResponseBubblePoster::registerEnglish();
        Localization::addEnglish({
            {"AIBubble_Tooltip_Regenerate", "Regenerate"},
            {"AIBubble_Response_JumpToLatest", "Jump to latest"},
            {"AIBubble_Tooltip_SendFollowUp", "Send follow-up"},
            {"AIBubble_Tooltip_RevealFollowUp", "Continue the conversation"},
            {"AIBubble_Tooltip_SystemRole", "System role"},
            {"AIBubble_Tooltip_ShowHistory", "Show chat history"},
            {"AIBubble_Tooltip_PinBubble", "Keep open"},
            {"AIBubble_Tooltip_PreviewPoster", "Preview poster"},
            {"AIBubble_Tooltip_SharePoster", "Share poster"},
            {"AIBubble_Tooltip_ClosePoster", "Close poster"},
            {"AIBubble_History_Empty", "No chat history yet."},
            {"AIBubble_History_ClearAll", "Clear History"},
        });
    });
}

QLabel* bubbleLabel(QWidget* parent, const QString& text, double size, QFont::Weight weight)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(aiBubbleFont(size, weight));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

AdaptiveGlassEffectView* bubbleGlass(double radius, QWidget* parent)
{
    AdaptiveGlassConfiguration c;
    c.kind = AdaptiveGlassSurfaceKind::panel;
    c.cornerRadius = radius;
    c.fallbackTintOpacity = 0.1;
    return new AdaptiveGlassEffectView(c, parent);
}

// The round avatar of the header: a soft gradient tile with the sparkles symbol.
class BubbleAvatarView : public QWidget {
public:
    using QWidget::QWidget;
    std::function<bool()> isPosterMode;
    Appearance appearance() const { return resolveBubbleAppearance(isPosterMode && isPosterMode()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path = continuousRoundedRect(r, 13);
        p.fillPath(path, QColor(255, 255, 255, int(0.52 * 255)));
        QLinearGradient g(r.bottomLeft(), r.topRight());
        QColor c1(112, 214, 255);
        c1.setAlphaF(0.34);
        g.setColorAt(0, c1);
        g.setColorAt(1, AIResponseBubblePalette::at(AIResponseBubblePalette::accent(), 0.22));
        p.fillPath(continuousRoundedRect(r, 12), g);
        p.setPen(QPen(QColor(255, 255, 255, int(0.72 * 255)), 1));
        p.drawPath(path);
        QColor tint = AIResponseBubblePalette::at(AIResponseBubblePalette::primaryText(appearance()), 0.84);
        QImage image = SymbolImages::image(QStringLiteral("sparkles"), 18, tint, devicePixelRatioF());
        if (!image.isNull()) {
            QSizeF s = QSizeF(image.size()) / image.devicePixelRatio();
            p.drawImage(QRectF((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()), image);
        }
    }
};

QWidget* bubbleArea(QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setProperty("aiBubbleDragArea", true);
    return w;
}

// A text view for a scroll view: its insets, then its container laid out, then its font.
AIResponseBubbleInsetTextView* bubbleInsetTextView(double horizontal, double top, double bottom, double fontSize,
                                                   bool centresVertically = false)
{
    auto* view = new AIResponseBubbleInsetTextView;
    view->contentHorizontalInset = horizontal;
    view->contentTopInset = top;
    view->contentBottomInset = bottom;
    view->verticallyCentersContentWhenPossible = centresVertically;
    view->refreshTextContainerLayout();
    view->setFont(aiBubbleFont(fontSize, QFont::Medium));
    return view;
}
}  // namespace

QString AIResponseBubbleController::posterTimestampText(const QDateTime& time)
{
    return QLocale::c().toString(time, QStringLiteral("yyyy.MM.dd HH:mm"));
}

AIResponseBubbleController::AIResponseBubbleController(const AIResponseBubbleConfiguration& config,
                                                       std::optional<QPointF> anchor)
    : configuration(config), anchorPoint(anchor)
{
    bubbleRegisterEnglish();
    activeEffectiveWidth = configuration.width;
    responseTextCache = configuration.text;
    responseTextHasVisibleContent =
        trimmedNonEmpty(configuration.text).has_value() && !configuration.isFollowUpPlaceholderState();

    m_panel = std::make_unique<AIResponseBubblePanel>(QRect(0, 0, int(configuration.width), 220));
    m_panel->setMinimumSize(380, 116);
    m_panel->setMaximumSize(32767, 32767);
    QPointer<AIResponseBubbleController> self(this);
    m_panel->onUserInteractionBegan = [self] {
        if (self) self->handlePanelMouseDown();
    };
    m_panel->onClose = [self] {
        if (self) self->closeBubble(true);
    };
    m_panel->onActivationChange = [self] {
        if (self) self->refreshGlass();
    };
    // A hidden bubble takes the appearance when it next shows.
    m_panel->onAppearanceChange = [self] {
        if (self && self->m_panel->isVisible()) self->refreshAppearance();
    };
    m_panel->onLiveResizeBegan = [self] {
        if (self && !self->m_hasClosed) self->beginLiveResize();
    };
    m_panel->onLiveResize = [self] {
        if (self && !self->m_hasClosed) self->liveResizeFrameChanged();
    };
    m_panel->onLiveResizeEnded = [self] {
        if (self && !self->m_hasClosed) self->endLiveResize();
    };
    posterTimestamp = posterTimestampText(Scheduler::shared().now());
    buildViews();
    chatTranscriptCoordinator().onDidRender = [self] {
        if (!self || self->configuration.posterMode || !self->isTranscriptShowing()) return;
        self->updateResponseHeight(true);
        self->applyFlexibleHeightBudget();
        self->normalizeInitialManualHeightBudget();
        self->updateWindowSize(true);
    };
    applyManualHeightFromConfiguration();
    applyConfiguration(false);
}

AIResponseBubbleController::~AIResponseBubbleController()
{
    // Tearing the window down moves focus and empties editors: nothing of that may reach the
    // plug-in or run against members that are going away.
    onEvent = {};
    onDidClose = {};
    onShowHistory = {};
    m_hasClosed = true;
    m_windowMonitors.reset();
    for (AIResponseBubbleInsetTextView* view : {userPromptTextView, followUpTextView, responseTextView}) {
        view->onBeginEditing = {};
        view->onEndEditing = {};
        view->onTextChanged = {};
        view->onInsertNewline = {};
        view->markedTextStateDidChange = {};
    }
    systemPromptField->onBeginEditing = {};
    systemPromptField->onEndEditing = {};
    systemPromptField->onTextChanged = {};
    backgroundView->onResize = {};
    m_posterPreview.reset();
    m_resize.reset();
    m_configurationCoordinator.reset();
    m_directResponseRefreshCoordinator.reset();
    m_transcript.reset();
    m_panel.reset();
}

AIResponseBubblePanel* AIResponseBubbleController::window() const
{
    return m_panel.get();
}

AIResponseBubbleChatTranscriptCoordinator& AIResponseBubbleController::chatTranscriptCoordinator()
{
    if (!m_transcript) {
        QPointer<AIResponseBubbleController> self(this);
        m_transcript = std::make_unique<AIResponseBubbleChatTranscriptCoordinator>(
            responseTranscriptListView, responseScrollView, [self] { return self && self->isResponseInFlight(); },
            [self] { return resolveBubbleAppearance(self && self->configuration.posterMode); });
    }
    return *m_transcript;
}

void AIResponseBubbleController::buildViews()
{
    backgroundView = new AIResponseBubbleBackgroundView;
    backgroundView->useSystemWindowResize = true;
    backgroundView->onResize = [] {};
    QPointer<AIResponseBubbleController> self(this);
    backgroundView->onResize = [self] {
        if (self) self->layoutContent();
    };
    m_panel->setHostedContentView(backgroundView);
    QWidget* foreground = backgroundView->foregroundContentView();
    mainContentColumn = bubbleArea(foreground);
    setupHeader();
    setupSystemPromptSection();
    setupUserPromptSection();
    setupResponseSection();
    setupFollowUpComposer();
    setupToolbar();
    setupPosterFooter();
    // Until the first configuration shows them, the content sections take no room, so the first
    // natural height (the floor of a configured one) is that of the bare bubble.
    for (QWidget* section : {systemPromptSection, userPromptSection, responseSection}) section->hide();
    updateSectionSpacingConstraints();
    applyMainContentFillMode(naturalWindowHeight(baseResponseHeight, baseUserPromptHeight));
}

void AIResponseBubbleController::setupHeader()
{
    headerStack = bubbleArea(mainContentColumn);
    auto* avatar = new BubbleAvatarView(headerStack);
    QPointer<AIResponseBubbleController> owner(this);
    avatar->isPosterMode = [owner] { return owner && owner->configuration.posterMode; };
    avatarView = avatar;
    avatarView->setFixedSize(40, 40);
    avatarView->setAttribute(Qt::WA_TransparentForMouseEvents);
    metaStack = bubbleArea(headerStack);
    titleLabel = bubbleLabel(metaStack, QString(), 13, QFont::Bold);
    statusBadgeView = new AIResponseBubbleStatusBadgeView(metaStack);
    actionsStack = new LayerWidget(headerStack);
    promptToggleButton = new AIResponseBubbleIconButton(
        QStringLiteral("slider.horizontal.3"), AIResponseBubbleIconButton::Style::standard, 13, 28, actionsStack);
    historyButton = new AIResponseBubbleIconButton(QStringLiteral("clock.arrow.circlepath"),
                                                   AIResponseBubbleIconButton::Style::standard, 13, 28, actionsStack);
    posterShareButton = new AIResponseBubbleIconButton(
        QStringLiteral("photo"), AIResponseBubbleIconButton::Style::standard, 13, 28, actionsStack);
    pinButton = new AIResponseBubbleIconButton(QStringLiteral("pin"), AIResponseBubbleIconButton::Style::standard, 13,
                                               28, actionsStack);
    userPromptToggleButton = new AIResponseBubbleIconButton(
        QStringLiteral("message"), AIResponseBubbleIconButton::Style::standard, 13, 28, headerStack);
    userPromptToggleButton->hide();  // no place in the header; kept for its state
    posterActionsStack = new QWidget(headerStack);
    headerPosterShareButton = new AIResponseBubbleIconButton(
        QStringLiteral("square.and.arrow.up"), AIResponseBubbleIconButton::Style::standard, 13, 28, posterActionsStack);
    posterCloseButton = new AIResponseBubbleIconButton(
        QStringLiteral("xmark"), AIResponseBubbleIconButton::Style::standard, 13, 28, posterActionsStack);
    posterActionsStack->hide();
    promptToggleButton->setToolTip(localized("AIBubble_Tooltip_SystemRole"));
    historyButton->setToolTip(localized("AIBubble_Tooltip_ShowHistory"));
    pinButton->setToolTip(localized("AIBubble_Tooltip_PinBubble"));
    posterShareButton->setToolTip(localized("AIBubble_Tooltip_PreviewPoster"));
    headerPosterShareButton->setToolTip(localized("AIBubble_Tooltip_SharePoster"));
    posterCloseButton->setToolTip(localized("AIBubble_Tooltip_ClosePoster"));
    QPointer<AIResponseBubbleController> self(this);
    auto on = [self](AIResponseBubbleIconButton* button, void (AIResponseBubbleController::*action)()) {
        QObject::connect(button, &QAbstractButton::clicked, button, [self, action] {
            if (self) (self.data()->*action)();
        });
    };
    on(promptToggleButton, &AIResponseBubbleController::togglePromptVisibility);
    on(historyButton, &AIResponseBubbleController::handleShowHistory);
    on(pinButton, &AIResponseBubbleController::togglePin);
    on(posterCloseButton, &AIResponseBubbleController::handlePosterClose);
    QObject::connect(posterShareButton, &QAbstractButton::clicked, posterShareButton, [self] {
        if (self) self->handlePosterShare(self->posterShareButton);
    });
    QObject::connect(headerPosterShareButton, &QAbstractButton::clicked, headerPosterShareButton, [self] {
        if (self) self->handlePosterShare(self->headerPosterShareButton);
    });
}

void AIResponseBubbleController::setupSystemPromptSection()
{
    systemPromptSection = bubbleArea(mainContentColumn);
    systemPromptContainer = bubbleGlass(12, systemPromptSection);
    systemPromptField = new AIResponseBubblePaddedTextField(systemPromptContainer->contentHostView());
    systemPromptField->setTextFont(aiBubbleFont(12.5, QFont::DemiBold));
    systemPromptField->setPlaceholderString(configuration.systemPromptPlaceholder);
    QPointer<AIResponseBubbleController> self(this);
    systemPromptField->onBeginEditing = [self] {
        if (!self) return;
        self->m_systemPromptFocused = true;
        styleInputSurface(self->systemPromptField, true, 12);
        self->updateSystemPromptHeight();
        self->updateWindowSize(true);
    };
    systemPromptField->onEndEditing = [self] {
        if (!self) return;
        self->m_systemPromptFocused = false;
        styleInputSurface(self->systemPromptField, false, 12);
        self->updateSystemPromptHeight();
        self->updateWindowSize(true);
        self->captureViewState(true, false);
        self->emitConfigChangedEvent();
    };
    systemPromptField->onTextChanged = [self] {
        if (!self) return;
        self->captureViewState(true, false);
        self->updateSystemPromptHeight();
        self->updateWindowSize(true);
    };
}

void AIResponseBubbleController::setupUserPromptSection()
{
    userPromptSection = bubbleArea(mainContentColumn);
    userPromptContainer = bubbleGlass(14, userPromptSection);
    QWidget* host = userPromptContainer->contentHostView();
    userPromptScrollView = new AIResponseBubbleTextScrollView(host);
    userPromptTextView = bubbleInsetTextView(13, 10, 14, 13);
    userPromptScrollView->setDocumentView(userPromptTextView);
    userPromptDisplayView = new AIResponseBubbleDisplayTextView(userPromptScrollView);
    userPromptDisplayView->hide();
    userPromptDisplayView->resize(int(std::max(configuration.width - 36, 200.0)), 44);
    userPromptBadgeView = bubbleLabel(host, localized("Prompt"), 10.5, QFont::DemiBold);
    userPromptBadgeView->hide();
    userPromptPlaceholderLabel = bubbleLabel(host, QString(), 13, QFont::Medium);
    regenerateButton = new AIResponseBubbleIconButton(QStringLiteral("paperplane"),
                                                      AIResponseBubbleIconButton::Style::muted, 13, 28, host);
    regenerateButton->setToolTip(localized("AIBubble_Tooltip_Regenerate"));
    QPointer<AIResponseBubbleController> self(this);
    QObject::connect(regenerateButton, &QAbstractButton::clicked, regenerateButton, [self] {
        if (self) self->handleRegenerate();
    });
    userPromptTextView->markedTextStateDidChange = [self] {
        if (self) self->updateUserPromptPlaceholder();
    };
    userPromptTextView->onBeginEditing = [self] {
        if (!self) return;
        self->updateUserPromptPlaceholder();
        self->updateUserPromptDocumentView();
    };
    userPromptTextView->onEndEditing = [self] {
        if (!self) return;
        self->updateUserPromptPlaceholder();
        self->updateUserPromptDocumentView();
        self->captureViewState(true, false);
        self->emitConfigChangedEvent();
    };
    userPromptTextView->onTextChanged = [self] {
        if (!self) return;
        self->captureViewState(true, false);
        self->updateUserPromptPlaceholder();
        self->updateUserPromptHeight();
        self->updateWindowSize(false);
    };
    userPromptDisplayView->onMouseDown = [self] {
        if (self) self->beginUserPromptEditing();
    };
}

void AIResponseBubbleController::setupResponseSection()
{
    responseSection = bubbleArea(mainContentColumn);
    responseContainer = bubbleGlass(16, responseSection);
    QWidget* host = responseContainer->contentHostView();
    responseScrollView = new AIResponseBubbleTextScrollView(host);
    responseTextView = bubbleInsetTextView(14, 13, 11, 14);
    responseTextView->setEditable(false);
    responseScrollView->setDocumentView(responseTextView);
    double width = std::max(configuration.width - 36, 200.0);
    responseDisplayView = new AIResponseBubbleDisplayTextView(responseScrollView);
    responseDisplayView->resize(int(width), 1);
    responseDisplayView->hide();
    responseTranscriptListView = new AIResponseBubbleChatTranscriptListView(responseScrollView);
    responseTranscriptListView->resize(int(width), 1);
    responseTranscriptListView->hide();
    responseBadgeView = bubbleLabel(host, localized("Answer"), 10.5, QFont::DemiBold);
    responseBadgeView->hide();
    responseJumpToLatestButton = new AIResponseBubbleTextButton(host);
    responseJumpToLatestButton->titleLabel = localized("AIBubble_Response_JumpToLatest");
    responseJumpToLatestButton->fontSpec = aiBubbleFont(11.5, QFont::DemiBold);
    responseJumpToLatestButton->titleColor = Qt::white;
    responseJumpToLatestButton->isGradientAccent = true;
    responseJumpToLatestButton->minimumWidth = 84;
    responseJumpToLatestButton->refreshTitle();
    responseJumpToLatestButton->hide();
    QPointer<AIResponseBubbleController> self(this);
    responseTextView->onTextChanged = [self] {
        if (!self) return;
        self->responseTextCache = self->responseTextView->string();
        self->responseTextHasVisibleContent = trimmedNonEmpty(self->responseTextCache).has_value();
        self->captureViewState(true, true);
        self->updateResponseHeight(true);
        self->applyFlexibleHeightBudget();
        self->updateFollowUpSection();
        self->updateFollowUpToggle();
        self->updateSubmitState();
        self->updateWindowSize(false);
    };
    QObject::connect(responseScrollView->verticalScrollBar(), &QScrollBar::valueChanged, responseScrollView, [self] {
        if (self) self->responseScrollBoundsDidChange();
    });
    QObject::connect(responseJumpToLatestButton, &QAbstractButton::clicked, responseJumpToLatestButton, [self] {
        if (self) self->handleJumpToLatestResponse();
    });
    responseTextView->onEndEditing = [self] {
        if (!self || self->responseTextView->isReadOnly()) return;
        self->captureViewState(true, true);
        self->emitConfigChangedEvent();
    };
}

void AIResponseBubbleController::setupFollowUpComposer()
{
    followUpSection = bubbleArea(mainContentColumn);
    followUpContainer = bubbleGlass(14, followUpSection);
    QWidget* host = followUpContainer->contentHostView();
    followUpScrollView = new AIResponseBubbleTextScrollView(host);
    followUpTextView = bubbleInsetTextView(13, 10, 6, 13, true);
    followUpScrollView->setDocumentView(followUpTextView);
    followUpPlaceholderLabel = bubbleLabel(host, AIResponseBubbleDefaults::followUpPlaceholder(), 13, QFont::Medium);
    followUpSendButton = new AIResponseBubbleIconButton(QStringLiteral("paperplane"),
                                                        AIResponseBubbleIconButton::Style::accent, 13, 30, host);
    followUpSendButton->setToolTip(localized("AIBubble_Tooltip_SendFollowUp"));
    followUpSection->hide();
    followUpContainer->hide();
    QPointer<AIResponseBubbleController> self(this);
    QObject::connect(followUpSendButton, &QAbstractButton::clicked, followUpSendButton, [self] {
        if (self) self->handleFollowUpSubmit();
    });
    followUpTextView->onInsertNewline = [self] {
        if (!self) return false;
        self->handleFollowUpSubmit();
        return true;
    };
    followUpTextView->markedTextStateDidChange = [self] {
        if (self) self->updateFollowUpPlaceholder();
    };
    followUpTextView->onBeginEditing = [self] {
        if (self) self->updateFollowUpPlaceholder();
    };
    followUpTextView->onEndEditing = [self] {
        if (!self) return;
        self->updateFollowUpPlaceholder();
        self->captureViewState(true, false);
        self->emitConfigChangedEvent();
    };
    followUpTextView->onTextChanged = [self] {
        if (!self) return;
        self->captureViewState(true, false);
        self->updateFollowUpPlaceholder();
        self->updateFollowUpHeight();
        self->updateFollowUpSendButton();
        self->updateWindowSize(false);
    };
}

void AIResponseBubbleController::setupToolbar()
{
    toolbarSection = bubbleArea(mainContentColumn);
    toolbarSeparator = new QWidget(toolbarSection);
    toolbarSeparator->setAutoFillBackground(true);
    toolbarStack = bubbleArea(toolbarSection);
    modeSwitch = new CustomSegmentedControl({configuration.replaceLabel, configuration.appendLabel},
                                            CustomSegmentedControl::ControlStyle::option, toolbarStack);
    modeSwitch->setUsePillStyle(false);
    modeSwitch->setSegmentWidthMode(CustomSegmentedControl::SegmentWidthMode::equal);
    modeSwitch->setSegmentAccessibilityIdentifiers(
        {QStringLiteral("ai-bubble-replace"), QStringLiteral("ai-bubble-append")});
    followUpToggleButton =
        new AIResponseBubbleIconButton(QStringLiteral("bubble.left.and.bubble.right"),
                                       AIResponseBubbleIconButton::Style::standard, 13, 30, toolbarStack);
    followUpToggleButton->setToolTip(localized("AIBubble_Tooltip_RevealFollowUp"));
    followUpToggleButton->hide();
    submitButton = new AIResponseBubbleTextButton(toolbarStack);
    submitButton->fontSpec = aiBubbleFont(12, QFont::DemiBold);
    submitButton->titleColor = Qt::white;
    QPointer<AIResponseBubbleController> self(this);
    modeSwitch->selectionChanged = [self](int index) {
        if (self) self->handleModeSwitchChange(index);
    };
    QObject::connect(submitButton, &QAbstractButton::clicked, submitButton, [self] {
        if (self) self->handleSubmit();
    });
    QObject::connect(followUpToggleButton, &QAbstractButton::clicked, followUpToggleButton, [self] {
        if (self) self->revealFollowUpComposer();
    });
}

void AIResponseBubbleController::setupPosterFooter()
{
    posterFooterSection = bubbleArea(mainContentColumn);
    posterGeneratedLabel =
        bubbleLabel(posterFooterSection, localized("AIBubble_Poster_GeneratedAt"), 8, QFont::DemiBold);
    posterDateValueLabel = bubbleLabel(posterFooterSection, QString(), 12, QFont::Medium);
    posterMadeWithLabel =
        bubbleLabel(posterFooterSection, localized("AIBubble_Poster_MadeWith_Prefix"), 10, QFont::Medium);
    posterBrandLabel = bubbleLabel(posterFooterSection, localized("AIBubble_Poster_Brand"), 14, QFont::DemiBold);
    posterBrandSuffixLabel =
        bubbleLabel(posterFooterSection, localized("AIBubble_Poster_MadeWith_Suffix"), 10, QFont::Medium);
    posterFooterSection->hide();
}

void AIResponseBubbleController::applyManualHeightFromConfiguration()
{
    if (!configuration.height) {
        manualWindowHeight.reset();
    } else {
        double floor = minimumInteractiveWindowHeight();
        double ceiling = maximumWindowHeight();
        manualWindowHeight = std::min(std::max(*configuration.height, floor), std::max(ceiling, floor));
    }
    configuration.height = manualWindowHeight;
    applyMainContentFillMode(naturalWindowHeight(baseResponseHeight, baseUserPromptHeight));
}

void AIResponseBubbleController::showBubble()
{
    if (!m_panel || m_hasClosed) return;
    if (!m_windowMonitors) {
        m_windowMonitors = std::make_unique<AIResponseBubbleWindowMonitorCoordinator>();
        QPointer<AIResponseBubbleController> self(this);
        m_windowMonitors->outsideClickHandler = [self](QWidget* window, QPointF location) {
            if (self) self->handleOutsideClick(window, location);
        };
        m_windowMonitors->keyDownHandler = [self](quint16 keyCode) {
            if (self) self->handleKeyDown(keyCode);
        };
    }
    m_windowMonitors->install();
    prepareLayoutForDisplay();
    KitWindows::showOnAllDesktops(m_panel.get());
    QPointF origin = initialWindowOriginForShow();
    KitWindows::setFrameOriginFromCocoa(m_panel.get(), origin.x(), origin.y());
    m_panel->setWindowOpacity(0);
    m_panel->show();
    KitWindows::activate(m_panel.get());
    settleWindowLayout();
    focusFollowUpComposerIfNeeded();
    refreshAppearance();
    QPointer<AIResponseBubbleController> self(this);
    QPointer<QWidget> panel = m_panel.get();
    UiAnimations::run(m_panel.get(), bubbleFadeDuration, [panel](double t) {
        if (panel) panel->setWindowOpacity(t);
    });
    Scheduler::shared().after(fromSeconds(bubbleFadeDuration), [self] {
        if (self && self->m_panel && !self->m_hasClosed) self->m_panel->setWindowOpacity(1);
    });
    MainQueue::async([self] {
        if (!self || self->m_hasClosed) return;
        self->settleWindowLayout();
        self->focusFollowUpComposerIfNeeded();
    });
}

void AIResponseBubbleController::dropResponseDisplay()
{
    responseDisplayLayout.reset();
    responseDisplayView->textLayout.reset();
    responseDisplayView->clampSelectionToText();
    responseDisplayView->copyableText.reset();
    responseDisplayView->revalidateSelection();
}

void AIResponseBubbleController::resetForNewRequest(const AIResponseBubbleConfiguration& config)
{
    typingToken = QUuid::createUuid();
    isStreamingResponseText = false;
    cancelPendingDirectResponseRefresh();
    if (m_configurationCoordinator) m_configurationCoordinator->cancel();
    if (m_resize) m_resize->resetInteraction();
    isUserResizingWindow = false;
    applyMainContentFillMode(naturalWindowHeight(baseResponseHeight, baseUserPromptHeight));
    dropResponseDisplay();
    hideJumpToLatestButton();
    posterRestorePromptVisibility.reset();
    posterRestoreUserPromptVisibility.reset();
    closePosterPreview();
    isPosterModeApplied = false;
    isFollowUpComposerRevealed = false;
    isHistoryTranscriptVisible = false;
    shouldAttachRestoredHistoryToSystemPrompt = false;
    shouldNormalizeInitialManualHeightBudget = true;
    responseTextCache = config.text;
    responseTextHasVisibleContent = trimmedNonEmpty(config.text).has_value() && !config.isFollowUpPlaceholderState();
    chatTranscriptCoordinator().reset();
    followUpTextView->setString(QString());
    configuration = config;
    applyManualHeightFromConfiguration();
    applyConfiguration(false);
    focusFollowUpComposerIfNeeded();
}

void AIResponseBubbleController::closeBubble(bool notify)
{
    if (m_hasClosed) return;
    m_hasClosed = true;
    if (m_windowMonitors) m_windowMonitors->remove();
    typingToken = QUuid::createUuid();
    isStreamingResponseText = false;
    cancelPendingDirectResponseRefresh();
    if (m_configurationCoordinator) m_configurationCoordinator->cancel();
    if (m_resize) m_resize->resetInteraction();
    isUserResizingWindow = false;
    if (m_transcript) {
        m_transcript->frameCommitScheduler().cancel();
        m_transcript->pendingScrollToBottom = false;
        m_transcript->pendingRenderContext.reset();
    }
    closePosterPreview();
    dropResponseDisplay();
    hideJumpToLatestButton();
    if (m_panel && m_panel->isVisible()) {
        QPointer<QWidget> panel = m_panel.get();
        UiAnimations::run(m_panel.get(), bubbleFadeDuration, [panel](double t) {
            if (panel) panel->setWindowOpacity(1 - t);
        });
        QPointer<AIResponseBubbleController> self(this);
        Scheduler::shared().after(fromSeconds(bubbleFadeDuration), [self, notify] {
            if (self) self->finishClose(notify);
        });
        return;
    }
    finishClose(notify);
}

void AIResponseBubbleController::finishClose(bool notify)
{
    if (m_panel) m_panel->hide();
    if (notify && onEvent) onEvent(QVariantMap{{QStringLiteral("type"), QStringLiteral("closed")}});
    if (onDidClose) onDidClose();
}

AIResponseBubbleEventDispatcher& AIResponseBubbleController::eventDispatcher()
{
    if (!m_eventDispatcher) {
        m_eventDispatcher = std::make_unique<AIResponseBubbleEventDispatcher>();
        QPointer<AIResponseBubbleController> self(this);
        m_eventDispatcher->snapshotProvider = [self](bool sync, bool includeResponseText) {
            return self ? self->captureViewState(sync, includeResponseText) : AIResponseBubbleViewStateSnapshot{};
        };
        m_eventDispatcher->eventSink = [self](const QVariantMap& event) {
            if (self && self->onEvent) self->onEvent(event);
        };
    }
    return *m_eventDispatcher;
}

void AIResponseBubbleController::emitConfigChangedEvent()
{
    eventDispatcher().sendConfigChangedEvent(configuration.promptVisible, configuration.userPromptVisible,
                                             configuration.width, configuration.height);
}

void AIResponseBubbleController::sendEvent(const QVariantMap& event)
{
    eventDispatcher().eventSink(event);
}

AIResponseBubbleViewStateSnapshot AIResponseBubbleController::captureViewState(bool sync, bool includeResponseText)
{
    if (sync) {
        configuration.systemPrompt = strippingHistoryContext(systemPromptField->stringValue());
        configuration.userPrompt = userPromptTextView->string();
        if (includeResponseText && !isStreamingResponseText) configuration.text = responseTextCache;
    }
    return {configuration.mode, systemPromptField->stringValue(), userPromptTextView->string(), responseTextCache};
}

void AIResponseBubbleController::focusFollowUpComposerIfNeeded()
{
    if (!shouldShowFollowUpPlaceholder() || followUpSection->isHidden() || followUpContainer->isHidden()) return;
    followUpTextView->setFocus(Qt::OtherFocusReason);
    updateFollowUpPlaceholder();
}

void AIResponseBubbleController::handlePanelMouseDown()
{
    if (m_hasClosed) return;
    KitWindows::activate(m_panel.get());
    refreshGlass();
    QPointer<AIResponseBubbleController> self(this);
    MainQueue::async([self] {
        if (self && !self->m_hasClosed) self->refreshGlass();
    });
}

void AIResponseBubbleController::handleOutsideClick(QWidget* eventWindow, QPointF location)
{
    if (configuration.pinned || !m_panel || m_hasClosed) return;
    if (eventWindow == m_panel.get()) return;
    if (isOwnedAuxiliaryWindow(eventWindow, location)) return;
    QPointF screenPoint = location;
    if (eventWindow) {
        QRectF frame = KitWindows::frameInCocoa(eventWindow);
        screenPoint = QPointF(frame.x() + location.x(), frame.y() + frame.height() - location.y());
    }
    QRectF frame = KitWindows::frameInCocoa(m_panel.get());
    bool inside = screenPoint.x() >= frame.left() && screenPoint.x() <= frame.right() &&
                  screenPoint.y() >= frame.top() && screenPoint.y() <= frame.bottom();
    if (!inside) closeBubble(true);
}

bool AIResponseBubbleController::handleKeyDown(quint16 keyCode)
{
    constexpr quint16 escapeKeyCode = 53;
    if (keyCode != escapeKeyCode || m_hasClosed) return false;
    if (closeVisiblePosterPreview()) return true;
    if (configuration.posterMode) {
        configuration.posterMode = false;
        applyConfiguration(false);
        return true;
    }
    return false;
}
