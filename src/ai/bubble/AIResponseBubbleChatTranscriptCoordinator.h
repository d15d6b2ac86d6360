#pragma once

#include "ai/model/AIResponseBubbleChatRecord.h"
#include "ui/Appearance.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class AIResponseBubbleTextScrollView;
class AIResponseBubbleDisplayTextView;
class AIResponseBubbleFrameCommitScheduler;

// The flipped list the chat rows live in (the response scroll view's document in transcript mode).
class AIResponseBubbleChatTranscriptListView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// Keeps the chat messages and lays their rows out in the list view.
class AIResponseBubbleChatTranscriptCoordinator {
public:
    struct RenderContext {
        bool isHighFrequencyUpdate = false;
        qsizetype responseTextUTF16Count = 0;
    };

    AIResponseBubbleChatTranscriptCoordinator(AIResponseBubbleChatTranscriptListView* listView,
                                              AIResponseBubbleTextScrollView* scrollView,
                                              std::function<bool()> isHighFrequencyUpdate,
                                              std::function<Appearance()> appearanceProvider);
    ~AIResponseBubbleChatTranscriptCoordinator();

    static constexpr double rowSpacing = 8;
    static constexpr double topInset = 5;

    std::vector<AIResponseBubbleChatMessage> messages;
    double contentHeight = 0;
    bool pendingScrollToBottom = false;
    std::optional<RenderContext> pendingRenderContext;
    std::function<void()> onDidRender;
    size_t rowCount() const { return m_rows.size(); }
    AIResponseBubbleFrameCommitScheduler& frameCommitScheduler();

    void reset();
    void setMessages(const std::vector<AIResponseBubbleChatMessage>& messages, bool highFrequency,
                     qsizetype utf16Count);
    void seedMessagesIfEmpty(const QString& userPrompt, const QString& responseText);
    void appendUserMessage(const QString& text, bool renderNow, bool highFrequency, qsizetype utf16Count);
    void upsertLastAssistantMessage(const QString& text);
    void upsertExchange(const QString& responseText, const QString& userPrompt, bool highFrequency,
                        qsizetype utf16Count);
    void scheduleRender(bool scrollToBottom, bool immediate, bool highFrequency, qsizetype utf16Count);
    void flushPendingRender();
    void render(bool highFrequency, qsizetype utf16Count);
    void invalidateAllRows();
    void scrollToBottom();

    // The fallback delay of a coalesced render for a response length.
    static double renderInterval(qsizetype utf16Count);

private:
    struct Row {
        QUuid id;
        AIResponseBubbleDisplayTextView* view = nullptr;
        QString text;
        double width = 0;
        quint64 signature = 0;
        double height = 0;
    };
    void layoutRows();

    QPointer<AIResponseBubbleChatTranscriptListView> m_listView;
    QPointer<AIResponseBubbleTextScrollView> m_scrollView;
    std::function<bool()> m_isHighFrequencyUpdate;
    std::function<Appearance()> m_appearanceProvider;
    std::vector<Row> m_rows;
    std::unique_ptr<AIResponseBubbleFrameCommitScheduler> m_scheduler;
};
