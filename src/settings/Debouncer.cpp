#include "settings/Debouncer.h"

void Debouncer::schedule(std::function<void()> action, std::optional<double> delayOverride)
{
    if (m_workItem != 0) Scheduler::shared().cancel(m_workItem);
    const double seconds = delayOverride.value_or(delay);
    m_workItem = Scheduler::shared().after(fromSeconds(seconds <= 0 ? 0 : seconds), std::move(action));
}

void Debouncer::cancel()
{
    if (m_workItem != 0) Scheduler::shared().cancel(m_workItem);
    m_workItem = 0;
}
