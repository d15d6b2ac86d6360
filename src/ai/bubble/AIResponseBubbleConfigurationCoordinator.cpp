#include "ai/bubble/AIResponseBubbleConfigurationCoordinator.h"

#include "ai/bubble/AIResponseBubbleFrameCommitScheduler.h"

AIResponseBubbleConfigurationCoordinator::AIResponseBubbleConfigurationCoordinator(
    std::function<void(const Result&)> onResult)
    : m_onResult(std::move(onResult)), m_self(std::make_shared<AIResponseBubbleConfigurationCoordinator*>(this))
{}

AIResponseBubbleConfigurationCoordinator::~AIResponseBubbleConfigurationCoordinator()
{
    *m_self = nullptr;
    if (m_scheduler) m_scheduler->cancel();
}

bool AIResponseBubbleConfigurationCoordinator::isIncrementalResponseOnly(const AIResponseBubbleUpdate& u)
{
    return !u.hasStructuralFields() && u.animateText != true && u.hasResponseFields();
}

double AIResponseBubbleConfigurationCoordinator::coalescingInterval(qsizetype n)
{
    if (n < 2000) return 1.0 / 30.0;
    if (n < 8000) return 0.05;
    if (n < 20000) return 1.0 / 12.0;
    return 0.125;
}

AIResponseBubbleConfigurationCoordinator::Result AIResponseBubbleConfigurationCoordinator::build(const Request& r)
{
    Result result;
    AIResponseBubbleConfiguration c = r.baseConfiguration;
    c.mode = r.visibleSnapshot.mode;
    c.systemPrompt = strippingHistoryContext(r.visibleSnapshot.systemPrompt);
    c.userPrompt = r.visibleSnapshot.userPrompt;
    if (!r.isStreamingResponseText) c.text = r.visibleSnapshot.responseText;
    c.apply(r.update);
    result.configuration = c;
    result.applyStrategy =
        isIncrementalResponseOnly(r.update) ? ApplyStrategy::incrementalResponse : ApplyStrategy::fullConfiguration;
    result.animateText = r.update.text.has_value() && r.update.animateText == true;
    result.shouldReleaseManualHeightBudget = r.update.text && isBlank(*r.update.text) && !r.update.height;
    result.shouldSyncManualHeight = r.update.height.has_value();
    return result;
}

AIResponseBubbleFrameCommitScheduler& AIResponseBubbleConfigurationCoordinator::frameCommitScheduler()
{
    if (!m_scheduler) {
        std::weak_ptr<AIResponseBubbleConfigurationCoordinator*> self = m_self;
        m_scheduler = std::make_unique<AIResponseBubbleFrameCommitScheduler>(
            AIResponseBubbleSharedFrameTicker::shared(), 1.0 / 60.0, [self] {
                if (auto s = self.lock(); s && *s) (*s)->flushPendingRequest();
            });
    }
    return *m_scheduler;
}

void AIResponseBubbleConfigurationCoordinator::submit(const Request& request, bool coalesce)
{
    Q_ASSERT(MainQueue::isCurrent());
    qsizetype interval = request.responseTextUTF16Count;
    if (!pendingRequest) {
        pendingRequest = request;
    } else {
        Request merged = request;
        merged.update = AIResponseBubbleUpdate::merged(request.update, pendingRequest->update);
        merged.isStreamingResponseText = request.isStreamingResponseText || pendingRequest->isStreamingResponseText;
        merged.isFollowUpComposerRevealed =
            request.isFollowUpComposerRevealed || pendingRequest->isFollowUpComposerRevealed;
        merged.responseTextUTF16Count =
            std::max(request.responseTextUTF16Count, pendingRequest->responseTextUTF16Count);
        pendingRequest = merged;
    }
    if (!coalesce) {
        flushPendingRequest();
        return;
    }
    auto& scheduler = frameCommitScheduler();
    scheduler.hasPendingCommit = true;
    scheduler.scheduleFallbackCommit(coalescingInterval(interval));
}

void AIResponseBubbleConfigurationCoordinator::flushPendingRequest()
{
    Q_ASSERT(MainQueue::isCurrent());
    if (m_scheduler) m_scheduler->cancel();
    if (!pendingRequest) return;
    Request request = std::move(*pendingRequest);
    pendingRequest.reset();
    int revision = ++latestRevision;
    ++buildCount;
    std::weak_ptr<AIResponseBubbleConfigurationCoordinator*> self = m_self;
    m_buildQueue.async([self, request = std::move(request), revision] {
        Result result = build(request);
        MainQueue::async([self, result, revision] {
            auto s = self.lock();
            if (!s || !*s || (*s)->latestRevision != revision) return;
            if ((*s)->m_onResult) (*s)->m_onResult(result);
        });
    });
}

void AIResponseBubbleConfigurationCoordinator::cancel()
{
    pendingRequest.reset();
    if (m_scheduler) m_scheduler->cancel();
    ++latestRevision;
}

void AIResponseBubbleConfigurationCoordinator::waitForBuilds()
{
    m_buildQueue.sync([] {});
}
