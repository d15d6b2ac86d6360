#include "ui/PreferenceScrollHoverCoordinator.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

PreferenceScrollHoverCoordinator::PreferenceScrollHoverCoordinator(QAbstractScrollArea* scrollView,
                                                                   std::function<void(bool)> onScrollingChanged,
                                                                   std::function<void()> resetHoverState)
    : m_onScrollingChanged(std::move(onScrollingChanged)), m_resetHoverState(std::move(resetHoverState))
{
    if (!scrollView) return;
    // Bounds changes of the clip view: any movement of either scroll bar.
    std::weak_ptr<bool> alive = m_alive;
    auto handler = [this, alive](int) {
        if (alive.lock()) handleScroll();
    };
    m_observer[0] = QObject::connect(scrollView->verticalScrollBar(), &QScrollBar::valueChanged, handler);
    m_observer[1] = QObject::connect(scrollView->horizontalScrollBar(), &QScrollBar::valueChanged, handler);
}

PreferenceScrollHoverCoordinator::~PreferenceScrollHoverCoordinator()
{
    *m_alive = false;
    QObject::disconnect(m_observer[0]);
    QObject::disconnect(m_observer[1]);
    if (m_scrollEndTimer) Scheduler::shared().cancel(m_scrollEndTimer);
}

void PreferenceScrollHoverCoordinator::handleScroll()
{
    if (m_onScrollingChanged) m_onScrollingChanged(true);
    if (m_resetHoverState) m_resetHoverState();
    if (m_scrollEndTimer) Scheduler::shared().cancel(m_scrollEndTimer);
    std::weak_ptr<bool> alive = m_alive;
    m_scrollEndTimer = Scheduler::shared().after(fromSeconds(idleDelay), [this, alive] {
        if (!alive.lock()) return;
        m_scrollEndTimer = 0;
        finishScrolling();
    });
}

void PreferenceScrollHoverCoordinator::finishScrolling()
{
    if (m_onScrollingChanged) m_onScrollingChanged(false);
    if (m_resetHoverState) m_resetHoverState();
}
