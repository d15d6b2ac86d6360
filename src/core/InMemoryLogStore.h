#pragma once

#include "core/LogEntry.h"

#include <QList>
#include <QString>

#include <shared_mutex>

namespace QuivyxCore {

// The core module's own in-memory log: at most 200 reduced records in the order added (the
// oldest goes when a record arrives at the limit). Every add and every clear posts
// didUpdateLogsNotification on the main queue, without coalescing. Safe from any thread.
class InMemoryLogStore {
public:
    static constexpr int maxEntries = 200;
    static inline const QString didUpdateLogsNotification = QStringLiteral("com.Quivyx.InMemoryLogStore.didUpdateLogs");
    static inline const QString queueLabel = QStringLiteral("com.Quivyx.InMemoryLogStore.queue");

    static InMemoryLogStore& shared();

    void addLog(const LogEntry& entry);
    QList<LogEntry> logs() const;
    void clear();

private:
    InMemoryLogStore() = default;
    static void postUpdate();

    // Reads share the lock; adds and clears hold it alone (the barrier of a concurrent queue).
    mutable std::shared_mutex m_lock;
    QList<LogEntry> m_logs;
};

}  // namespace QuivyxCore
