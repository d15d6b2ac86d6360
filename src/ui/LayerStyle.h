#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

// The rounded rectangle with continuous (curvature-smooth) corners that every rounded surface
// of the kit uses. The radius is clamped to half the shorter side, which also gives capsules.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

// What a view's backing layer draws: fill, border, corners and a shadow outside its bounds.
struct LayerStyle {
    QColor backgroundColor = QColor(0, 0, 0, 0);
    QColor borderColor = QColor(0, 0, 0, 0);
    double borderWidth = 0;
    double cornerRadius = 0;
    QColor shadowColor = QColor(0, 0, 0);
    float shadowOpacity = 0;
    // Layer offset as the layer gives it: a negative height lies below the surface.
    QPointF shadowOffset{0, -3};
    double shadowRadius = 3;
    bool hasShadowPath = true;

    void clearShadow()
    {
        shadowOpacity = 0;
        shadowRadius = 0;
        shadowOffset = QPointF(0, 0);
    }
    bool castsShadow() const { return shadowOpacity > 0 && shadowColor.alpha() > 0; }
};

// Fill and border inside the rectangle (the border is drawn inside, as a layer border is).
void paintLayer(QPainter& painter, const QRectF& rect, const LayerStyle& style);

// A blurred shadow image of a rounded rectangle of the given size. `margin` receives how far the
// image reaches beyond the rectangle on each side. Images are cached by their parameters.
QImage shadowImage(const QSizeF& size, double cornerRadius, double blurRadius, const QColor& color, int* margin);
