#pragma once

#include "ui/Appearance.h"

#include <QColor>
#include <optional>

// The toolbar's colours for each appearance, transparency and backdrop case, as plain values so
// the views only paint them.
namespace ToolbarStyle {

// The toolbar's appearance. The application appearance already follows the stored mode and the
// desktop's colour scheme.
Appearance resolveToolbarAppearance();
// Text and icon colour of the items: the user's text colour, or a contrast colour on a solid
// background, else near white (dark) or slate (light).
QColor resolveToolbarItemTextColor(const Appearance& appearance);

struct GlassTint {
    QColor tint;
    double fallbackTintOpacity = 0;
};
// `opacity` is clamped to 0…1 here. With native glass the custom colour does not tint.
GlassTint glassTint(bool reduceTransparency, bool nativeGlass, bool focused, bool dark,
                    const std::optional<QColor>& custom, double opacity);
// The dark base surface: "#2C2C2E" in dark, white in light.
QColor baseColor(bool dark);
double clampedOpacity(double opacity);

struct StableBackgroundPaint {
    QColor bottom;  // gradient start
    QColor top;     // gradient end
    std::optional<QColor> tint;
    QColor highlightLine;
};
StableBackgroundPaint stableBackgroundPaint(bool reduceTransparency, bool dark, bool nativeGlass, bool material,
                                            double opacity, const std::optional<QColor>& custom);

struct CloseButtonLook {
    QColor tint;
    double fallbackTintOpacity = 0;
    QColor icon;
};
CloseButtonLook closeButtonLook(bool highlighted, bool reduceTransparency, bool material, bool dark);

struct ItemLook {
    QColor background;  // transparent when idle
    double borderWidth = 0;
    QColor border;
    double shortcutAlpha = 0.48;
};
ItemLook itemLook(bool pressed, bool highlighted, const Appearance& appearance);

}  // namespace ToolbarStyle
