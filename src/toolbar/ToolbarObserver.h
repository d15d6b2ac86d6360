#pragma once

#include "foundation/Scheduler.h"
#include "platform/InputMonitor.h"
#include "platform/Workspace.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// Decides when the toolbar goes away without a click on it. With global input available it hides
// on any key, any scroll, a press outside, and when the pointer stays out of the safe area; in
// basic mode it watches presses and polls the pointer, the pasteboard and the frontmost
// application five times a second. Decisions go through onShouldHide; timers run on the shared
// scheduler.
class ToolbarObserver : public QObject {
    Q_OBJECT
public:
    static constexpr double safeAreaPadding = 100;
    static constexpr double hideDelay = 0.2;
    static constexpr double basicSafeAreaPadding = 72;
    static constexpr double basicPollInterval = 0.2;
    static constexpr double basicIdleDismissDelay = 6;
    static constexpr double basicMouseExitDismissDelay = 0.35;
    static constexpr double basicToolbarHoverDismissDelay = 3;
    static constexpr double basicMouseMovementThreshold = 8;

    explicit ToolbarObserver(QWidget* window);
    ~ToolbarObserver() override;

    std::function<void()> onShouldHide;
    std::optional<QRectF> selectionFrame;
    bool isMouseInsideSafeArea = true;
    QList<QRectF> additionalInteractiveFrames;

    void stopMonitoring();
    void startMonitoring();
    void startBasicMonitoring();
    void pollBasicMode();
    void handleMouseDown(const QPointF& screenPoint);
    void handleMouseMoved();
    bool isMonitoring() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addMouseDownMonitors();
    void observeAppActivation();
    void restartIdleTimer();
    void startMouseExitTimer();
    void updateToolbarHover(bool overToolbar);
    void cancel(Scheduler::Handle& handle);
    Scheduler::Handle schedule(double seconds, std::function<void()> fn);
    bool windowIsShown() const;
    QRectF windowFrame() const;
    QRectF safeArea(double padding) const;
    bool inInteractiveFrames(const QPointF& point) const;
    QPointF mouseLocation() const;
    void hide();

    QPointer<QWidget> m_window;
    QList<InputMonitor::Token> m_monitors;
    bool m_localMouseClickMonitor = false;
    Scheduler::Handle m_hideTimer = 0;
    Scheduler::Handle m_autoDismissTimer = 0;
    Scheduler::Handle m_pollTimer = 0;
    Scheduler::Handle m_mouseExitTimer = 0;
    Scheduler::Handle m_toolbarHoverTimer = 0;
    std::optional<Workspace::ObserverToken> m_appActivationObserver;
    qint64 m_initialClipboardCount = 0;
    std::optional<QString> m_initialFrontmostApp;
    std::optional<QPointF> m_lastMouseLocation;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
