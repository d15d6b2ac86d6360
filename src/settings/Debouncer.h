#pragma once

#include <functional>
#include <optional>

#include "foundation/Scheduler.h"

// Cancel-and-reschedule: only the last scheduled action runs, the delay after it was scheduled.
// Work runs on the main thread through the Scheduler.
class Debouncer {
public:
    explicit Debouncer(double delay) : delay(delay) {}
    ~Debouncer() { cancel(); }
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    void schedule(std::function<void()> action, std::optional<double> delayOverride = std::nullopt);
    void cancel();

    const double delay;

private:
    Scheduler::Handle m_workItem = 0;
};
