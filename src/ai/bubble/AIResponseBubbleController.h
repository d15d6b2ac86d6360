#pragma once

#include "ai/model/AIResponseBubbleChatRecord.h"
#include "ai/model/AIResponseBubbleConfiguration.h"
#include "ai/model/AIResponseBubbleDisplayTextLayout.h"
#include "ai/model/AIResponseBubbleViewStateSnapshot.h"
#include "ai/bubble/AIResponseBubbleConfigurationCoordinator.h"
#include "ai/bubble/AIResponseBubbleDirectResponseRefreshCoordinator.h"
#include "ai/bubble/AIResponseBubbleEventDispatcher.h"
#include "ai/bubble/AIResponseBubblePoster.h"
#include "ai/model/AIResponseBubbleResizeEdges.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AIResponseBubblePanel;
class AIResponseBubbleBackgroundView;
class AIResponseBubbleIconButton;
class AIResponseBubbleTextButton;
class AIResponseBubbleStatusBadgeView;
class AIResponseBubbleInsetTextView;
class AIResponseBubblePaddedTextField;
class AIResponseBubbleTextScrollView;
class AIResponseBubbleDisplayTextView;
class AIResponseBubbleChatTranscriptListView;
class AIResponseBubbleChatTranscriptCoordinator;
class AIResponseBubbleWindowMonitorCoordinator;
class AdaptiveGlassEffectView;
class AIResponseBubblePosterPreviewController;
class AIResponseBubbleResizeCoordinator;
class CustomSegmentedControl;
class LayerWidget;
class QLabel;
class QWidget;

// The window of one AI response bubble: the plug-in's answer, streamed or typed, editable and
// submittable, followed up in a chat, pinned and turned into a poster. Main thread only.
class AIResponseBubbleController : public QObject {
    Q_OBJECT
public:
    AIResponseBubbleController(const AIResponseBubbleConfiguration& configuration, std::optional<QPointF> anchorPoint);
    ~AIResponseBubbleController() override;

    std::function<void(const QVariantMap&)> onEvent;
    std::function<void()> onDidClose;
    std::function<void(QWidget*)> onShowHistory;

    AIResponseBubbleConfiguration configuration;
    const std::optional<QPointF> anchorPoint;

    AIResponseBubblePanel* window() const;
    void showBubble();
    void resetForNewRequest(const AIResponseBubbleConfiguration& configuration);
    void closeBubble(bool notify);
    void emitConfigChangedEvent();
    void focusFollowUpComposerIfNeeded();
    bool hasClosed() const { return m_hasClosed; }

    // A plug-in's partial update: built off the main thread, streaming text coalesced.
    void applyUpdate(const AIResponseBubbleUpdate& update);
    void applyConfigurationResult(const AIResponseBubbleConfigurationCoordinator::Result& result);
    void applyIncrementalResponse(const AIResponseBubbleConfiguration& previous, bool animate);
    void applyDirectResponseRefreshResult(const AIResponseBubbleDirectResponseRefreshCoordinator::Result& result);
    AIResponseBubbleConfigurationCoordinator& configurationCoordinator();
    AIResponseBubbleDirectResponseRefreshCoordinator& directResponseRefreshCoordinator();
    AIResponseBubbleEventDispatcher& eventDispatcher();

    // Configuration application and poster mode.
    void applyConfiguration(bool animate);
    void applyPromptVisibility(bool visible);
    void applyUserPromptVisibility(bool visible);
    void applyPinnedState(bool pinned);
    void syncPosterModeState();
    void syncModeSwitchSelection();
    void applyPosterMode(bool poster);
    void revealFollowUpComposerIfPlaceholder();
    bool shouldShowFollowUpPlaceholder() const;

    // Editing refreshers.
    void updateUserPromptPlaceholder();
    void updateUserPromptDocumentView();
    void updateFollowUpSection();
    void updateFollowUpToggle();
    void updateSubmitState();
    void updateFollowUpPlaceholder();
    void updateFollowUpSendButton();
    void handleModeSwitchChange(int index);
    void beginUserPromptEditing();

    // Appearance.
    void refreshAppearance();
    void refreshGlass();
    void applyTextColors();

