#include "diagnostics/InMemoryLogStore.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"

struct InMemoryLogStore::State {
    mutable std::shared_mutex guard;
    std::deque<LogEntry> logs;
    bool isNotificationScheduled = false;
};

InMemoryLogStore& InMemoryLogStore::shared()
{
    static InMemoryLogStore* instance = new InMemoryLogStore();
    return *instance;
}

InMemoryLogStore::InMemoryLogStore() : m_state(std::make_shared<State>()) {}
InMemoryLogStore::~InMemoryLogStore() = default;

void InMemoryLogStore::addLog(const LogEntry& entry)
{
    bool schedule = false;
    {
        std::unique_lock lock(m_state->guard);
        m_state->logs.push_back(entry);
        if (m_state->logs.size() > static_cast<size_t>(maxEntries)) m_state->logs.pop_front();
        schedule = requestRefreshNotification(*m_state);
    }
    if (schedule) scheduleRefreshNotification(m_state);
}

QList<LogEntry> InMemoryLogStore::snapshot() const
{
    std::shared_lock lock(m_state->guard);
    return QList<LogEntry>(m_state->logs.begin(), m_state->logs.end());
}

void InMemoryLogStore::clear()
{
    bool schedule = false;
    {
        std::unique_lock lock(m_state->guard);
        m_state->logs.clear();
        schedule = requestRefreshNotification(*m_state);
    }
    if (schedule) scheduleRefreshNotification(m_state);
}

void InMemoryLogStore::clearSynchronously()
{
    clear();
}

bool InMemoryLogStore::requestRefreshNotification(State& state)
{
    // A throttle, not a debounce: the first change of a burst schedules the one notification.
    if (state.isNotificationScheduled) return false;
    state.isNotificationScheduled = true;
    return true;
}

void InMemoryLogStore::scheduleRefreshNotification(const std::shared_ptr<State>& state)
{
    // Scheduled after the guard is released, so the scheduler never runs under it.
    std::weak_ptr<State> weak = state;
    Scheduler::shared().after(fromSeconds(refreshCoalescingInterval), [weak] {
        auto strong = weak.lock();
        if (!strong) return;
        bool wasScheduled = false;
        {
            std::unique_lock lock(strong->guard);
            wasScheduled = strong->isNotificationScheduled;
            strong->isNotificationScheduled = false;
        }
        if (wasScheduled) NotificationCenter::defaultCenter().post(didUpdateLogsNotification);
    });
}
