#include "ui/Colors.h"

#include "ui/UiSettings.h"

#include <algorithm>
#include <cmath>

using SystemColors::rgb;
using SystemColors::white;
using SystemColors::withAlpha;

std::optional<QColor> fromHexString(const QString& text)
{
    QString cleaned = text.trimmed();
    cleaned.remove(QLatin1Char('#'));
    // Scan like the platform scanner: optional "0x", then hex digits up to the first other character.
    int i = 0;
    if (cleaned.size() >= 2 && cleaned[0] == QLatin1Char('0') &&
        (cleaned[1] == QLatin1Char('x') || cleaned[1] == QLatin1Char('X')))
        i = 2;
    const int start = i;
    quint64 value = 0;
    for (; i < cleaned.size(); ++i) {
        const int d = QString(cleaned[i]).toInt(nullptr, 16);
        const QChar ch = cleaned[i];
        const bool hex = (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ||
                         (ch >= QLatin1Char('a') && ch <= QLatin1Char('f')) ||
                         (ch >= QLatin1Char('A') && ch <= QLatin1Char('F'));
        if (!hex) break;
        value = (value > (~quint64(0) >> 4)) ? ~quint64(0) : (value << 4) | quint64(d);
    }
    if (i == start) return std::nullopt;
    quint64 r, g, b, a = 255;
    switch (cleaned.size()) {
    case 8:
        a = (value >> 24) & 0xFF;
        r = (value >> 16) & 0xFF;
        g = (value >> 8) & 0xFF;
        b = value & 0xFF;
        break;
    case 6:
        r = (value >> 16) & 0xFF;
        g = (value >> 8) & 0xFF;
        b = value & 0xFF;
        break;
    case 3:
        r = ((value >> 8) & 0xF) * 17;
        g = ((value >> 4) & 0xF) * 17;
        b = (value & 0xF) * 17;
        break;
    default: return std::nullopt;
    }
    QColor c;
    c.setRgbF(float(r / 255.0), float(g / 255.0), float(b / 255.0), float(a / 255.0));
    return c;
}

std::optional<QString> hexString(const QColor& color)
{
    if (!color.isValid()) return std::nullopt;
    const QColor c = color.toRgb();
    auto comp = [](double v) { return int(std::round(v * 255.0)); };
    return QString::asprintf("#%02X%02X%02X", comp(c.redF()), comp(c.greenF()), comp(c.blueF()));
}

QColor blendedColor(const QColor& base, double fraction, const QColor& other)
{
    const QColor a = base.toRgb(), b = other.toRgb();
    auto mix = [fraction](double x, double y) { return float(x * (1 - fraction) + y * fraction); };
    QColor c;
    c.setRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
              mix(a.alphaF(), b.alphaF()));
    return c;
}

QColor resolvePreferenceCanvasColor(const Appearance& appearance)
{
    return isDarkAppearance(appearance) ? rgb(0x14, 0x15, 0x17) : rgb(0xEA, 0xF0, 0xF6);
}

KindTagColors resolveKindTagColors(int tone, const Appearance& appearance)
{
    const bool dark = isDarkAppearance(appearance);
    auto hex = [](const char* t, double alpha = 1.0) { return withAlpha(*fromHexString(QLatin1String(t)), alpha); };
    switch (tone) {
    case 0:
        return dark ? KindTagColors{hex("#EA580C", 0.10), hex("#FBBF87", 0.92), hex("#F97316", 0.18)}
                    : KindTagColors{hex("#FFEDD5"), hex("#C2410C"), hex("#FED7AA")};
    case 1:
        return dark ? KindTagColors{hex("#9333EA", 0.09), hex("#DDD6FE", 0.92), hex("#A855F7", 0.18)}
                    : KindTagColors{hex("#F3E8FF"), hex("#7E22CE"), hex("#E9D5FF")};
    default:
        return dark ? KindTagColors{hex("#3B82F6", 0.09), hex("#BFDBFE", 0.92), hex("#60A5FA", 0.18)}
                    : KindTagColors{hex("#DBEAFE"), hex("#1D4ED8"), hex("#BFDBFE")};
    }
}

QColor resolveMenuPanelSolidColor(const Appearance& appearance)
{
    const auto c = fromHexString(isDarkAppearance(appearance) ? QStringLiteral("#202124") : QStringLiteral("#F6F9FC"));
    return c ? *c : SystemColors::color(SystemColors::Name::windowBackground, appearance);
}

QColor resolveMenuPanelBackgroundColor(const Appearance& appearance)
{
    if (AppearanceManager::reduceTransparency()) return resolveMenuPanelSolidColor(appearance);
    return white(isDarkAppearance(appearance) ? 0.07 : 0.58);
}