    // Response area.
    void applyResponseContentStyle();
    void updateResponseDocumentView();
    void updateSectionSpacingConstraints();
    void updatePosterShareButton();
    void refreshDirectResponseDisplay(bool updatesDisplayView);
    void refreshUserPromptDisplayLayout();
    void hideJumpToLatestButton();
    void setResponseText(const QString& text);
    void applyStatusBadge(AIResponseBubbleState state, const QString& status);
    double responseWidth() const;
    void updateResponseDisplayFrame(std::optional<double> height, bool useLayout);
    AIResponseBubbleDisplayTextStyle responseDisplayTextStyle() const;
    bool canReuseResponseDisplayLayout() const;
    void applyResponseDisplayLayout(const AIResponseBubbleDisplayTextLayout& layout);

    // Streaming, typing and scrolling.
    void startTypingAnimation(const QString& finalText, AIResponseBubbleState finalState, const QString& finalStatus);
    void updateTranscriptResponse(const QString& text);
    void requestDirectResponseRefresh(bool shouldScrollToBottom, bool immediate);
    void scrollResponseToBottom(bool force);
    void scrollTranscriptToTop();
    bool isResponseScrolledNearBottom(double threshold) const;
    bool isDirectResponseAtHeightCap() const;
    bool isTranscriptAtHeightCap() const;
    void notePendingNewestResponseContent();
    void showJumpToLatestButton();
    void handleJumpToLatestResponse();
    bool hasPendingNewestResponseContent = false;
    void cancelPendingDirectResponseRefresh();
    // The window's frame in Cocoa screen coordinates.
    QRectF windowFrame() const;
    bool isResponseInFlight() const;
    bool shouldDeferResponseMeasurement() const;
    bool usesDirectResponseDisplay() const;
    bool isAwaitingResponse() const;
    bool canSubmitResponse() const;
    bool isTranscriptShowing() const;

    // Sizing and placement.
    void updateSystemPromptHeight();
    void updateUserPromptHeight();
    void updateFollowUpHeight();
    void updateResponseHeight(bool updatesDisplayView);
    void applyMainContentFillMode(double naturalHeight);
    void applyFlexibleHeightBudget();
    QSizeF resolvedWindowSize();
    void updateWindowSize(bool preservesTopEdge);
    void normalizeInitialManualHeightBudget();
    void releaseManualHeight();
    void prepareLayoutForDisplay();
    void settleWindowLayout();
    double naturalWindowHeight(std::optional<double> responseHeight = std::nullopt,
                               std::optional<double> userPromptHeight = std::nullopt);
    double contentColumnHeight(std::optional<double> responseHeight, std::optional<double> userPromptHeight);
    double headerSectionsHeight(std::optional<double> userPromptHeight);
    double maximumPosterWindowHeight() const;
    double responseHeightBudget();
    double minimumInteractiveWindowHeight() const;
    double maximumWindowHeight() const;
    double posterEffectiveWidth();
    double resolvePosterWidthForResize(AIResponseBubbleResizeEdges edges, double height, double width);
    // Live resize from the window's edge zones.
    AIResponseBubbleResizeCoordinator& resizeCoordinator();
    void beginLiveResize();
    void liveResizeFrameChanged();
    void endLiveResize();
    double measuredPosterHeight(double width);
    // Lays the sections out in the window from the current heights and visibilities.
    void layoutContent();

    // Snapshot of the editors; with sync, copies them into the configuration first.
    AIResponseBubbleViewStateSnapshot captureViewState(bool syncConfiguration, bool includeResponseText);
    void sendEvent(const QVariantMap& event);

    // Window-level handlers.
    void handlePanelMouseDown();
    void handleOutsideClick(QWidget* eventWindow, QPointF location);
    // True when the key was Escape and was handled; the event goes on to the application anyway.
    bool handleKeyDown(quint16 keyCode);

