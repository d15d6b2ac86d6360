#include "toolbar/ToolbarStyle.h"

#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"
#include "ui/Colors.h"
#include "ui/UiSettings.h"

#include <algorithm>
#include <cmath>

namespace ToolbarStyle {
namespace {
QColor toolbarStyleWhite(double alpha)
{
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}
QColor toolbarStyleGray(double white, double alpha)
{
    return QColor::fromRgbF(white, white, white, float(alpha));
}
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}
}  // namespace

Appearance resolveToolbarAppearance()
{
    return AppearanceManager::applicationAppearance();
}

QColor resolveToolbarItemTextColor(const Appearance& appearance)
{
    const QString s = UiSettings::stringSetting(UiSettings::toolbarTextColorKey);
    if (s != QLatin1String("system") && fromHexString(s)) return resolveToolbarTextColor(appearance);
    if (UiSettings::toolbarUsesSolidBackground()) return resolveToolbarTextColor(appearance);
    return isDarkAppearance(appearance) ? toolbarStyleWhite(0.92)
                                        : QColor::fromRgbF(23 / 255.0, 32 / 255.0, 51 / 255.0, 0.94f);
}

double clampedOpacity(double opacity)
{
    return std::isnan(opacity) ? 0 : std::clamp(opacity, 0.0, 1.0);
}

QColor baseColor(bool dark)
{
    return dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(Qt::white);
}

GlassTint glassTint(bool rt, bool nativeGlass, bool focused, bool dark, const std::optional<QColor>& custom,
                    double opacity)
{
    const double o = clampedOpacity(opacity);
    if (rt) return {withAlpha(custom.value_or(baseColor(dark)), o), 1.0};
    if (nativeGlass) {
        if (focused)
            return dark ? GlassTint{toolbarStyleWhite(0.08 * o), 0.03}
                        : GlassTint{toolbarStyleGray(1.0, 0.34 * o), 0.08};
        return dark ? GlassTint{toolbarStyleGray(0.0, 0.05 * o), 0.03}
                    : GlassTint{toolbarStyleGray(1.0, 0.22 * o), 0.08};
    }
    if (!custom)
        return dark ? GlassTint{toolbarStyleWhite(0.025 * o), 0.03 * o}
                    : GlassTint{toolbarStyleWhite(0.18 * o), 0.08 * o};
    return dark ? GlassTint{withAlpha(*custom, 0.10 * o), 0.08 * o} : GlassTint{withAlpha(*custom, 0.12 * o), 0.10 * o};
}

StableBackgroundPaint stableBackgroundPaint(bool rt, bool dark, bool nativeGlass, bool material, double opacity,
                                            const std::optional<QColor>& custom)
{
    const double o = clampedOpacity(opacity);
    StableBackgroundPaint p;
    if (rt) {
        p.bottom = dark ? QColor::fromRgbF(0.145f, 0.15f, 0.165f) : QColor::fromRgbF(0.975f, 0.982f, 0.992f);
        p.top = dark ? QColor::fromRgbF(0.115f, 0.12f, 0.135f) : QColor::fromRgbF(0.948f, 0.958f, 0.974f);
    } else {
        double k1, k2;
        if (nativeGlass)
            std::tie(k1, k2) = dark ? std::pair{0.20, 0.14} : std::pair{0.46, 0.34};
        else if (material)
            std::tie(k1, k2) = dark ? std::pair{0.34, 0.26} : std::pair{0.58, 0.44};
        else
            std::tie(k1, k2) = dark ? std::pair{0.72, 0.64} : std::pair{0.76, 0.66};
        p.bottom =
            dark ? QColor::fromRgbF(0.15f, 0.15f, 0.16f, float(k1 * o)) : QColor::fromRgbF(1, 1, 1, float(k1 * o));
        p.top = dark ? QColor::fromRgbF(0.11f, 0.11f, 0.118f, float(k2 * o))
                     : QColor::fromRgbF(0.965f, 0.969f, 0.98f, float(k2 * o));
    }
    if (custom) {
        double k = 1;
        if (!rt) k = nativeGlass ? (dark ? 0.12 : 0.18) : material ? (dark ? 0.22 : 0.26) : (dark ? 0.30 : 0.34);
        p.tint = withAlpha(*custom, k * o);
    }
    p.highlightLine = toolbarStyleWhite(dark ? 0.10 : 0.72);
    return p;
}

CloseButtonLook closeButtonLook(bool highlighted, bool rt, bool material, bool dark)
{
    const Appearance a = dark ? Appearance::darkAqua() : Appearance::aqua();
    if (highlighted) {
        return {withAlpha(SystemColors::color(SystemColors::Name::red, a), rt ? 0.92 : 0.58), rt ? 1.0 : 0.42,
                QColor(Qt::white)};
    }
    const QColor icon = SystemColors::color(SystemColors::Name::secondaryLabel, a);
    if (rt) return {baseColor(dark), 1.0, icon};
    return {toolbarStyleWhite(material ? 0.14 : 0.06), material ? 0.18 : 0.1, icon};
}

ItemLook itemLook(bool pressed, bool highlighted, const Appearance& appearance)
{
    const bool dark = isDarkAppearance(appearance);
    const bool active = pressed || highlighted;
    const QColor accent = resolveToolbarAccentColor();
    ItemLook look;
    if (pressed)
        look.background = withAlpha(accent, dark ? 0.30 : 0.18);
    else if (highlighted)
        look.background = resolveToolbarItemHighlightColor(appearance);
    else
        look.background = QColor(Qt::transparent);
    look.borderWidth = active ? 0.5 : 0;
    look.border = active ? withAlpha(accent, dark ? 0.32 : 0.20) : QColor(Qt::transparent);
    look.shortcutAlpha = active ? 0.66 : 0.48;
    return look;
}

}  // namespace ToolbarStyle
