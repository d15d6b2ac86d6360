#include "ai/bubble/AIResponseBubblePalette.h"

#include "foundation/UserDefaults.h"
#include "settings/PreferencesManager.h"
#include "settings/DesktopColorScheme.h"
#include "settings/PreferencesKeys.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ai/bubble/AIResponseBubbleTextButton.h"
#include "ui/LayerWidget.h"

#include <QApplication>
#include <cmath>

namespace {
bool bubblePaletteDark(const Appearance& a)
{
    return isDarkAppearance(a);
}
QColor bubblePaletteRgb(int r, int g, int b, double alpha)
{
    QColor c(r, g, b);
    c.setAlphaF(alpha);
    return c;
}
QColor bubblePaletteWhite(double alpha)
{
    return bubblePaletteRgb(255, 255, 255, alpha);
}
// The glass container nearest above a view, searching from its parent.
AdaptiveGlassEffectView* bubblePaletteGlassAncestor(QWidget* view)
{
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* glass = qobject_cast<AdaptiveGlassEffectView*>(w)) return glass;
    return nullptr;
}
AdaptiveGlassConfiguration bubblePaletteGlass(double radius, std::optional<QColor> tint, double opacity)
{
    AdaptiveGlassConfiguration c;
    c.kind = AdaptiveGlassSurfaceKind::panel;
    c.cornerRadius = radius;
    c.tintColor = tint;
    c.fallbackTintOpacity = opacity;
    c.nativeGlassStyle = 0;
    return c;
}
void bubblePaletteConfigureGlass(AdaptiveGlassEffectView* glass, const AdaptiveGlassConfiguration& config)
{
    glass->setFallbackVisualEffectEnabled(false);
    glass->setFallbackHighlightEnabled(!AppearanceManager::reduceTransparency());
    glass->setGlassBackgroundHidden(false);
    glass->setConfiguration(config);
}
}  // namespace

namespace AIResponseBubblePalette {
QColor accent()
{
    return QColor(10, 132, 255);
}
QColor primaryText(const Appearance& a)
{
    return bubblePaletteDark(a) ? bubblePaletteWhite(0.92) : bubblePaletteRgb(23, 32, 51, 0.94);
}
QColor secondaryText(const Appearance& a)
{
    return bubblePaletteDark(a) ? bubblePaletteWhite(0.52) : bubblePaletteRgb(107, 120, 141, 0.78);
}
QColor promptText(const Appearance& a)
{
    return bubblePaletteDark(a) ? bubblePaletteWhite(0.68) : bubblePaletteRgb(83, 97, 119, 0.86);
}
QColor border(const Appearance& a)
{
    return bubblePaletteDark(a) ? bubblePaletteWhite(0.16) : bubblePaletteRgb(118, 157, 200, 0.26);
}
QColor separator(const Appearance& a)
{
    return bubblePaletteDark(a) ? bubblePaletteWhite(0.12) : bubblePaletteRgb(118, 157, 200, 0.12);
}
QColor fallbackSurface()
{
    return QColor(244, 246, 249);
}
QColor at(const QColor& color, double alpha)
{
    QColor c = color;
    c.setAlphaF(alpha);
    return c;
}
}  // namespace AIResponseBubblePalette

QFont aiBubbleFont(double size, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}

Appearance resolveBubbleAppearance(bool posterMode)
{
    if (posterMode) return Appearance::aqua();
    Appearance app = AppearanceManager::applicationAppearance();
    if (isDarkAppearance(app)) return app;
    QString mode = PreferencesManager::shared().userDefaults.stringForKey(PreferencesKey::appAppearanceMode);
    if (mode != QLatin1String("light") && mode != QLatin1String("dark") && DesktopColorScheme::prefersDark() == true)
        return Appearance::darkAqua();
    return app;
}

void styleInputSurface(LayerWidget* view, bool focused, double radius)
{
    if (!view) return;
    bool dark = isDarkAppearance(view->effectiveAppearance());
    bool reduce = AppearanceManager::reduceTransparency();
    LayerStyle& l = view->layer();
    l.cornerRadius = radius;
    l.borderWidth = 1;
    if (focused)
        l.borderColor = AIResponseBubblePalette::at(AIResponseBubblePalette::accent(), 0.22);
    else
        l.borderColor = dark ? bubblePaletteWhite(0.1) : bubblePaletteRgb(118, 157, 200, 0.12);
    if (reduce)
        l.backgroundColor = dark ? QColor(38, 40, 44) : QColor(249, 250, 252);
    else if (focused)
        l.backgroundColor = dark ? bubblePaletteWhite(0.09) : bubblePaletteRgb(250, 251, 253, 0.84);
    else
        l.backgroundColor = dark ? bubblePaletteWhite(0.06) : bubblePaletteRgb(250, 251, 253, 0.72);
    l.shadowColor = Qt::black;
    l.shadowOpacity = (!dark && !reduce) ? 0.04f : 0.f;
    l.shadowRadius = 8;
    l.shadowOffset = QPointF(0, -2);
    view->layerDidChange();
    if (auto* glass = bubblePaletteGlassAncestor(view)) {
        std::optional<QColor> tint =
            dark ? bubblePaletteWhite(focused ? 0.07 : 0.055) : AIResponseBubblePalette::fallbackSurface();
        bubblePaletteConfigureGlass(glass, bubblePaletteGlass(glass->configuration().cornerRadius, tint,
                                                              dark ? (focused ? 0.07 : 0.055) : 0.24));
    }
}

