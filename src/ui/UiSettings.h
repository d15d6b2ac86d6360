#pragma once

#include "settings/PreferencesKeys.h"

#include <QString>
#include <QVariant>

// The settings the interface kit reads, in one place. The kit reads these keys straight from the
// application-group suite of the settings store; the key texts are the stored ones.
namespace UiSettings {

inline const QString toolbarAccentColorKey = PreferencesKey::toolbarAccentColor;
inline const QString toolbarTextColorKey = PreferencesKey::toolbarTextColor;
inline const QString toolbarBackgroundColorKey = PreferencesKey::toolbarBackgroundColor;
inline const QString toolbarBackgroundOpacityKey = PreferencesKey::toolbarBackgroundOpacity;
inline const QString toolbarSizeModeKey = PreferencesKey::toolbarSizeMode;
inline const QString toolbarUsesSolidBackgroundKey = PreferencesKey::toolbarUsesSolidBackground;
inline const QString toolbarCornerStyleKey = PreferencesKey::toolbarCornerStyle;
// Linux has no system-wide Reduce Transparency option and the settings store has no key for
// one yet: the kit reads this one.
inline const QString reduceTransparencyKey = QStringLiteral("reduceTransparency");

// The stored value (or registered default) of a key of the application-group suite.
QVariant value(const QString& key);
// A string setting; absent counts as "system".
QString stringSetting(const QString& key);
double toolbarBackgroundOpacity();
bool toolbarUsesSolidBackground();
// True when the stored corner style is the preset `pill`.
bool toolbarCornerStyleIsPill();
bool reduceTransparencySetting();

}  // namespace UiSettings
