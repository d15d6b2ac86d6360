#pragma once

#include "ai/model/AIResponseBubbleConfiguration.h"
#include "ai/model/AIResponseBubbleViewStateSnapshot.h"
#include "foundation/Queues.h"

#include <functional>
#include <memory>
#include <optional>

class AIResponseBubbleFrameCommitScheduler;

// Merges a plug-in's partial updates and builds the configuration they give off the main
// thread; only the newest build's result comes back. Every operation runs on the main thread.
class AIResponseBubbleConfigurationCoordinator {
public:
    enum class ApplyStrategy { fullConfiguration, incrementalResponse };
    struct Request {
        AIResponseBubbleConfiguration baseConfiguration;
        AIResponseBubbleViewStateSnapshot visibleSnapshot;
        AIResponseBubbleUpdate update;
        bool isStreamingResponseText = false;
        bool isFollowUpComposerRevealed = false;
        qsizetype responseTextUTF16Count = 0;
    };
    struct Result {
        AIResponseBubbleConfiguration configuration;
        ApplyStrategy applyStrategy = ApplyStrategy::fullConfiguration;
        bool animateText = false;
        bool shouldReleaseManualHeightBudget = false;
        bool shouldSyncManualHeight = false;
    };

    explicit AIResponseBubbleConfigurationCoordinator(std::function<void(const Result&)> onResult);
    ~AIResponseBubbleConfigurationCoordinator();

    // Response fields only (no structural field, no animation).
    static bool isIncrementalResponseOnly(const AIResponseBubbleUpdate& update);
    static Result build(const Request& request);
    // How long a streaming update may wait for more, by the answer's length.
    static double coalescingInterval(qsizetype utf16Count);

    // Merges the request into the pending one; builds at once, or coalesces a streaming update.
    void submit(const Request& request, bool coalesce);
    void flushPendingRequest();
    void cancel();
    AIResponseBubbleFrameCommitScheduler& frameCommitScheduler();

    std::optional<Request> pendingRequest;
    int latestRevision = 0;
    int buildCount = 0;
    // Tests: waits until the builds handed to the queue are done (their results are then queued
    // on the main thread).
    void waitForBuilds();

private:
    std::function<void(const Result&)> m_onResult;
    SerialQueue m_buildQueue{QStringLiteral("cn.corvane.quivyx.ai-bubble.configuration-refresh")};
    std::unique_ptr<AIResponseBubbleFrameCommitScheduler> m_scheduler;
    std::shared_ptr<AIResponseBubbleConfigurationCoordinator*> m_self;
};
