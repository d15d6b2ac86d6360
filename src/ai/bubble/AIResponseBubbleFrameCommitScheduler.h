#pragma once

#include "foundation/Scheduler.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

// The display-frame tick every bubble shares: while anyone listens, listeners run every 1/60 s
// on the scheduler's clock.
class AIResponseBubbleSharedFrameTicker {
public:
    static AIResponseBubbleSharedFrameTicker& shared();
    static constexpr double frameInterval = 1.0 / 60.0;

    using ListenerID = quint64;
    ListenerID addListener(std::function<void()> listener);
    void removeListener(ListenerID id);
    int listenerCount() const { return int(m_listeners.size()); }
    bool isTicking() const { return m_timer.has_value(); }

private:
    void tick();
    std::map<ListenerID, std::function<void()>> m_listeners;
    ListenerID m_next = 1;
    std::optional<Scheduler::Handle> m_timer;
    Scheduler* m_timerScheduler = nullptr;
};

// Coalesces commits to display frames. A burst of requests commits once, on the first frame
// after the delay counted from the burst's first request; a fallback one frame later covers a
// frame that never comes.
class AIResponseBubbleFrameCommitScheduler {
public:
    AIResponseBubbleFrameCommitScheduler(AIResponseBubbleSharedFrameTicker& ticker, double fallbackInterval,
                                         std::function<void()> onCommit);
    ~AIResponseBubbleFrameCommitScheduler();

    AIResponseBubbleSharedFrameTicker& ticker;
    double fallbackInterval;
    std::function<void()> onCommit;
    std::optional<AIResponseBubbleSharedFrameTicker::ListenerID> listenerID;
    bool hasPendingCommit = false;  // set by the caller before scheduling
    std::optional<Scheduler::Handle> fallbackWorkItem;

    // Nothing when a commit is already scheduled: a burst is not pushed back.
    void scheduleFallbackCommit(double delay);
    void cancel();

private:
    void commitIfDue(bool fallback);
    Instant m_dueUptime;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