    // State (read by tests and the manager).
    bool isStreamingResponseText = false;
    bool isPosterModeApplied = false;
    std::optional<bool> posterRestorePromptVisibility;
    std::optional<bool> posterRestoreUserPromptVisibility;
    std::optional<double> posterRestoreTopEdge;
    std::optional<double> posterReferenceTopEdge;
    bool clearsPosterReferenceTopEdgeAfterResize = false;
    QString posterTimestamp;
    double baseUserPromptHeight = 0;
    double baseResponseHeight = 0;
    double baseResponseContentHeight = 0;
    double baseWindowHeightCache = 116;
    double activeEffectiveWidth = 0;
    bool isFollowUpComposerRevealed = false;
    QString responseTextCache;
    bool responseTextHasVisibleContent = false;
    std::optional<AIResponseBubbleDisplayTextLayout> responseDisplayLayout;
    bool isResponsePinnedToBottom = true;
    bool shouldNormalizeInitialManualHeightBudget = true;
    bool isHistoryTranscriptVisible = false;
    bool shouldAttachRestoredHistoryToSystemPrompt = false;
    QUuid typingToken = QUuid::createUuid();
    std::optional<double> manualWindowHeight;
    bool isUserResizingWindow = false;
    bool mainContentFills = false;

    // Layout values (the constants of the layout's rules).
    double systemPromptHeightConstraint = 0;
    double userPromptHeightConstraint = 0;
    double followUpHeightConstraint = 0;
    double responseHeightConstraint = 0;
    double responseTopConstraint = 10;
    double headerSpacing = 10;
    double toolbarStackTopConstraint = 12;
    double toolbarSectionHeightConstraint = 51;
    double posterFooterTopToContentConstraint = 6;
    double posterFooterTopToResponseConstraint = 22;
    double toolbarTopGap = 10;
    bool modeSwitchToFollowUpActive = false;

    // Views.
    AIResponseBubbleBackgroundView* backgroundView = nullptr;
    QWidget* mainContentColumn = nullptr;
    QWidget* headerStack = nullptr;
    QWidget* systemPromptSection = nullptr;
    QWidget* userPromptSection = nullptr;
    QWidget* responseSection = nullptr;
    QWidget* followUpSection = nullptr;
    QWidget* toolbarSection = nullptr;
    QWidget* toolbarSeparator = nullptr;
    QWidget* toolbarStack = nullptr;
    QWidget* posterFooterSection = nullptr;
    QWidget* avatarView = nullptr;
    QWidget* metaStack = nullptr;
    LayerWidget* actionsStack = nullptr;
    QWidget* posterActionsStack = nullptr;
    QLabel* titleLabel = nullptr;
    AIResponseBubbleStatusBadgeView* statusBadgeView = nullptr;
    AIResponseBubbleIconButton* userPromptToggleButton = nullptr;
    AIResponseBubbleIconButton* promptToggleButton = nullptr;
    AIResponseBubbleIconButton* historyButton = nullptr;
    AIResponseBubbleIconButton* pinButton = nullptr;
    AdaptiveGlassEffectView* systemPromptContainer = nullptr;
    AIResponseBubblePaddedTextField* systemPromptField = nullptr;
    AdaptiveGlassEffectView* userPromptContainer = nullptr;
    AIResponseBubbleInsetTextView* userPromptTextView = nullptr;
    AIResponseBubbleDisplayTextView* userPromptDisplayView = nullptr;
    AIResponseBubbleTextScrollView* userPromptScrollView = nullptr;
    QLabel* userPromptPlaceholderLabel = nullptr;
    QWidget* userPromptBadgeView = nullptr;
    AIResponseBubbleIconButton* regenerateButton = nullptr;
    AIResponseBubbleIconButton* followUpToggleButton = nullptr;
    AdaptiveGlassEffectView* followUpContainer = nullptr;
    AIResponseBubbleInsetTextView* followUpTextView = nullptr;
    AIResponseBubbleTextScrollView* followUpScrollView = nullptr;
    QLabel* followUpPlaceholderLabel = nullptr;
    AIResponseBubbleIconButton* followUpSendButton = nullptr;
    AdaptiveGlassEffectView* responseContainer = nullptr;
    AIResponseBubbleDisplayTextView* responseDisplayView = nullptr;
    AIResponseBubbleInsetTextView* responseTextView = nullptr;
    AIResponseBubbleChatTranscriptListView* responseTranscriptListView = nullptr;
    AIResponseBubbleTextScrollView* responseScrollView = nullptr;
    QWidget* responseBadgeView = nullptr;
    AIResponseBubbleTextButton* responseJumpToLatestButton = nullptr;
    CustomSegmentedControl* modeSwitch = nullptr;
    AIResponseBubbleTextButton* submitButton = nullptr;
    AIResponseBubbleIconButton* posterShareButton = nullptr;
    AIResponseBubbleIconButton* headerPosterShareButton = nullptr;
    AIResponseBubbleIconButton* posterCloseButton = nullptr;
    QLabel* posterGeneratedLabel = nullptr;
    QLabel* posterDateValueLabel = nullptr;
    QLabel* posterMadeWithLabel = nullptr;
    QLabel* posterBrandLabel = nullptr;
    QLabel* posterBrandSuffixLabel = nullptr;

