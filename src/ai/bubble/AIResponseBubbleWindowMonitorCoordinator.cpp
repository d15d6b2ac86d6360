#include "ai/bubble/AIResponseBubbleWindowMonitorCoordinator.h"

#include "platform/LocalKeyMonitor.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

AIResponseBubbleWindowMonitorCoordinator::AIResponseBubbleWindowMonitorCoordinator() = default;

AIResponseBubbleWindowMonitorCoordinator::~AIResponseBubbleWindowMonitorCoordinator()
{
    remove();
}

void AIResponseBubbleWindowMonitorCoordinator::install()
{
    remove();
    m_installed = true;
    if (InputMonitor* monitor = Platform::current().inputMonitor) {
        quint32 mask = InputEventMask::leftMouseDown | InputEventMask::bit(InputEventType::rightMouseDown);
        m_globalToken = monitor->addGlobalMonitor(mask, [this](const InputEvent& event) {
            if (outsideClickHandler) outsideClickHandler(nullptr, event.locationInWindow);
        });
    }
    qApp->installEventFilter(this);
    m_keyMonitor = std::make_unique<LocalKeyMonitor>(InputEventMask::keyDown, [this](const InputEvent& event) {
        if (keyDownHandler) keyDownHandler(event.keyCode);
        return false;
    });
}

void AIResponseBubbleWindowMonitorCoordinator::remove()
{
    if (!m_installed) return;
    m_installed = false;
    if (m_globalToken) {
        if (InputMonitor* monitor = Platform::current().inputMonitor) monitor->removeMonitor(m_globalToken);
        m_globalToken = 0;
    }
    if (qApp) qApp->removeEventFilter(this);
    m_keyMonitor.reset();
}

bool AIResponseBubbleWindowMonitorCoordinator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !outsideClickHandler) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!widget || (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton)) return false;
    // Qt offers an unaccepted press to each parent in turn: only its first delivery counts.
    if (mouse->timestamp() == m_lastPressTimestamp && m_lastPressTimestamp != 0) return false;
    m_lastPressTimestamp = mouse->timestamp();
    QWidget* window = widget->window();
    QPointF local = window->mapFromGlobal(mouse->globalPosition());
    outsideClickHandler(window, local);
    return false;
}
