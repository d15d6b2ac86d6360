#pragma once

#include "ai/model/AIResponseBubbleDisplayTextLayout.h"
#include "foundation/Queues.h"

#include <functional>
#include <memory>
#include <optional>

class AIResponseBubbleFrameCommitScheduler;

// Lays out a streaming answer for its display view, off the main thread when the fonts allow
// it; at most one request waits, and only the newest layout is delivered. Main thread only.
class AIResponseBubbleDirectResponseRefreshCoordinator {
public:
    struct Request {
        QString text;
        bool hasVisibleContent = false;
        bool usesDisplayLayout = false;
        double viewWidth = 0;
        AIResponseBubbleDisplayTextStyle style;
        bool shouldScrollToBottom = false;
        bool shouldSkipWindowResize = false;
    };
    struct Result {
        enum class Kind { cleared, textView, displayLayout } kind = Kind::cleared;
        std::optional<AIResponseBubbleDisplayTextLayout> layout;
        bool shouldScrollToBottom = false;
        bool shouldSkipWindowResize = false;
    };
    using Builder = std::function<AIResponseBubbleDisplayTextLayout(const QString&,
                                                                    const AIResponseBubbleDisplayTextStyle&, double)>;

    AIResponseBubbleDirectResponseRefreshCoordinator(Builder builder, std::function<void(const Result&)> onResult);
    ~AIResponseBubbleDirectResponseRefreshCoordinator();

    // Replaces the pending request (a pending scroll is kept); refreshes at once when immediate,
    // else on the next frame or after the length's fallback delay.
    void request(Request request, bool immediate);
    void flushPendingRefresh();
    void cancelPendingRefresh();
    AIResponseBubbleFrameCommitScheduler& frameCommitScheduler();
    static double fallbackDelay(qsizetype utf16Count);
    // Whether layouts may be built on the coordinator's own thread.
    static bool supportsThreadedTextLayout();
    static inline bool s_threadedTextLayout = true;

    std::optional<Request> pendingRequest;
    int buildCount = 0;
    void waitForBuilds();

private:
    void deliver(const Result& result, int revision);
    Builder m_builder;
    std::function<void(const Result&)> m_onResult;
    SerialQueue m_buildQueue{QStringLiteral("cn.corvane.quivyx.ai-bubble.direct-response-refresh")};
    std::unique_ptr<AIResponseBubbleFrameCommitScheduler> m_scheduler;
    int m_revision = 0;
    std::shared_ptr<AIResponseBubbleDirectResponseRefreshCoordinator*> m_self;
};
