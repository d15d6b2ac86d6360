#include "ui/AdaptiveGlassOverlayView.h"

AdaptiveGlassOverlayView::AdaptiveGlassOverlayView(QWidget* parent) : LayerWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}
