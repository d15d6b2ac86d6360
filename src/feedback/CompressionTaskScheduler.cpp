#include "feedback/CompressionTaskScheduler.h"

#include "foundation/Queues.h"
#include "foundation/UserDefaults.h"
#include "settings/PreferencesManager.h"

#include <algorithm>

struct CompressionTaskScheduler::Waiter {
    std::coroutine_handle<> handle;
    bool granted = false;    // a slot was taken for it; its resumption is queued
    bool abandoned = false;  // its awaiting task is gone; the slot went back
};

CompressionTaskSlot::CompressionTaskSlot(CompressionTaskSlot&& other) noexcept
    : m_scheduler(std::exchange(other.m_scheduler, nullptr)), m_kind(other.m_kind)
{}

CompressionTaskSlot& CompressionTaskSlot::operator=(CompressionTaskSlot&& other) noexcept
{
    if (this != &other) {
        release();
        m_scheduler = std::exchange(other.m_scheduler, nullptr);
        m_kind = other.m_kind;
    }
    return *this;
}

void CompressionTaskSlot::release()
{
    if (auto* scheduler = std::exchange(m_scheduler, nullptr)) scheduler->releaseSlot(m_kind);
}

CompressionTaskScheduler& CompressionTaskScheduler::shared()
{
    static CompressionTaskScheduler* instance = new CompressionTaskScheduler;
    return *instance;
}

CompressionTaskScheduler::CompressionTaskScheduler(LimitSource limits) : m_limits(std::move(limits))
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_settingsObservation = NotificationObservation(
        center, center.addObserver(UserDefaults::didChangeNotification, [this](const Notification& n) {
            const QString key = n.userInfo.value(QStringLiteral("key")).toString();
            if (key.isEmpty() || key == QLatin1String("imageCompressionSettings") ||
                key == QLatin1String("videoCompressionSettings"))
                limitsMayHaveChanged();
        }));
}

CompressionTaskScheduler::~CompressionTaskScheduler() = default;

qint64 CompressionTaskScheduler::clampedLimit(qint64 maxConcurrentTasks)
{
    return std::clamp<qint64>(maxConcurrentTasks, 1, 8);
}

qint64 CompressionTaskScheduler::settingsLimit(CompressionTaskKind kind)
{
    switch (kind) {
    case CompressionTaskKind::image:
        return clampedLimit(PreferencesManager::shared().imageCompressionSettings().maxConcurrentTasks);
    case CompressionTaskKind::video:
        return clampedLimit(PreferencesManager::shared().videoCompressionSettings().maxConcurrentTasks);
    case CompressionTaskKind::fileOperation: return 1;
    }
    return 1;
}

qint64 CompressionTaskScheduler::limit(CompressionTaskKind kind) const
{
    return m_limits ? std::max<qint64>(m_limits(kind), 1) : settingsLimit(kind);
}

bool CompressionTaskScheduler::tryTakeLocked(CompressionTaskKind kind)
{
    // Callers already in line go first; a raised limit lets them in before this one.
    grantWaitersLocked(kind);
    if (!m_waiters[kind].empty()) return false;
    qint64& count = m_activeCounts[kind];
    if (count >= limit(kind)) return false;
    ++count;
    return true;
}

void CompressionTaskScheduler::grantWaitersLocked(CompressionTaskKind kind)
{
    auto& line = m_waiters[kind];
    qint64& count = m_activeCounts[kind];
    const qint64 max = limit(kind);
    while (!line.empty() && count < max) {
        std::shared_ptr<Waiter> waiter = line.front();
        line.pop_front();
        ++count;
        waiter->granted = true;
        MainQueue::async([this, waiter] {
            {
                std::lock_guard lock(m_mutex);
                if (waiter->abandoned) return;
                waiter->granted = false;  // handed to the task now
            }
            waiter->handle.resume();
        });
    }
}

void CompressionTaskScheduler::releaseSlot(CompressionTaskKind kind)
{
    std::lock_guard lock(m_mutex);
    qint64& count = m_activeCounts[kind];
    count = std::max<qint64>(count - 1, 0);
    grantWaitersLocked(kind);
}

void CompressionTaskScheduler::limitsMayHaveChanged()
{
    std::lock_guard lock(m_mutex);
    for (CompressionTaskKind kind : allCases<CompressionTaskKind>()) grantWaitersLocked(kind);
}

qint64 CompressionTaskScheduler::activeCount(CompressionTaskKind kind) const
{
    std::lock_guard lock(m_mutex);
    return m_activeCounts.value(kind, 0);
}

qint64 CompressionTaskScheduler::waitingCount(CompressionTaskKind kind) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_waiters.constFind(kind);
    return it == m_waiters.constEnd() ? 0 : qint64(it->size());
}

bool CompressionTaskScheduler::Acquire::await_ready()
{
    std::lock_guard lock(m_scheduler->m_mutex);
    m_granted = m_scheduler->tryTakeLocked(m_kind);
    return m_granted;
}

bool CompressionTaskScheduler::Acquire::await_suspend(std::coroutine_handle<> handle)
{
    std::lock_guard lock(m_scheduler->m_mutex);
    if (m_scheduler->tryTakeLocked(m_kind)) {
        m_granted = true;
        return false;
    }
    m_waiter = std::make_shared<Waiter>();
    m_waiter->handle = handle;
    m_scheduler->m_waiters[m_kind].push_back(m_waiter);
    return true;
}

CompressionTaskSlot CompressionTaskScheduler::Acquire::await_resume()
{
    m_granted = false;
    m_waiter.reset();
    return CompressionTaskSlot(m_scheduler, m_kind);
}

CompressionTaskScheduler::Acquire::~Acquire()
{
    if (!m_waiter) return;
    // The awaiting task was destroyed while it waited: leave the line, or give back the slot
    // that was already taken for it.
    bool giveBack = false;
    {
        std::lock_guard lock(m_scheduler->m_mutex);
        auto& line = m_scheduler->m_waiters[m_kind];
        line.erase(std::remove(line.begin(), line.end(), m_waiter), line.end());
        if (m_waiter->granted) giveBack = true;
        m_waiter->abandoned = true;
    }
    if (giveBack) m_scheduler->releaseSlot(m_kind);
}
