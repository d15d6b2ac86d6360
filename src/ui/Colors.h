#pragma once

#include "ui/Appearance.h"
#include "ui/EdgeInsets.h"

#include <QColor>
#include <QString>
#include <optional>

// Hex colour texts: "#RRGGBB", "RRGGBB", "#RGB", and eight digits read alpha first.
std::optional<QColor> fromHexString(const QString& text);
// "#RRGGBB" in upper case; alpha is dropped.
std::optional<QString> hexString(const QColor& color);
// The colour moved toward `other` by the fraction, component by component.
QColor blendedColor(const QColor& base, double fraction, const QColor& other);

QColor resolvePreferenceCanvasColor(const Appearance& appearance);

struct KindTagColors {
    QColor background;
    QColor text;
    QColor border;
};
// tone 0 orange, 1 purple, 2 (and anything else) blue.
KindTagColors resolveKindTagColors(int tone, const Appearance& appearance);

QColor resolveMenuPanelSolidColor(const Appearance& appearance);
QColor resolveMenuPanelBackgroundColor(const Appearance& appearance);
QColor resolveMenuRowHighlightColor(const Appearance& appearance);
const QColor& switchKnobColor();

QColor resolveToolbarAccentColor();
QColor resolveToolbarItemHighlightColor(const Appearance& appearance);
QColor resolveToolbarTextColor(const Appearance& appearance);
// Black or white, whichever reads on the background (WCAG relative luminance above 0.55: black).
QColor resolveContrastingTextColor(const QColor& background);
double resolveToolbarItemHeight();
EdgeInsets resolveToolbarItemInsets();

// The text colour pairs of the preference kit.
namespace KitColors {
QColor strongText(const Appearance& a);               // white 0.92 / (23, 32, 51) 0.94
QColor secondaryText(const Appearance& a);            // white 0.68 / (83, 97, 119) 0.86
QColor mutedText(const Appearance& a);                // white 0.52 / (107, 120, 141) 0.78
QColor iconTint(const Appearance& a);                 // white 0.68 / (77, 91, 112) 0.82
QColor hairline(double alpha);                        // (118, 157, 200) at alpha
QColor reduceTransparencySolid(const Appearance& a);  // "#2C2C2E" / white
}  // namespace KitColors
