#include "core/Debouncer.h"

#include "foundation/Queues.h"
#include "foundation/Scheduler.h"

#include <atomic>

namespace QuivyxCore {

// A pending run: cancelling it keeps it from starting, wherever it is queued.
struct Debouncer::WorkItem {
    std::function<void()> action;
    std::atomic_bool cancelled = false;
    Scheduler::Handle timer = 0;
};

Debouncer::Debouncer(double delay) : m_delay(delay) {}

Debouncer::Debouncer(double delay, SerialQueue& queue) : m_delay(delay), m_queue(&queue) {}

Debouncer::~Debouncer()
{
    cancel();
}

void Debouncer::cancel()
{
    if (!m_workItem) return;
    m_workItem->cancelled = true;
    if (m_workItem->timer) Scheduler::shared().cancel(m_workItem->timer);
    m_workItem.reset();
}

void Debouncer::schedule(std::function<void()> action)
{
    cancel();
    auto item = std::make_shared<WorkItem>();
    item->action = std::move(action);
    m_workItem = item;

    SerialQueue* queue = m_queue;
    auto submit = [item, queue] {
        auto run = [item] {
            if (!item->cancelled) item->action();
        };
        if (queue)
            queue->async(run);
        else
            run();  // the Scheduler runs its work on the main thread
    };
    if (m_delay <= 0) {
        if (queue)
            queue->async([item] {
                if (!item->cancelled) item->action();
            });
        else
            MainQueue::async([item] {
                if (!item->cancelled) item->action();
            });
        return;
    }
    item->timer = Scheduler::shared().after(fromSeconds(m_delay), submit);
}

}  // namespace QuivyxCore
