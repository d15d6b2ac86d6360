#include "core/InMemoryLogStore.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Queues.h"

#include <mutex>

namespace QuivyxCore {

InMemoryLogStore& InMemoryLogStore::shared()
{
    static InMemoryLogStore store;
    return store;
}

void InMemoryLogStore::postUpdate()
{
    MainQueue::async([] { NotificationCenter::defaultCenter().post(didUpdateLogsNotification); });
}

void InMemoryLogStore::addLog(const LogEntry& entry)
{
    {
        std::unique_lock lock(m_lock);
        if (m_logs.size() >= maxEntries) m_logs.removeFirst();
        m_logs.append(entry);
    }
    postUpdate();
}

QList<LogEntry> InMemoryLogStore::logs() const
{
    std::shared_lock lock(m_lock);
    return m_logs;
}

void InMemoryLogStore::clear()
{
    {
        std::unique_lock lock(m_lock);
        m_logs.clear();
    }
    postUpdate();
}

}  // namespace QuivyxCore
