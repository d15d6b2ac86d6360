#include "ai/bubble/AIResponseBubblePanel.h"

#include "ai/bubble/AIResponseBubbleBackgroundView.h"
#include "ui/AdaptiveGlassEffectView.h"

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

void AIResponseBubblePanel::changeEvent(QEvent* event)
{
    FloatingGlassPanel::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && onActivationChange) onActivationChange();
}
