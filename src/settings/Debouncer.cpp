#include "settings/Debouncer.h"

void Debouncer::schedule(std::function<void()> action, std::optional<double> delayOverride)
{
    if (workItem_ != 0)
        Scheduler::shared().cancel(workItem_);
    const double seconds = delayOverride.value_or(delay);
    workItem_ = Scheduler::shared().after(seconds <= 0 ? 0 : seconds, std::move(action));
}

void Debouncer::cancel()
{
    if (workItem_ != 0)
        Scheduler::shared().cancel(workItem_);
    workItem_ = 0;
}
