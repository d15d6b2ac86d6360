#include "toolbar/ToolbarObserver.h"

#include "diagnostics/events/ToolbarDiagnostics.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "toolbar/ToolbarScreens.h"
#include "ui/KitWindows.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>

namespace {
using HideReason = ToolbarDiagnostics::HideReason;

std::optional<QString> observerFrontmostBundleID()
{
    Workspace* workspace = Platform::current().workspace;
    if (!workspace) return std::nullopt;
    const std::optional<RunningApplication> app = workspace->frontmostApplication();
    return app ? app->bundleIdentifier : std::nullopt;
}

qint64 observerClipboardCount()
{
    Pasteboard* pasteboard = Platform::current().pasteboard;
    return pasteboard ? pasteboard->changeCount() : 0;
}
}  // namespace

ToolbarObserver::ToolbarObserver(QWidget* window) : m_window(window) {}

ToolbarObserver::~ToolbarObserver()
{
    *m_alive = false;
    stopMonitoring();
}

Scheduler::Handle ToolbarObserver::schedule(double seconds, std::function<void()> fn)
{
    const std::weak_ptr<bool> alive = m_alive;
    return Scheduler::shared().after(fromSeconds(seconds), [alive, fn = std::move(fn)] {
        if (alive.lock()) fn();
    });
}

void ToolbarObserver::cancel(Scheduler::Handle& handle)
{
    if (handle) Scheduler::shared().cancel(handle);
    handle = 0;
}

bool ToolbarObserver::isMonitoring() const
{
    return !m_monitors.isEmpty() || m_localMouseClickMonitor || m_pollTimer || m_appActivationObserver;
}

void ToolbarObserver::stopMonitoring()
{
    if (InputMonitor* input = Platform::current().inputMonitor) {
        for (InputMonitor::Token token : m_monitors) input->removeMonitor(token);
    }
    m_monitors.clear();
    if (m_localMouseClickMonitor && qApp) qApp->removeEventFilter(this);
    m_localMouseClickMonitor = false;
    cancel(m_hideTimer);
    cancel(m_autoDismissTimer);
    cancel(m_pollTimer);
    cancel(m_mouseExitTimer);
    cancel(m_toolbarHoverTimer);
    if (m_appActivationObserver) {
        if (Workspace* workspace = Platform::current().workspace) workspace->removeObserver(*m_appActivationObserver);
        m_appActivationObserver.reset();
    }
}

void ToolbarObserver::hide()
{
    if (onShouldHide) onShouldHide();
}

QPointF ToolbarObserver::mouseLocation() const
{
    InputMonitor* input = Platform::current().inputMonitor;
    return input ? input->mouseLocation() : QPointF();
}

void ToolbarObserver::addMouseDownMonitors()
{
    InputMonitor* input = Platform::current().inputMonitor;
    const std::weak_ptr<bool> alive = m_alive;
    if (input) {
        const quint32 mask = InputEventMask::leftMouseDown | InputEventMask::bit(InputEventType::rightMouseDown) |
                             InputEventMask::bit(InputEventType::otherMouseDown);
        const InputMonitor::Token token = input->addGlobalMonitor(mask, [this, alive](const InputEvent&) {
            if (alive.lock()) handleMouseDown(mouseLocation());
        });
        if (token) m_monitors.append(token);
    }
    // Presses on our own windows, which the global monitor does not see.
    if (qApp && !m_localMouseClickMonitor) {
        qApp->installEventFilter(this);
        m_localMouseClickMonitor = true;
    }
}

bool ToolbarObserver::eventFilter(QObject* watched, QEvent* event)
{
    // The window object sees each press once, before its widgets do.
    if (event->type() == QEvent::MouseButtonPress && watched->isWindowType())
        handleMouseDown(ToolbarScreens::cocoaPointFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition()));
    return false;
}

void ToolbarObserver::startMonitoring()
{
    addMouseDownMonitors();
    InputMonitor* input = Platform::current().inputMonitor;
    if (!input) return;
    const std::weak_ptr<bool> alive = m_alive;
    auto add = [&](quint32 mask, InputMonitor::Handler handler) {
        if (const InputMonitor::Token token = input->addGlobalMonitor(mask, std::move(handler)))
            m_monitors.append(token);
    };
    add(InputEventMask::bit(InputEventType::mouseMoved), [this, alive](const InputEvent&) {
        if (alive.lock()) handleMouseMoved();
    });
    add(InputEventMask::scrollWheel, [this, alive](const InputEvent&) {
        if (alive.lock()) hide();
    });
    add(InputEventMask::keyDown, [this, alive](const InputEvent&) {
        if (!alive.lock()) return;
        ToolbarDiagnostics::hideReason(HideReason::keyboardEvent);
        hide();
    });
}

