#pragma once

#include <functional>
#include <memory>

class SerialQueue;

namespace QuivyxCore {

// Collapses a burst of requests into one delayed run: each schedule cancels the pending action
// and waits `delay` seconds (on the Scheduler's clock) again. Actions run on the main queue, or
// on the given serial queue. Call schedule from one thread at a time.
class Debouncer {
public:
    // Runs the actions on the main queue.
    explicit Debouncer(double delay);
    // Runs the actions on `queue`, which must outlive the debouncer.
    Debouncer(double delay, SerialQueue& queue);
    ~Debouncer();
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    double delay() const { return m_delay; }

    // With a delay of zero or less the action still runs asynchronously, never inside the call.
    void schedule(std::function<void()> action);
    // Cancels the pending action, if any; an action that already started is not interrupted.
    void cancel();

private:
    struct WorkItem;
    double m_delay;
    SerialQueue* m_queue = nullptr;
    std::shared_ptr<WorkItem> m_workItem;
};

}  // namespace QuivyxCore
