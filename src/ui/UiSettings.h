#pragma once

#include <QString>
#include <QVariant>

// The settings the interface kit reads, in one place. The kit reads these keys straight from the
// application-group suite of the settings store; the key texts are the stored ones.
namespace UiSettings {

inline const QString toolbarAccentColorKey = QStringLiteral("toolbarAccentColor");
inline const QString toolbarTextColorKey = QStringLiteral("toolbarTextColor");
inline const QString toolbarBackgroundColorKey = QStringLiteral("toolbarBackgroundColor");
inline const QString toolbarBackgroundOpacityKey = QStringLiteral("toolbarBackgroundOpacity");
inline const QString toolbarSizeModeKey = QStringLiteral("toolbarSizeMode");
inline const QString toolbarUsesSolidBackgroundKey = QStringLiteral("toolbarUsesSolidBackground");
inline const QString toolbarCornerStyleKey = QStringLiteral("toolbarCornerStyle");
// Linux has no system-wide Reduce Transparency option: the settings store keeps our own.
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

} // namespace UiSettings
