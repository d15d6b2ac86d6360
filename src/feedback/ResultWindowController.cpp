#include "feedback/ResultWindowController.h"

#include "foundation/Queues.h"
#include "foundation/Scheduler.h"
#include "ui/KitWindows.h"
#include "ui/Appearance.h"

#include <QDateTime>
#include <QPointF>
#include <QPointer>
#include <QWidget>

void ResultWindowController::showWindowAt(QWidget* window, const QPointF& origin, bool fadeIn)
{
    KitWindows::setFrameOriginFromCocoa(window, origin.x(), origin.y());
    if (fadeIn) window->setWindowOpacity(0);
    window->show();
    window->raise();
    window->activateWindow();
    if (!fadeIn) return;
    QPointer<QWidget> guarded = window;
    UiAnimations::run(window, 0.2, [guarded](double t) {
        if (guarded) guarded->setWindowOpacity(t);
    });
}

bool ResultWindowController::mayAutoClose(bool pinned, const QWidget* window, const QDateTime& suppressedUntil)
{
    if (pinned || !window) return false;
    return Scheduler::shared().now() >= suppressedUntil;
}

void ResultWindowController::closeIfInactive(std::function<bool()> shouldAutoClose)
{
    QPointer<ResultWindowController> self(this);
    MainQueue::async([self, shouldAutoClose] {
        if (!self || !self->window()) return;
        if (!self->window()->isActiveWindow() && shouldAutoClose()) self->window()->close();
    });
}
