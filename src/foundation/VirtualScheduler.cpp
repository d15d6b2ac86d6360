#include "foundation/Scheduler.h"

#include "foundation/WorkBoundary.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimeZone>

namespace {
// Work queued to the main thread (MainQueue::async, queued resumptions) runs as part of a step.
void deliverQueuedMainWork()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}
}  // namespace

VirtualScheduler::VirtualScheduler() : m_wallBase(QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC)) {}

VirtualScheduler::~VirtualScheduler() = default;

QDateTime VirtualScheduler::now() const
{
    std::lock_guard lock(m_mutex);
    return m_wallBase.addMSecs(std::chrono::round<std::chrono::milliseconds>(m_uptime - m_uptimeBase).count())
        .toLocalTime();
}

Instant VirtualScheduler::uptime() const
{
    std::lock_guard lock(m_mutex);
    return m_uptime;
}

Scheduler::Handle VirtualScheduler::after(Duration delay, std::function<void()> fn)
{
    std::lock_guard lock(m_mutex);
    const Handle handle = m_nextHandle++;
    m_items.emplace(handle, Item{m_uptime + std::max(delay, Duration::zero()), m_nextSeq++, Duration::zero(),
                                 std::move(fn)});
    return handle;
}

Scheduler::Handle VirtualScheduler::every(Duration interval, std::function<void()> fn)
{
    std::lock_guard lock(m_mutex);
    const Handle handle = m_nextHandle++;
    const Duration step = std::max<Duration>(interval, std::chrono::milliseconds(1));
    m_items.emplace(handle, Item{m_uptime + step, m_nextSeq++, step, std::move(fn)});
    return handle;
}

void VirtualScheduler::cancel(Handle handle)
{
    std::lock_guard lock(m_mutex);
    m_items.erase(handle);
}

void VirtualScheduler::advance(Duration by)
{
    Instant target;
    {
        std::lock_guard lock(m_mutex);
        target = m_uptime + std::max(by, Duration::zero());
    }
    for (;;) {
        deliverQueuedMainWork();
        std::function<void()> fn;
        {
            std::lock_guard lock(m_mutex);
            auto next = m_items.end();
            for (auto it = m_items.begin(); it != m_items.end(); ++it) {
                if (it->second.due > target) continue;
                if (next == m_items.end() || it->second.due < next->second.due ||
                    (it->second.due == next->second.due && it->second.seq < next->second.seq))
                    next = it;
            }
            if (next == m_items.end()) break;
            m_uptime = std::max(m_uptime, next->second.due);
            fn = next->second.fn;
            if (next->second.interval > Duration::zero()) {
                next->second.due += next->second.interval;
                next->second.seq = m_nextSeq++;
            } else {
                m_items.erase(next);
            }
        }
        runAtWorkBoundary(QStringLiteral("Scheduler"), fn);
    }
    {
        std::lock_guard lock(m_mutex);
        m_uptime = std::max(m_uptime, target);
    }
    deliverQueuedMainWork();
}

void VirtualScheduler::setNow(QDateTime date)
{
    std::lock_guard lock(m_mutex);
    m_wallBase = date.toUTC();
    m_uptimeBase = m_uptime;
}

int VirtualScheduler::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_items.size());
}

Duration VirtualScheduler::nextDueIn() const
{
    std::lock_guard lock(m_mutex);
    Duration best(-1);
    for (const auto& [handle, item] : m_items)
        if (best < Duration::zero() || item.due - m_uptime < best) best = std::max(item.due - m_uptime, Duration::zero());
    return best;
}
