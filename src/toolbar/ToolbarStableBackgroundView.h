#pragma once

#include "ui/Appearance.h"

#include <QColor>
#include <QWidget>
#include <optional>

// The toolbar's own background: a rounded two-colour gradient, an optional tint of the user's
// colour and a highlight line along the top edge. The mouse goes through it.
class ToolbarStableBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarStableBackgroundView(QWidget* parent = nullptr);

    double cornerRadius = 10;
    Appearance backgroundAppearance;
    double opacity = 1;
    std::optional<QColor> customBackgroundColor;
    bool usesNativeGlass = false;
    bool usesMaterialBackground = false;

    // The radius of the toolbar's shape from the stored corner style and size.
    static double initialCornerRadius();
    // The radius drawn: limited to half the shorter side.
    double effectiveRadius() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
