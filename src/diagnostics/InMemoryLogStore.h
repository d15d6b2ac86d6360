#pragma once

#include <QList>
#include <QString>

#include <deque>
#include <memory>
#include <shared_mutex>

#include "diagnostics/LogEntry.h"

// The newest diagnostic records in memory, for the developer window. Readers share the guard,
// writers take it exclusively (the concurrent queue with barrier writes). Observers learn of
// changes through one notification at most every 0.2 s, posted on the main thread.
class InMemoryLogStore {
public:
    static constexpr int maxEntries = 2000;
    static constexpr double refreshCoalescingInterval = 0.2;
    static inline const QString didUpdateLogsNotification = QStringLiteral("com.Quivyx.InMemoryLogStore.didUpdateLogs");

    static InMemoryLogStore& shared();

    InMemoryLogStore();
    ~InMemoryLogStore();
    InMemoryLogStore(const InMemoryLogStore&) = delete;
    InMemoryLogStore& operator=(const InMemoryLogStore&) = delete;

    // Appends a copy; beyond maxEntries the oldest record goes. Callable from any thread.
    void addLog(const LogEntry& entry);
    // A copy of the records, oldest first.
    QList<LogEntry> snapshot() const;
    void clear();
    // Returns once the list is empty.
    void clearSynchronously();

private:
    struct State;
    // Test-and-set of the coalescing flag, with the exclusive guard held: true when this change
    // must schedule the notification.
    static bool requestRefreshNotification(State& state);
    static void scheduleRefreshNotification(const std::shared_ptr<State>& state);
    std::shared_ptr<State> m_state;
};
