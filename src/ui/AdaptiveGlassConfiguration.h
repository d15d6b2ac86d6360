#pragma once

#include "ui/Appearance.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <optional>

enum class AdaptiveGlassSurfaceKind {
    canvas,
    panel,
    hud,
    tooltip,
    window,
    content,
    header,
    menu,
    toolbar,
    card,
    listItem,
    elevatedCard,
    badge,
    dock
};

QString toString(AdaptiveGlassSurfaceKind kind);
std::optional<AdaptiveGlassSurfaceKind> adaptiveGlassSurfaceKindFromString(const QString& text);

// Everything about one glass surface. `kind` selects material, outline, edge highlight and shadow.
struct AdaptiveGlassConfiguration {
    AdaptiveGlassSurfaceKind kind = AdaptiveGlassSurfaceKind::content;
    double cornerRadius = 0;
    std::optional<QColor> tintColor;
    double fallbackTintOpacity = 0;
    std::optional<QColor> outlineColor;
    std::optional<float> shadowOpacityOverride;
    std::optional<int> nativeGlassStyle;
    bool hidesNativeGlassBackground = false;

    bool operator==(const AdaptiveGlassConfiguration&) const = default;

    static AdaptiveGlassConfiguration content(double cornerRadius, const Appearance& appearance);
    static AdaptiveGlassConfiguration header(double cornerRadius, const Appearance& appearance);
    static AdaptiveGlassConfiguration footer(double cornerRadius, const Appearance& appearance);
    static AdaptiveGlassConfiguration badge(double cornerRadius, const Appearance& appearance);
    static AdaptiveGlassConfiguration card(double cornerRadius, const Appearance& appearance);
    static AdaptiveGlassConfiguration elevatedCard(double cornerRadius, const Appearance& appearance);
};

// The per-kind look of a surface.
namespace AdaptiveGlassKindStyle {
double outlineWidth(AdaptiveGlassSurfaceKind kind);         // 0.5 or 0
double edgeHighlightHeight(AdaptiveGlassSurfaceKind kind);  // 1 or 0
float shadowOpacity(AdaptiveGlassSurfaceKind kind, const Appearance& a);
double shadowRadius(AdaptiveGlassSurfaceKind kind, const Appearance& a);
QPointF shadowOffset(AdaptiveGlassSurfaceKind kind, const Appearance& a);  // layer offset (negative: below)
QColor edgeHighlightColor(AdaptiveGlassSurfaceKind kind, const Appearance& a);
QColor outlineColor(AdaptiveGlassSurfaceKind kind, const Appearance& a);
QColor fallbackHighlightColor(const Appearance& a);
QColor separatorColor(AdaptiveGlassSurfaceKind kind, const Appearance& a);
// What the fallback "material" lays down on a translucent window (no blur exists on X11).
QColor materialColor(AdaptiveGlassSurfaceKind kind, const Appearance& a);
}  // namespace AdaptiveGlassKindStyle
