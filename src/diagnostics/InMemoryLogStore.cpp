#include "diagnostics/InMemoryLogStore.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"

struct InMemoryLogStore::State {
    mutable std::shared_mutex guard;
    std::deque<LogEntry> logs;
    bool isNotificationScheduled = false;
};

InMemoryLogStore& InMemoryLogStore::shared() {
    static InMemoryLogStore* instance = new InMemoryLogStore();
    return *instance;
}

InMemoryLogStore::InMemoryLogStore() : state_(std::make_shared<State>()) {}
InMemoryLogStore::~InMemoryLogStore() = default;

void InMemoryLogStore::addLog(const LogEntry& entry) {
    bool schedule = false;
    {
        std::unique_lock lock(state_->guard);
        state_->logs.push_back(entry);
        if (state_->logs.size() > static_cast<size_t>(maxEntries)) state_->logs.pop_front();
        schedule = requestRefreshNotification(*state_);
    }
    if (schedule) scheduleRefreshNotification(state_);
}

QList<LogEntry> InMemoryLogStore::snapshot() const {
    std::shared_lock lock(state_->guard);
    return QList<LogEntry>(state_->logs.begin(), state_->logs.end());
}

void InMemoryLogStore::clear() {
    bool schedule = false;
    {
        std::unique_lock lock(state_->guard);
        state_->logs.clear();
        schedule = requestRefreshNotification(*state_);
    }
    if (schedule) scheduleRefreshNotification(state_);
}

void InMemoryLogStore::clearSynchronously() { clear(); }

bool InMemoryLogStore::requestRefreshNotification(State& state) {
    // A throttle, not a debounce: the first change of a burst schedules the one notification.
    if (state.isNotificationScheduled) return false;
    state.isNotificationScheduled = true;
    return true;
}

void InMemoryLogStore::scheduleRefreshNotification(const std::shared_ptr<State>& state) {
    // Scheduled after the guard is released, so the scheduler never runs under it.
    std::weak_ptr<State> weak = state;
    Scheduler::shared().after(refreshCoalescingInterval, [weak] {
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
