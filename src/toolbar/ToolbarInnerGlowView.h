#pragma once

#include <QWidget>

// A soft white glow along the inside of the toolbar's top edge. The mouse goes through it.
class ToolbarInnerGlowView : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarInnerGlowView(QWidget* parent = nullptr);
    double cornerRadius;
    // The glow's band height for a view height: 0.42 of the inset height, at most 18.
    static double bandHeight(double viewHeight);

protected:
    void paintEvent(QPaintEvent* event) override;
};
