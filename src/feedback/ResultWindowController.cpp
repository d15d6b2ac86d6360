#include "feedback/ResultWindowController.h"

#include "foundation/Queues.h"
#include "foundation/Scheduler.h"
#include "ui/Appearance.h"
#include "ui/FloatingGlassPanel.h"
#include "ui/KitWindows.h"

#include <QPointF>

QWidget* FloatingResultWindowController::window() const
{
    return m_panel;
}

void FloatingResultWindowController::showAt(const QPointF& origin, bool fadeIn)
{
    if (!m_panel) return;
    applyPinState();
    KitWindows::setFrameOriginFromCocoa(m_panel, origin.x(), origin.y());
    if (fadeIn) m_panel->setWindowOpacity(0);
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    if (fadeIn) {
        QPointer<QWidget> panel = m_panel.data();
        UiAnimations::run(m_panel, 0.2, [panel](double t) {
            if (panel) panel->setWindowOpacity(t);
        });
    }
    m_hasPresentedWindow = true;
}

void FloatingResultWindowController::present(const QPointF& origin)
{
    showAt(origin, true);
}

void FloatingResultWindowController::moveAndFocus(const QPointF& origin)
{
    showAt(origin, false);
}

bool FloatingResultWindowController::shouldAutoClose() const
{
    if (m_isPinned || !m_panel) return false;
    return Scheduler::shared().now() >= m_autoCloseSuppressedUntil;
}

void FloatingResultWindowController::closeIfNeeded()
{
    QPointer<FloatingResultWindowController> self(this);
    MainQueue::async([self] {
        if (!self || !self->m_panel) return;
        if (!self->m_panel->isActiveWindow() && self->shouldAutoClose()) self->m_panel->close();
    });
}
