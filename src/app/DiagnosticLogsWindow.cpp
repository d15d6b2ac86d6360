#include "app/DiagnosticLogsWindow.h"

#include "diagnostics/DeveloperViewController.h"
#include "foundation/UserDefaults.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

DiagnosticLogsWindow::DiagnosticLogsWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(tr("Diagnostic Logs"));
    setMinimumSize(minimumWidth, minimumHeight);
    resize(defaultWidth, defaultHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new DeveloperViewController(this));
}

void DiagnosticLogsWindow::present()
{
    if (!m_placed) {
        m_placed = true;
        const QStringList saved =
            UserDefaults::standard().stringForKey(frameKey).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (saved.size() == 4) {
            setGeometry(saved[0].toInt(), saved[1].toInt(), std::max(saved[2].toInt(), minimumWidth),
                        std::max(saved[3].toInt(), minimumHeight));
        } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.right() - screenInset - width(), area.top() + screenInset);
        }
    }
    show();
    raise();
    activateWindow();
}

void DiagnosticLogsWindow::closeEvent(QCloseEvent* event)
{
    // Hidden, not closed: the next request shows the same window.
    event->ignore();
    hide();
}

void DiagnosticLogsWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    saveFrame();
}

void DiagnosticLogsWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    saveFrame();
}

void DiagnosticLogsWindow::saveFrame()
{
    if (!m_placed || !isVisible()) return;
    const QRect frame = geometry();
    UserDefaults::standard().set(
        frameKey, QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
}