QColor resolveMenuRowHighlightColor(const Appearance& appearance)
{
    const bool dark = isDarkAppearance(appearance);
    const double alpha = AppearanceManager::reduceTransparency() ? (dark ? 0.30 : 0.16) : (dark ? 0.18 : 0.10);
    return withAlpha(AppearanceManager::accentColor(), alpha);
}

const QColor& switchKnobColor()
{
    static const QColor knob = white();
    return knob;
}

QColor resolveToolbarAccentColor()
{
    const QString stored = UiSettings::stringSetting(UiSettings::toolbarAccentColorKey);
    if (stored == QLatin1String("system")) {
        // No "ItemHighlight" asset ships with us: its documented fallback.
        QColor c;
        c.setRgbF(0, 0.53f, 1, 1);
        return c;
    }
    if (const auto c = fromHexString(stored)) return *c;
    return SystemColors::color(SystemColors::Name::blue, AppearanceManager::applicationAppearance());
}

QColor resolveToolbarItemHighlightColor(const Appearance& appearance)
{
    const bool dark = isDarkAppearance(appearance);
    const double alpha = AppearanceManager::reduceTransparency() ? (dark ? 0.34 : 0.20) : (dark ? 0.22 : 0.13);
    return withAlpha(resolveToolbarAccentColor(), alpha);
}

QColor resolveToolbarTextColor(const Appearance& appearance)
{
    const QString text = UiSettings::stringSetting(UiSettings::toolbarTextColorKey);
    if (text != QLatin1String("system"))
        if (const auto c = fromHexString(text)) return *c;
    const QString background = UiSettings::stringSetting(UiSettings::toolbarBackgroundColorKey);
    if (UiSettings::toolbarUsesSolidBackground() && background != QLatin1String("system")) {
        if (const auto bg = fromHexString(background)) {
            const double opacity = std::clamp(UiSettings::toolbarBackgroundOpacity(), 0.0, 1.0);
            QColor base = white();
            if (isDarkAppearance(appearance)) {
                const auto b = fromHexString(QStringLiteral("#2C2C2E"));
                base = b ? *b : SystemColors::color(SystemColors::Name::windowBackground, appearance);
            }
            return resolveContrastingTextColor(blendedColor(base, opacity, *bg));
        }
    }
    return SystemColors::color(SystemColors::Name::label, appearance);
}

QColor resolveContrastingTextColor(const QColor& background)
{
    if (!background.isValid())
        return SystemColors::color(SystemColors::Name::label, AppearanceManager::applicationAppearance());
    const QColor c = background.toRgb();
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double l = 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    return l > 0.55 ? SystemColors::black() : white();
}

double resolveToolbarItemHeight()
{
    const QVariant v = UiSettings::value(UiSettings::toolbarSizeModeKey);
    const QString mode = v.isValid() ? v.toString() : QString();
    if (mode == QLatin1String("compact")) return 24;
    if (mode == QLatin1String("comfortable")) return 36;
    return 28;
}

EdgeInsets resolveToolbarItemInsets()
{
    const QVariant v = UiSettings::value(UiSettings::toolbarSizeModeKey);
    const QString mode = v.isValid() ? v.toString() : QString();
    const double vInset = mode == QLatin1String("compact") ? 4 : mode == QLatin1String("comfortable") ? 8 : 6;
    const double hInset = 2 * vInset + (UiSettings::toolbarCornerStyleIsPill() ? 4 : 0);
    return {vInset, hInset, vInset, hInset};
}

namespace KitColors {
QColor strongText(const Appearance& a)
{
    return isDarkAppearance(a) ? white(0.92) : rgb(23, 32, 51, 0.94);
}
QColor secondaryText(const Appearance& a)
{
    return isDarkAppearance(a) ? white(0.68) : rgb(83, 97, 119, 0.86);
}
QColor mutedText(const Appearance& a)
{
    return isDarkAppearance(a) ? white(0.52) : rgb(107, 120, 141, 0.78);
}
QColor iconTint(const Appearance& a)
{
    return isDarkAppearance(a) ? white(0.68) : rgb(77, 91, 112, 0.82);
}
QColor hairline(double alpha)
{
    return rgb(118, 157, 200, alpha);
}
QColor reduceTransparencySolid(const Appearance& a)
{
    if (!isDarkAppearance(a)) return white();
    const auto c = fromHexString(QStringLiteral("#2C2C2E"));
    return c ? *c : SystemColors::color(SystemColors::Name::windowBackground, a);
}
}  // namespace KitColors
