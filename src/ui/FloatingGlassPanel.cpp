#include "ui/FloatingGlassPanel.h"

#include "ui/KitWindows.h"

#include <QApplication>
#include <QGridLayout>
#include <QMouseEvent>

namespace {
Qt::WindowFlags panelFlags(const FloatingGlassPanel::Options& o)
{
    Qt::WindowFlags f = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (o.collectionBehavior & FloatingGlassPanel::ignoresCycle) f |= Qt::BypassWindowManagerHint;
    if (!o.takesFocus) f |= Qt::BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
    return f;
}

void pinFill(QWidget* container, QWidget* child)
{
    auto* grid = qobject_cast<QGridLayout*>(container->layout());
    if (!grid) {
        grid = new QGridLayout(container);
        grid->setContentsMargins(0, 0, 0, 0);
    }
    grid->addWidget(child, 0, 0);
}
}  // namespace

FloatingGlassPanel::FloatingGlassPanel(const Options& o)
    : QWidget(nullptr, panelFlags(o)),
      m_contentPlacement(o.contentPlacement),
      m_allowsMainWindow(o.allowsMainWindow),
      m_movableByWindowBackground(o.movableByWindowBackground),
      m_takesFocus(o.takesFocus)
{
    m_rootView = new QWidget;
    m_overlayContentView = new QWidget;
    m_glassView = new AdaptiveGlassEffectView(o.glassConfiguration);
    setAttribute(Qt::WA_ShowWithoutActivating, (o.styleMask & nonactivatingPanel) != 0 || !o.takesFocus);
    setMouseTracking(o.acceptsMouseMovedEvents);
    if (!o.contentRect.isEmpty()) setGeometry(o.contentRect);
    KitWindows::applySurfaceShape(this, o.glassConfiguration.cornerRadius);
    configureGlassView(o.glassConfiguration);
    if (!m_didInstallGlassHost) {
        m_didInstallGlassHost = true;
        if (m_contentPlacement == ContentPlacement::aboveGlass) {
            installLayeredRootView();
        } else {
            // Content goes into the glass itself; the layered views have no place here.
            pinFill(this, m_glassView);
            delete m_rootView;
            m_rootView = nullptr;
            delete m_overlayContentView;
            m_overlayContentView = nullptr;
        }
    }
    qApp->installEventFilter(this);
}

FloatingGlassPanel::~FloatingGlassPanel()
{
    if (qApp) qApp->removeEventFilter(this);
}

void FloatingGlassPanel::configureGlassView(const AdaptiveGlassConfiguration&)
{
    m_glassView->setFallbackVisualEffectEnabled(true);
    m_glassView->setFallbackHighlightEnabled(false);
}

void FloatingGlassPanel::installLayeredRootView()
{
    m_rootView->setParent(this);
    pinFill(m_rootView, m_glassView);
    pinFill(m_rootView, m_overlayContentView);
    m_overlayContentView->raise();
    pinFill(this, m_rootView);
}

void FloatingGlassPanel::setHostedContentView(QWidget* view)
{
    if (view == m_hostedContentView) return;
    if (m_hostedContentView) {
        m_hostedContentView->hide();
        m_hostedContentView->setParent(nullptr);
    }
    m_hostedContentView = view;
    if (!view) return;
    QWidget* container =
        m_contentPlacement == ContentPlacement::aboveGlass ? m_overlayContentView : m_glassView->contentHostView();
    pinFill(container, view);
    view->show();
}

bool FloatingGlassPanel::belongsToPanel(QObject* object) const
{
    auto* w = qobject_cast<QWidget*>(object);
    return w && w->window() == this;
}

bool FloatingGlassPanel::isBackground(QObject* o) const
{
    return o == this || o == m_rootView || o == m_overlayContentView || o == m_glassView ||
           o == m_glassView->contentHostView() || o == m_glassView->surfaceClipView() || o == m_hostedContentView;
}

bool FloatingGlassPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (m_dragging) {
        if (event->type() == QEvent::MouseMove && belongsToPanel(watched)) {
            auto* me = static_cast<QMouseEvent*>(event);
            move(me->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && belongsToPanel(watched)) {
            m_dragging = false;
            if (QWidget::mouseGrabber() == this) releaseMouse();
            if (m_dragTellsEnd && onWindowDragEnded) onWindowDragEnded();
            return true;
        }
    }
    if (event->type() != QEvent::MouseButtonPress || !belongsToPanel(watched)) return false;
    auto* me = static_cast<QMouseEvent*>(event);
    // Qt hands an ignored press on to each parent; the first delivery is the click itself.
    const bool first = me->timestamp() != m_lastPressTimestamp || !m_seenPress;
    m_seenPress = true;
    m_lastPressTimestamp = me->timestamp();
    bool start = false;
    if (first) {
        if (m_takesFocus) activateWindow();
        if (onUserInteractionBegan) onUserInteractionBegan();
        if (me->button() != Qt::LeftButton) return false;
        m_dragTellsEnd = false;
        if (shouldDragWindowForEvent && shouldDragWindowForEvent(me)) {
            start = true;
            m_dragTellsEnd = true;
        }
    }
    // Movable by background: a press that no view took reaches the background.
    if (!start && me->button() == Qt::LeftButton && m_movableByWindowBackground && isBackground(watched)) {
        start = true;
        m_dragTellsEnd = false;
    }
    if (!start) return false;
    m_dragging = true;
    m_dragOffset = me->globalPosition().toPoint() - pos();
    grabMouse();
    return true;
}

void FloatingGlassPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    KitWindows::applySurfaceShape(this, m_glassView->configuration().cornerRadius);
}

void FloatingGlassPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    KitWindows::showOnAllDesktops(this);
}

BorderlessWindow::BorderlessWindow(const QRect& contentRect)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground, !AppearanceManager::reduceTransparency());
    if (!contentRect.isEmpty()) setGeometry(contentRect);
}

void BorderlessWindow::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragOffset = e->globalPosition().toPoint() - pos();
    }
}

void BorderlessWindow::mouseMoveEvent(QMouseEvent* e)
{
    if (m_dragging) move(e->globalPosition().toPoint() - m_dragOffset);
}

void BorderlessWindow::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

void FloatingGlassPanel::paintEvent(QPaintEvent*)
{
    KitWindows::paintOpaqueSurface(this);
}
