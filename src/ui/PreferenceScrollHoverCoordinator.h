#pragma once

#include "foundation/Scheduler.h"

#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <memory>

class QAbstractScrollArea;

// Tells a page when its scroll view is scrolling (true on every step, false 0.15 s after the
// last one) so hover highlights can be suppressed and reset.
class PreferenceScrollHoverCoordinator {
public:
    PreferenceScrollHoverCoordinator(QAbstractScrollArea* scrollView, std::function<void(bool)> onScrollingChanged,
                                     std::function<void()> resetHoverState);
    ~PreferenceScrollHoverCoordinator();

    static constexpr double idleDelay = 0.15;
    void handleScroll();
    void finishScrolling();
    bool hasPendingScrollEnd() const { return m_scrollEndTimer != 0; }

private:
    std::function<void(bool)> m_onScrollingChanged;
    std::function<void()> m_resetHoverState;
    QMetaObject::Connection m_observer[2];
    Scheduler::Handle m_scrollEndTimer = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
