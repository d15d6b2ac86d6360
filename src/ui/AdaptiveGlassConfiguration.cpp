#include "ui/AdaptiveGlassConfiguration.h"

#include "ui/Colors.h"

using K = AdaptiveGlassSurfaceKind;
using SystemColors::clear;
using SystemColors::rgb;
using SystemColors::white;

namespace {
const char* const kKindNames[] = {"canvas", "panel",   "hud",  "tooltip",  "window",       "content", "header",
                                  "menu",   "toolbar", "card", "listItem", "elevatedCard", "badge",   "dock"};

AdaptiveGlassConfiguration make(K kind, double radius, const Appearance& a, double darkTint, double lightTint,
                                double darkOpacity, double lightOpacity, bool solid)
{
    const bool dark = isDarkAppearance(a);
    AdaptiveGlassConfiguration c;
    c.kind = kind;
    c.cornerRadius = radius;
    c.tintColor = white(dark ? darkTint : lightTint);
    c.fallbackTintOpacity = dark ? darkOpacity : lightOpacity;
    if (solid && AppearanceManager::reduceTransparency()) {
        c.tintColor = KitColors::reduceTransparencySolid(a);
        c.fallbackTintOpacity = 1;
    }
    return c;
}

AdaptiveGlassConfiguration makeCard(K kind, double radius, const Appearance& a)
{
    AdaptiveGlassConfiguration c;
    c.kind = kind;
    c.cornerRadius = radius;
    c.fallbackTintOpacity = 0;
    c.hidesNativeGlassBackground = true;
    if (AppearanceManager::reduceTransparency()) {
        c.tintColor = KitColors::reduceTransparencySolid(a);
        c.fallbackTintOpacity = 1;
    }
    return c;
}
}  // namespace

QString toString(AdaptiveGlassSurfaceKind kind)
{
    return QLatin1String(kKindNames[int(kind)]);
}

std::optional<AdaptiveGlassSurfaceKind> adaptiveGlassSurfaceKindFromString(const QString& text)
{
    for (int i = 0; i < int(std::size(kKindNames)); ++i)
        if (text == QLatin1String(kKindNames[i])) return AdaptiveGlassSurfaceKind(i);
    return std::nullopt;
}

AdaptiveGlassConfiguration AdaptiveGlassConfiguration::content(double r, const Appearance& a)
{
    return make(K::content, r, a, 0.045, 0.48, 0.08, 0.14, true);
}
AdaptiveGlassConfiguration AdaptiveGlassConfiguration::header(double r, const Appearance& a)
{
    return make(K::header, r, a, 0.07, 0.58, 0.14, 0.22, true);
}
AdaptiveGlassConfiguration AdaptiveGlassConfiguration::footer(double r, const Appearance& a)
{
    return make(K::header, r, a, 0.09, 0.62, 0.16, 0.24, true);
}
AdaptiveGlassConfiguration AdaptiveGlassConfiguration::badge(double r, const Appearance& a)
{
    return make(K::badge, r, a, 0.13, 0.82, 0.26, 0.40, false);
}
AdaptiveGlassConfiguration AdaptiveGlassConfiguration::card(double r, const Appearance& a)
{
    return makeCard(K::card, r, a);
}
AdaptiveGlassConfiguration AdaptiveGlassConfiguration::elevatedCard(double r, const Appearance& a)
{
    return makeCard(K::elevatedCard, r, a);
}

