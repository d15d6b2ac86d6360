#include "ai/bubble/AIResponseBubbleDirectResponseRefreshCoordinator.h"

#include "ai/bubble/AIResponseBubbleFrameCommitScheduler.h"

bool AIResponseBubbleDirectResponseRefreshCoordinator::supportsThreadedTextLayout()
{
    // Qt 6 dropped QFontDatabase::supportsThreadedFontRendering(): its font engines serve any
    // thread. A test may turn the threads off to lay out on the main thread.
    return s_threadedTextLayout;
}

AIResponseBubbleDirectResponseRefreshCoordinator::AIResponseBubbleDirectResponseRefreshCoordinator(
    Builder builder, std::function<void(const Result&)> onResult)
    : m_builder(std::move(builder)),
      m_onResult(std::move(onResult)),
      m_self(std::make_shared<AIResponseBubbleDirectResponseRefreshCoordinator*>(this))
{}

AIResponseBubbleDirectResponseRefreshCoordinator::~AIResponseBubbleDirectResponseRefreshCoordinator()
{
    *m_self = nullptr;
    if (m_scheduler) m_scheduler->cancel();
}

double AIResponseBubbleDirectResponseRefreshCoordinator::fallbackDelay(qsizetype n)
{
    if (n < 2000) return 1.0 / 24.0;
    if (n < 8000) return 0.0625;
    if (n < 20000) return 0.1;
    return 1.0 / 6.0;
}

AIResponseBubbleFrameCommitScheduler& AIResponseBubbleDirectResponseRefreshCoordinator::frameCommitScheduler()
{
    if (!m_scheduler) {
        std::weak_ptr<AIResponseBubbleDirectResponseRefreshCoordinator*> self = m_self;
        m_scheduler = std::make_unique<AIResponseBubbleFrameCommitScheduler>(
            AIResponseBubbleSharedFrameTicker::shared(), 1.0 / 60.0, [self] {
                if (auto s = self.lock(); s && *s) (*s)->flushPendingRefresh();
            });
    }
    return *m_scheduler;
}

void AIResponseBubbleDirectResponseRefreshCoordinator::request(Request r, bool immediate)
{
    if (pendingRequest) r.shouldScrollToBottom = r.shouldScrollToBottom || pendingRequest->shouldScrollToBottom;
    qsizetype length = r.text.size();
    pendingRequest = std::move(r);
    if (immediate) {
        flushPendingRefresh();
        return;
    }
    auto& scheduler = frameCommitScheduler();
    scheduler.hasPendingCommit = true;
    scheduler.scheduleFallbackCommit(fallbackDelay(length));
}

void AIResponseBubbleDirectResponseRefreshCoordinator::flushPendingRefresh()
{
    Q_ASSERT(MainQueue::isCurrent());
    if (m_scheduler) m_scheduler->cancel();
    if (!pendingRequest) return;
    Request r = std::move(*pendingRequest);
    pendingRequest.reset();
    int revision = ++m_revision;
    if (!r.hasVisibleContent) {
        deliver({Result::Kind::cleared, std::nullopt, r.shouldScrollToBottom, r.shouldSkipWindowResize}, revision);
        return;
    }
    if (!r.usesDisplayLayout) {
        deliver({Result::Kind::textView, std::nullopt, r.shouldScrollToBottom, r.shouldSkipWindowResize}, revision);
        return;
    }
    ++buildCount;
    auto work = [self = std::weak_ptr(m_self), builder = m_builder, r, revision] {
        Result result{Result::Kind::displayLayout, builder(r.text, r.style, r.viewWidth), r.shouldScrollToBottom,
                      r.shouldSkipWindowResize};
        MainQueue::async([self, result, revision] {
            if (auto s = self.lock(); s && *s) (*s)->deliver(result, revision);
        });
    };
    if (supportsThreadedTextLayout())
        m_buildQueue.async(std::move(work));
    else
        work();
}

void AIResponseBubbleDirectResponseRefreshCoordinator::deliver(const Result& result, int revision)
{
    if (revision != m_revision || !m_onResult) return;
    m_onResult(result);
}

void AIResponseBubbleDirectResponseRefreshCoordinator::cancelPendingRefresh()
{
    Q_ASSERT(MainQueue::isCurrent());
    if (m_scheduler) m_scheduler->cancel();
    pendingRequest.reset();
    ++m_revision;
}

void AIResponseBubbleDirectResponseRefreshCoordinator::waitForBuilds()
{
    m_buildQueue.sync([] {});
}
