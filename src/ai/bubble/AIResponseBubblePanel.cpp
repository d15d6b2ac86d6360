#include "ai/bubble/AIResponseBubblePanel.h"

#include "ai/bubble/AIResponseBubbleBackgroundView.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/Appearance.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>

namespace {
FloatingGlassPanel::Options bubblePanelOptions(const QRect& rect)
{
    FloatingGlassPanel::Options o;
    o.contentRect = rect;
    o.styleMask =
        FloatingGlassPanel::titled | FloatingGlassPanel::nonactivatingPanel | FloatingGlassPanel::fullSizeContentView;
    o.level = FloatingGlassPanel::Level::status;
    o.collectionBehavior = FloatingGlassPanel::canJoinAllSpaces | FloatingGlassPanel::fullScreenAuxiliary;
    o.glassConfiguration.kind = AdaptiveGlassSurfaceKind::panel;
    o.glassConfiguration.cornerRadius = AIResponseBubbleBackgroundView::cornerRadius;
    o.contentPlacement = FloatingGlassPanel::ContentPlacement::aboveGlass;
    return o;
}
}  // namespace

AIResponseBubblePanel::AIResponseBubblePanel(const QRect& contentRect)
    : FloatingGlassPanel(bubblePanelOptions(contentRect))
{
    // The bubble draws its own surface.
    glassView()->setGlassBackgroundHidden(true);
    glassView()->hide();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setMinimumSize(380, 116);
    shouldDragWindowForEvent = [this](QMouseEvent* event) {
        QWidget* target = childAt(event->position().toPoint());
        QWidget* hit = QApplication::widgetAt(event->globalPosition().toPoint());
        if (hit && hit->window() == this) target = hit;
        return target && target->property("aiBubbleDragArea").toBool();
    };
}

void AIResponseBubblePanel::closeEvent(QCloseEvent* event)
{
    if (onClose) {
        event->ignore();
        onClose();
        return;
    }
    FloatingGlassPanel::closeEvent(event);
}

bool AIResponseBubblePanel::event(QEvent* event)
{
    if (event->type() == AppearanceManager::appearanceChangeEventType() && onAppearanceChange) onAppearanceChange();
    return FloatingGlassPanel::event(event);
}

void AIResponseBubblePanel::changeEvent(QEvent* event)
{
    FloatingGlassPanel::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && onActivationChange) onActivationChange();
}

Qt::Edges AIResponseBubblePanel::edgesAt(QPoint p) const
{
    Qt::Edges edges;
    if (p.x() < edgeZone) edges |= Qt::LeftEdge;
    if (p.x() >= width() - edgeZone) edges |= Qt::RightEdge;
    if (p.y() < edgeZone) edges |= Qt::TopEdge;
    if (p.y() >= height() - edgeZone) edges |= Qt::BottomEdge;
    return edges;
}

bool AIResponseBubblePanel::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    bool ours = widget && widget->window() == this;
    if (ours && event->type() == QEvent::MouseButtonPress && !isLiveResizing()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        QPoint local = mapFromGlobal(mouse->globalPosition().toPoint());
        Qt::Edges edges = mouse->button() == Qt::LeftButton ? edgesAt(local) : Qt::Edges();
        if (edges) {
            if (onUserInteractionBegan) onUserInteractionBegan();
            m_resizeEdges = edges;
            m_resizeStartGlobal = mouse->globalPosition().toPoint();
            m_resizeStartGeometry = geometry();
            grabMouse();
            if (onLiveResizeBegan) onLiveResizeBegan();
            return true;
        }
    }
    if (isLiveResizing() && (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease) &&
        ours) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        QPoint delta = mouse->globalPosition().toPoint() - m_resizeStartGlobal;
        QRect g = m_resizeStartGeometry;
        if (m_resizeEdges & Qt::LeftEdge) g.setLeft(std::min(g.left() + delta.x(), g.right() - minimumWidth() + 1));
        if (m_resizeEdges & Qt::RightEdge) g.setRight(g.right() + delta.x());
        if (m_resizeEdges & Qt::TopEdge) g.setTop(std::min(g.top() + delta.y(), g.bottom() - minimumHeight() + 1));
        if (m_resizeEdges & Qt::BottomEdge) g.setBottom(g.bottom() + delta.y());
        g.setWidth(std::clamp(g.width(), minimumWidth(), maximumWidth()));
        g.setHeight(std::clamp(g.height(), minimumHeight(), maximumHeight()));
        if (g != geometry()) {
            setGeometry(g);
            if (onLiveResize) onLiveResize();
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            m_resizeEdges = {};
            if (QWidget::mouseGrabber() == this) releaseMouse();
            if (onLiveResizeEnded) onLiveResizeEnded();
        }
        return true;
    }
    if (ours && event->type() == QEvent::MouseMove && !isLiveResizing() && widget) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        Qt::Edges edges = edgesAt(mapFromGlobal(mouse->globalPosition().toPoint()));
        bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge), vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        if (horizontal && vertical)
            setCursor(((edges & Qt::LeftEdge) != 0) == ((edges & Qt::TopEdge) != 0) ? Qt::SizeFDiagCursor
                                                                                    : Qt::SizeBDiagCursor);
        else if (horizontal)
            setCursor(Qt::SizeHorCursor);
        else if (vertical)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
    }
    return FloatingGlassPanel::eventFilter(watched, event);
}
