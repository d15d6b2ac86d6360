#include "ui/PreferencesGlassButtonChrome.h"

#include "ui/Colors.h"

using SystemColors::black;
using SystemColors::clear;
using SystemColors::rgb;
using SystemColors::white;
using SystemColors::withAlpha;

PreferencesGlassButtonChrome PreferencesGlassButtonChrome::resolve(PreferencesGlassButtonProminence prominence,
                                                                   const Appearance& appearance, bool highlighted)
{
    const bool dark = isDarkAppearance(appearance);
    const QColor accent = AppearanceManager::accentColor();
    PreferencesGlassButtonChrome c;
    c.shadowOffset = QPointF(0, 1);
    c.shadowRadius = 3;
    c.shadowColor = black();
    c.shadowOpacity = 0;
    switch (prominence) {
    case PreferencesGlassButtonProminence::primary:
        c.backgroundColor = highlighted ? blendedColor(accent, dark ? 0.10 : 0.16, black()) : accent;
        c.borderColor = withAlpha(accent, highlighted ? 0.44 : 0.36);
        c.titleColor = white();
        c.shadowColor = accent;
        c.shadowOpacity = dark ? 0.18f : 0.12f;
        break;
    case PreferencesGlassButtonProminence::secondary:
    case PreferencesGlassButtonProminence::secondaryIcon:
        if (highlighted) {
            c.backgroundColor = withAlpha(accent, dark ? 0.16 : 0.10);
            c.borderColor = withAlpha(accent, dark ? 0.34 : 0.24);
        } else {
            c.backgroundColor = white(dark ? 0.085 : 0.72);
            c.borderColor = dark ? white(0.16) : rgb(0x76, 0x9D, 0xC8, 0.32);
        }
        if (prominence == PreferencesGlassButtonProminence::secondary)
            c.titleColor = dark ? white(0.92) : rgb(0x17, 0x20, 0x33, 0.94);
        else
            c.titleColor = dark ? white(0.68) : rgb(0x4D, 0x5B, 0x70, 0.82);
        break;
    case PreferencesGlassButtonProminence::subtle:
        c.backgroundColor = clear();
        c.borderColor = clear();
        c.titleColor = dark ? white(0.68) : rgb(0x4D, 0x5B, 0x70, 0.82);
        break;
    case PreferencesGlassButtonProminence::destructive: {
        const QColor red = SystemColors::color(SystemColors::Name::red, appearance);
        c.backgroundColor = withAlpha(red, dark ? (highlighted ? 0.16 : 0.12) : (highlighted ? 0.10 : 0.07));
        c.borderColor = withAlpha(red, dark ? (highlighted ? 0.30 : 0.24) : (highlighted ? 0.22 : 0.16));
        c.titleColor = withAlpha(red, dark ? 0.92 : 0.88);
        break;
    }
    case PreferencesGlassButtonProminence::successStatus: {
        const QColor green = SystemColors::color(SystemColors::Name::green, appearance);
        c.backgroundColor = withAlpha(green, dark ? 0.14 : 0.09);
        c.borderColor = withAlpha(green, dark ? 0.26 : 0.18);
        c.titleColor = withAlpha(green, dark ? 0.92 : 0.90);
        break;
    }
    }
    return c;
}
