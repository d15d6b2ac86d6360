#include "access/ClipboardMonitorSuppression.h"

#include "foundation/Scheduler.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"

namespace {
ClipboardMonitorSuppression*& installed()
{
    static ClipboardMonitorSuppression* current = nullptr;
    return current;
}
}  // namespace

ClipboardMonitorSuppression& ClipboardMonitorSuppression::shared()
{
    static ClipboardMonitorSuppression fallback;
    return installed() ? *installed() : fallback;
}

void ClipboardMonitorSuppression::install(ClipboardMonitorSuppression* suppression)
{
    installed() = suppression;
}

void ClipboardMonitorSuppression::beginTimedSuppression(const QString& reason, bool resynchronize, double seconds)
{
    const quint64 id = m_nextTimed++;
    m_timed.insert(id, reason);
    Scheduler::shared().after(fromSeconds(seconds), [this, id, resynchronize] {
        m_timed.remove(id);
        if (resynchronize)
            if (Pasteboard* pb = Platform::current().pasteboard) m_lastChangeCount = pb->changeCount();
    });
}

bool ClipboardMonitorSuppression::hasTimedSuppression(const QString& reason) const
{
    for (const QString& r : m_timed)
        if (r == reason) return true;
    return false;
}

void ClipboardMonitorSuppression::endScopedSuppression(const QString& reason, bool resynchronize)
{
    auto it = m_scoped.find(reason);
    if (it != m_scoped.end()) m_scoped.erase(it);
    if (resynchronize)
        if (Pasteboard* pb = Platform::current().pasteboard) m_lastChangeCount = pb->changeCount();
}
