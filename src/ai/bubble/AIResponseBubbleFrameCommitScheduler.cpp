#include "ai/bubble/AIResponseBubbleFrameCommitScheduler.h"

AIResponseBubbleSharedFrameTicker& AIResponseBubbleSharedFrameTicker::shared()
{
    static AIResponseBubbleSharedFrameTicker ticker;
    return ticker;
}

AIResponseBubbleSharedFrameTicker::ListenerID AIResponseBubbleSharedFrameTicker::addListener(
    std::function<void()> listener)
{
    ListenerID id = m_next++;
    m_listeners.emplace(id, std::move(listener));
    // A test may have installed another clock since the tick started.
    if (m_timer && m_timerScheduler != &Scheduler::shared()) m_timer.reset();
    if (!m_timer) {
        m_timerScheduler = &Scheduler::shared();
        m_timer = m_timerScheduler->every(fromSeconds(frameInterval), [this] { tick(); });
    }
    return id;
}

void AIResponseBubbleSharedFrameTicker::removeListener(ListenerID id)
{
    m_listeners.erase(id);
    if (m_listeners.empty() && m_timer) {
        if (m_timerScheduler == &Scheduler::shared()) m_timerScheduler->cancel(*m_timer);
        m_timer.reset();
    }
}

void AIResponseBubbleSharedFrameTicker::tick()
{
    // Listeners may remove themselves (or others) while running.
    std::vector<ListenerID> ids;
    for (const auto& [id, fn] : m_listeners) ids.push_back(id);
    for (ListenerID id : ids) {
        auto it = m_listeners.find(id);
        if (it == m_listeners.end()) continue;
        auto fn = it->second;
        fn();
    }
}

AIResponseBubbleFrameCommitScheduler::AIResponseBubbleFrameCommitScheduler(AIResponseBubbleSharedFrameTicker& t,
                                                                           double interval,
                                                                           std::function<void()> commit)
    : ticker(t), fallbackInterval(interval), onCommit(std::move(commit))
{}

AIResponseBubbleFrameCommitScheduler::~AIResponseBubbleFrameCommitScheduler()
{
    *m_alive = false;
    cancel();
}

void AIResponseBubbleFrameCommitScheduler::scheduleFallbackCommit(double delay)
{
    if (fallbackWorkItem) return;
    m_dueUptime = Scheduler::shared().uptime() + fromSeconds(delay);
    std::weak_ptr<bool> alive = m_alive;
    fallbackWorkItem = Scheduler::shared().after(fromSeconds(delay + fallbackInterval), [this, alive] {
        if (alive.expired()) return;
        fallbackWorkItem.reset();
        commitIfDue(true);
    });
    if (!listenerID)
        listenerID = ticker.addListener([this, alive] {
            if (!alive.expired()) commitIfDue(false);
        });
}

void AIResponseBubbleFrameCommitScheduler::commitIfDue(bool fallback)
{
    if (!fallback && Scheduler::shared().uptime() < m_dueUptime) return;
    bool pending = hasPendingCommit;
    cancel();
    if (pending && onCommit) onCommit();
}

void AIResponseBubbleFrameCommitScheduler::cancel()
{
    hasPendingCommit = false;
    if (fallbackWorkItem) {
        Scheduler::shared().cancel(*fallbackWorkItem);
        fallbackWorkItem.reset();
    }
    if (listenerID) {
        ticker.removeListener(*listenerID);
        listenerID.reset();
    }
}