    AIResponseBubbleChatTranscriptCoordinator& chatTranscriptCoordinator();

    // The time text of posters: "yyyy.MM.dd HH:mm".
    static QString posterTimestampText(const QDateTime& time);

    // User actions (the controls' targets).
    void togglePromptVisibility();
    void toggleUserPromptVisibility();
    void togglePin();
    void handleShowHistory();
    void handleSubmit();
    void handleRegenerate();
    void revealFollowUpComposer();
    void handleFollowUpSubmit();
    void handlePosterClose();
    void handlePosterShare(QWidget* sender);
    void restoreHistorySession(const std::vector<AIResponseBubbleChatRecord>& records,
                               const std::optional<QString>& title);
    QString historyContextSystemPrompt();
    void sharePosterImage(QWidget* anchor);
    void presentPosterPreview();
    std::optional<QByteArray> renderPosterPNGData();
    AIResponseBubblePosterContent posterContent() const;
    AIResponseBubblePoster::Screen posterScreen() const;
    AIResponseBubblePosterPreviewController* posterPreviewController() const;
    void closePosterPreview();
    // A text toast at the top right for two seconds, posted on the main queue.
    static void postNotice(const QString& message);

private:
    QPointF initialWindowOriginForShow();
    // A click in a window the bubble opened itself (the poster preview) is not outside.
    bool isOwnedAuxiliaryWindow(QWidget* eventWindow, QPointF location) const;
    bool closeVisiblePosterPreview();
    void buildViews();
    void setupHeader();
    void setupSystemPromptSection();
    void setupUserPromptSection();
    void setupResponseSection();
    void setupFollowUpComposer();
    void setupToolbar();
    void setupPosterFooter();
    void applyManualHeightFromConfiguration();
    void applyConfiguredWidth(double width);
    void dropResponseDisplay();
    void typeNextChunk(QUuid token, std::shared_ptr<const QStringList> chunks, int index, QString finalText,
                       AIResponseBubbleState finalState, QString finalStatus);
    void responseScrollBoundsDidChange();
    void scrollFollowUp();
    void finishClose(bool notify);
    double measureTextBox(AIResponseBubbleInsetTextView* view, AIResponseBubbleTextScrollView* scroll,
                          double fallbackWidth, double minimumHeight);
    double textBoxScrollerLimitHeight(double measured) const;
    void layoutHeader(double width);
    double headerFittingHeight();
    double posterFooterFittingHeight() const;

    std::unique_ptr<AIResponseBubblePanel> m_panel;
    std::unique_ptr<AIResponseBubbleChatTranscriptCoordinator> m_transcript;
    std::unique_ptr<AIResponseBubbleWindowMonitorCoordinator> m_windowMonitors;
    std::unique_ptr<AIResponseBubbleConfigurationCoordinator> m_configurationCoordinator;
    std::unique_ptr<AIResponseBubbleDirectResponseRefreshCoordinator> m_directResponseRefreshCoordinator;
    std::unique_ptr<AIResponseBubbleEventDispatcher> m_eventDispatcher;
    std::unique_ptr<AIResponseBubblePosterPreviewController> m_posterPreview;
    std::unique_ptr<AIResponseBubbleResizeCoordinator> m_resize;
    bool m_hasClosed = false;
    bool m_systemPromptFocused = false;
    bool m_responseVisible = false;
    bool m_userPromptVisible = false;
    bool m_followUpVisible = false;
};
