#pragma once

#include "ui/LayerWidget.h"

// A layer-drawn view that never takes mouse events.
class AdaptiveGlassOverlayView : public LayerWidget {
    Q_OBJECT
public:
    explicit AdaptiveGlassOverlayView(QWidget* parent = nullptr);
};