namespace AdaptiveGlassKindStyle {

static bool decorated(K k)
{
    return k == K::header || k == K::card || k == K::listItem || k == K::elevatedCard || k == K::badge || k == K::dock;
}

double outlineWidth(K k)
{
    return decorated(k) ? 0.5 : 0;
}
double edgeHighlightHeight(K k)
{
    return decorated(k) ? 1 : 0;
}

float shadowOpacity(K k, const Appearance& a)
{
    const bool d = isDarkAppearance(a);
    switch (k) {
    case K::card: return d ? 0.07f : 0.035f;
    case K::listItem: return d ? 0.03f : 0.015f;
    case K::elevatedCard: return d ? 0.10f : 0.055f;
    case K::badge: return d ? 0.05f : 0.025f;
    case K::dock: return d ? 0.25f : 0.18f;
    default: return 0;
    }
}

double shadowRadius(K k, const Appearance& a)
{
    const bool d = isDarkAppearance(a);
    switch (k) {
    case K::card: return d ? 8 : 9;
    case K::listItem: return 4;
    case K::elevatedCard: return d ? 10 : 12;
    case K::badge: return 6;
    case K::dock: return 24;
    default: return 0;
    }
}

QPointF shadowOffset(K k, const Appearance& a)
{
    const bool d = isDarkAppearance(a);
    switch (k) {
    case K::card: return {0, d ? -2.0 : -3.0};
    case K::listItem: return {0, -1};
    case K::elevatedCard: return {0, d ? -3.0 : -4.0};
    case K::badge: return {0, -2};
    case K::dock: return {0, d ? -8.0 : -10.0};
    default: return {0, 0};
    }
}

QColor edgeHighlightColor(K k, const Appearance& a)
{
    const bool d = isDarkAppearance(a);
    switch (k) {
    case K::header: return white(d ? 0.08 : 0.48);
    case K::card: return white(d ? 0.03 : 0.56);
    case K::listItem: return white(d ? 0.025 : 0.48);
    case K::elevatedCard: return white(d ? 0.05 : 0.72);
    case K::badge: return white(d ? 0.08 : 0.48);
    case K::dock: return white(d ? 0.12 : 0.65);
    default: return clear();
    }
}

QColor outlineColor(K k, const Appearance& a)
{
    const bool d = isDarkAppearance(a);
    auto pick = [d](double dark, double light) { return d ? white(dark) : rgb(0x76, 0x9D, 0xC8, light); };
    switch (k) {
    case K::header: return pick(0.08, 0.16);
    case K::card: return pick(0.09, 0.20);
    case K::listItem: return pick(0.07, 0.15);
    case K::elevatedCard: return pick(0.10, 0.26);
    case K::badge: return pick(0.13, 0.22);
    case K::dock: return pick(0.18, 0.35);
    default: return clear();
    }
}

QColor fallbackHighlightColor(const Appearance& a)
{
    return white(isDarkAppearance(a) ? 0.08 : 0.42);
}

QColor separatorColor(K k, const Appearance& a)
{
    if (isDarkAppearance(a)) {
        switch (k) {
        case K::header: return white(0.03);
        case K::listItem: return white(0.045);
        case K::elevatedCard: return white(0.05);
        default: return white(0.04);
        }
    }
    return rgb(0x76, 0x9D, 0xC8, k == K::header ? 0.14 : 0.12);
}

QColor materialColor(K k, const Appearance& a)
{
    const bool d = isDarkAppearance(a);
    switch (k) {
    case K::canvas:
    case K::window: return d ? rgb(40, 40, 42, 0.86) : rgb(236, 236, 238, 0.86);
    case K::hud:
    case K::dock: return d ? rgb(30, 30, 32, 0.82) : rgb(60, 60, 64, 0.78);
    case K::tooltip: return d ? rgb(44, 44, 46, 0.92) : rgb(250, 250, 252, 0.92);
    case K::menu:
    case K::panel:
    case K::toolbar:
    case K::elevatedCard:
    case K::badge: return d ? rgb(36, 37, 40, 0.80) : rgb(246, 247, 250, 0.80);
    case K::header: return d ? rgb(42, 42, 44, 0.80) : rgb(240, 242, 246, 0.80);
    default: return d ? rgb(30, 30, 32, 0.78) : rgb(255, 255, 255, 0.74);
    }
}

}  // namespace AdaptiveGlassKindStyle
