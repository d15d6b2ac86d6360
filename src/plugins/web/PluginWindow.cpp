#include "plugins/web/PluginWindow.h"

#include "ui/Appearance.h"
#include "ui/KitWindows.h"

#include <QCloseEvent>
#include <QPaintEvent>

PluginWindow::PluginWindow(const QSize& size) : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground, !AppearanceManager::reduceTransparency());
    resize(size);
}

void PluginWindow::setLevel(Level level)
{
    m_level = level;
    applyLevel();
}

void PluginWindow::applyLevel()
{
    // Not before the native window exists: asking would create it early, and the page's view
    // re-creates it anyway when it joins.
    if (windowHandle() && testAttribute(Qt::WA_WState_Created))
        KitWindows::setKeepAbove(this, m_level == Level::floating);
}

bool PluginWindow::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // A new native window starts without the state.
    if (event->type() == QEvent::WinIdChange) applyLevel();
    return handled;
}

void PluginWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closing) {
        m_closing = true;
        emit closing();
    }
    QWidget::closeEvent(event);
}

void PluginWindow::paintEvent(QPaintEvent*)
{
    // Without a compositor the window is opaque: the surface the glass sits on.
    KitWindows::paintOpaqueSurface(this);
}

void PluginWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    KitWindows::applySurfaceShape(this, 12);
}

void PluginWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    KitWindows::applySurfaceShape(this, 12);
    // The window manager may have reset the state while the window was unmapped.
    applyLevel();
}
