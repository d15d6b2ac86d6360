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
}

VirtualScheduler::VirtualScheduler() : wallBase_(QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC)) {}

VirtualScheduler::~VirtualScheduler() = default;

QDateTime VirtualScheduler::now() const
{
    std::lock_guard lock(mutex_);
    return wallBase_.addMSecs(qint64((uptime_ - uptimeBase_) * 1000.0 + 0.5)).toLocalTime();
}

double VirtualScheduler::uptime() const
{
    std::lock_guard lock(mutex_);
    return uptime_;
}

Scheduler::Handle VirtualScheduler::after(double seconds, std::function<void()> fn)
{
    std::lock_guard lock(mutex_);
    const Handle handle = nextHandle_++;
    items_.emplace(handle, Item{uptime_ + std::max(0.0, seconds), nextSeq_++, 0, std::move(fn)});
    return handle;
}

Scheduler::Handle VirtualScheduler::every(double seconds, std::function<void()> fn)
{
    std::lock_guard lock(mutex_);
    const Handle handle = nextHandle_++;
    const double interval = std::max(seconds, 0.001);
    items_.emplace(handle, Item{uptime_ + interval, nextSeq_++, interval, std::move(fn)});
    return handle;
}

void VirtualScheduler::cancel(Handle handle)
{
    std::lock_guard lock(mutex_);
    items_.erase(handle);
}

void VirtualScheduler::advance(double seconds)
{
    double target;
    {
        std::lock_guard lock(mutex_);
        target = uptime_ + std::max(0.0, seconds);
    }
    for (;;) {
        deliverQueuedMainWork();
        std::function<void()> fn;
        {
            std::lock_guard lock(mutex_);
            auto next = items_.end();
            for (auto it = items_.begin(); it != items_.end(); ++it) {
                if (it->second.due > target) continue;
                if (next == items_.end() || it->second.due < next->second.due ||
                    (it->second.due == next->second.due && it->second.seq < next->second.seq))
                    next = it;
            }
            if (next == items_.end()) break;
            uptime_ = std::max(uptime_, next->second.due);
            fn = next->second.fn;
            if (next->second.interval > 0) {
                next->second.due += next->second.interval;
                next->second.seq = nextSeq_++;
            } else {
                items_.erase(next);
            }
        }
        runAtWorkBoundary(QStringLiteral("Scheduler"), fn);
    }
    {
        std::lock_guard lock(mutex_);
        uptime_ = std::max(uptime_, target);
    }
    deliverQueuedMainWork();
}

void VirtualScheduler::setNow(QDateTime date)
{
    std::lock_guard lock(mutex_);
    wallBase_ = date.toUTC();
    uptimeBase_ = uptime_;
}

int VirtualScheduler::pendingCount() const
{
    std::lock_guard lock(mutex_);
    return int(items_.size());
}

double VirtualScheduler::nextDueIn() const
{
    std::lock_guard lock(mutex_);
    double best = -1;
    for (const auto& [handle, item] : items_)
        if (best < 0 || item.due - uptime_ < best) best = std::max(0.0, item.due - uptime_);
    return best;
}
