#pragma once

#include "platform/InputMonitor.h"

#include <QObject>
#include <QPointF>
#include <functional>
#include <memory>

class LocalKeyMonitor;
class QWidget;

// Watches presses anywhere (ours and other applications') and our key presses while a bubble is
// shown. Key events are never swallowed.
class AIResponseBubbleWindowMonitorCoordinator : public QObject {
public:
    // Event window (none for other applications' clicks) and the location: in that window's
    // coordinates for our own clicks, Cocoa screen coordinates otherwise.
    std::function<void(QWidget*, QPointF)> outsideClickHandler;
    std::function<void(quint16 keyCode)> keyDownHandler;

    AIResponseBubbleWindowMonitorCoordinator();
    ~AIResponseBubbleWindowMonitorCoordinator() override;
    void install();
    void remove();
    bool isInstalled() const { return m_installed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_installed = false;
    InputMonitor::Token m_globalToken = 0;
    std::unique_ptr<LocalKeyMonitor> m_keyMonitor;
    qulonglong m_lastPressTimestamp = 0;
};