void ToolbarObserver::startBasicMonitoring()
{
    addMouseDownMonitors();
    m_initialClipboardCount = observerClipboardCount();
    m_initialFrontmostApp = observerFrontmostBundleID();
    m_lastMouseLocation = mouseLocation();
    observeAppActivation();
    const std::weak_ptr<bool> alive = m_alive;
    m_pollTimer = Scheduler::shared().every(fromSeconds(basicPollInterval), [this, alive] {
        if (alive.lock()) pollBasicMode();
    });
    restartIdleTimer();
}

void ToolbarObserver::observeAppActivation()
{
    Workspace* workspace = Platform::current().workspace;
    if (!workspace) return;
    const std::weak_ptr<bool> alive = m_alive;
    m_appActivationObserver = workspace->addObserver([this, alive](const QString& name, const RunningApplication& app) {
        if (!alive.lock() || name != Workspace::didActivateApplicationNotification) return;
        if (app.bundleIdentifier == m_initialFrontmostApp) return;
        ToolbarDiagnostics::hideReason(HideReason::basicModeAppActivation);
        hide();
    });
}

bool ToolbarObserver::windowIsShown() const
{
    return m_window && m_window->isVisible();
}

QRectF ToolbarObserver::windowFrame() const
{
    return m_window ? KitWindows::frameInCocoa(m_window) : QRectF();
}

QRectF ToolbarObserver::safeArea(double padding) const
{
    const QRectF frame = windowFrame();
    const QRectF area = selectionFrame ? frame.united(*selectionFrame) : frame;
    return area.adjusted(-padding, -padding, padding, padding);
}

bool ToolbarObserver::inInteractiveFrames(const QPointF& point) const
{
    for (const QRectF& frame : additionalInteractiveFrames)
        if (frame.contains(point)) return true;
    return false;
}

void ToolbarObserver::handleMouseDown(const QPointF& point)
{
    if (!windowIsShown()) {
        stopMonitoring();
        return;
    }
    if (windowFrame().contains(point) || inInteractiveFrames(point)) return;
    ToolbarDiagnostics::hideReason(HideReason::mouseClickOutside);
    hide();
}

void ToolbarObserver::handleMouseMoved()
{
    if (!windowIsShown() || !selectionFrame) {
        stopMonitoring();
        return;
    }
    const QPointF p = mouseLocation();
    const bool inside = safeArea(safeAreaPadding).contains(p) || inInteractiveFrames(p);
    if (!inside) {
        if (isMouseInsideSafeArea) {
            cancel(m_hideTimer);
            m_hideTimer = schedule(hideDelay, [this] {
                m_hideTimer = 0;
                ToolbarDiagnostics::hideReason(HideReason::mouseExitTimer);
                hide();
            });
        }
        isMouseInsideSafeArea = false;
    } else if (!isMouseInsideSafeArea) {
        cancel(m_hideTimer);
        isMouseInsideSafeArea = true;
    }
}

void ToolbarObserver::pollBasicMode()
{
    if (!windowIsShown()) {
        stopMonitoring();
        return;
    }
    const QPointF p = mouseLocation();
    const bool moved =
        !m_lastMouseLocation ||
        std::hypot(p.x() - m_lastMouseLocation->x(), p.y() - m_lastMouseLocation->y()) >= basicMouseMovementThreshold;
    m_lastMouseLocation = p;
    const bool inside = safeArea(basicSafeAreaPadding).contains(p) || inInteractiveFrames(p);
    updateToolbarHover(windowFrame().contains(p) || inInteractiveFrames(p));
    if (inside) {
        cancel(m_mouseExitTimer);
        if (moved) restartIdleTimer();
        isMouseInsideSafeArea = true;
    } else {
        if (isMouseInsideSafeArea) startMouseExitTimer();
        isMouseInsideSafeArea = false;
    }
    if (observerClipboardCount() != m_initialClipboardCount) {
        ToolbarDiagnostics::hideReason(HideReason::clipboardChanged);
        hide();
        return;
    }
    if (observerFrontmostBundleID() != m_initialFrontmostApp) {
        ToolbarDiagnostics::hideReason(HideReason::frontmostAppChanged);
        hide();
    }
}

void ToolbarObserver::restartIdleTimer()
{
    cancel(m_autoDismissTimer);
    m_autoDismissTimer = schedule(basicIdleDismissDelay, [this] {
        m_autoDismissTimer = 0;
        hide();
    });
}

void ToolbarObserver::startMouseExitTimer()
{
    if (m_mouseExitTimer) return;
    m_mouseExitTimer = schedule(basicMouseExitDismissDelay, [this] {
        m_mouseExitTimer = 0;
        hide();
    });
}

void ToolbarObserver::updateToolbarHover(bool overToolbar)
{
    if (overToolbar) {
        cancel(m_toolbarHoverTimer);
        return;
    }
    if (m_toolbarHoverTimer) return;
    m_toolbarHoverTimer = schedule(basicToolbarHoverDismissDelay, [this] {
        m_toolbarHoverTimer = 0;
        hide();
    });
}