void styleComposerSurface(AdaptiveGlassEffectView* view, double radius)
{
    if (!view) return;
    bool dark = isDarkAppearance(view->effectiveAppearance());
    bool reduce = AppearanceManager::reduceTransparency();
    LayerStyle& l = view->layer();
    l.cornerRadius = radius;
    l.borderWidth = 1;
    l.borderColor = dark ? bubblePaletteWhite(0.1) : AIResponseBubblePalette::at(AppearanceManager::accentColor(), 0.1);
    if (reduce)
        l.backgroundColor = dark ? QColor(34, 39, 46) : QColor(244, 249, 255);
    else
        l.backgroundColor = dark ? bubblePaletteWhite(0.055) : AIResponseBubblePalette::fallbackSurface();
    l.shadowColor = Qt::black;
    l.shadowOpacity = (!dark && !reduce) ? 0.035f : 0.f;
    l.shadowRadius = 7;
    l.shadowOffset = QPointF(0, -1);
    view->layerDidChange();
    bubblePaletteConfigureGlass(
        view, bubblePaletteGlass(radius, dark ? bubblePaletteWhite(0.055) : AIResponseBubblePalette::fallbackSurface(),
                                 dark ? 0.055 : 0.18));
}

void styleResponseSurface(AdaptiveGlassEffectView* view, double radius)
{
    if (!view) return;
    bool dark = isDarkAppearance(view->effectiveAppearance());
    bool reduce = AppearanceManager::reduceTransparency();
    LayerStyle& l = view->layer();
    l.cornerRadius = radius;
    l.borderWidth = 1;
    if (reduce)
        l.borderColor = dark ? bubblePaletteWhite(0.16) : bubblePaletteRgb(118, 157, 200, 0.26);
    else
        l.borderColor = dark ? bubblePaletteWhite(0.13) : bubblePaletteRgb(118, 157, 200, 0.2);
    if (reduce)
        l.backgroundColor = dark ? QColor(36, 38, 42) : QColor(248, 250, 253);
    else
        l.backgroundColor = dark ? bubblePaletteWhite(0.075) : bubblePaletteRgb(250, 251, 253, 0.58);
    l.shadowColor = Qt::black;
    l.shadowOpacity = (!dark && !reduce) ? 0.055f : 0.f;
    l.shadowRadius = 12;
    l.shadowOffset = QPointF(0, -3);
    view->layerDidChange();
    bubblePaletteConfigureGlass(
        view, bubblePaletteGlass(radius, dark ? bubblePaletteWhite(0.07) : AIResponseBubblePalette::fallbackSurface(),
                                 dark ? 0.07 : 0.24));
}

void clearResponseSurface(AdaptiveGlassEffectView* view)
{
    if (!view) return;
    LayerStyle& l = view->layer();
    l.cornerRadius = 0;
    l.borderWidth = 0;
    l.backgroundColor = QColor(0, 0, 0, 0);
    l.shadowOpacity = 0;
    view->layerDidChange();
    view->setFallbackVisualEffectEnabled(false);
    view->setFallbackHighlightEnabled(false);
    view->setGlassBackgroundHidden(true);
}

void styleActionsCapsule(LayerWidget* view)
{
    if (!view) return;
    bool dark = isDarkAppearance(view->effectiveAppearance());
    LayerStyle& l = view->layer();
    l.cornerRadius = 999;
    l.borderWidth = 1;
    l.backgroundColor = dark ? bubblePaletteWhite(0.08) : bubblePaletteWhite(0.46);
    l.borderColor = dark ? bubblePaletteWhite(0.11) : bubblePaletteRgb(118, 157, 200, 0.12);
    l.shadowColor = Qt::black;
    l.shadowOpacity = dark ? 0.f : 0.02f;
    l.shadowRadius = 3;
    l.shadowOffset = QPointF(0, -1);
    view->layerDidChange();
}

void styleAccentTextButton(AIResponseBubbleTextButton* button, const QString& title, bool enabled)
{
    if (!button) return;
    button->setText(QString());
    button->titleLabel = title;
    button->fontSpec = aiBubbleFont(12, QFont::DemiBold);
    button->titleColor = enabled
                             ? QColor(Qt::white)
                             : AIResponseBubblePalette::secondaryText(AppearanceManager::effectiveAppearance(button));
    button->isGradientAccent = true;
    button->setEnabled(enabled);
    button->refreshTitle();
    button->updateAccentShadow();
}

void stylePosterCard(AdaptiveGlassEffectView* view, double radius)
{
    if (!view) return;
    LayerStyle& l = view->layer();
    l.cornerRadius = radius;
    l.borderWidth = 1;
    l.borderColor = bubblePaletteRgb(118, 157, 200, 0.22);
    l.backgroundColor = QColor(255, 255, 255);
    l.shadowColor = Qt::black;
    l.shadowOpacity = 0.04f;
    l.shadowRadius = 10;
    l.shadowOffset = QPointF(0, -2);
    view->layerDidChange();
    view->setFallbackVisualEffectEnabled(false);
    view->setFallbackHighlightEnabled(false);
    view->setGlassBackgroundHidden(true);
}
