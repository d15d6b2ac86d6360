#include "ui/PreferenceGlassIconButton.h"

#include "ui/Colors.h"
#include "ui/PreferencesGlassButtonChrome.h"

#include <QEvent>

PreferenceGlassIconButton::PreferenceGlassIconButton(QWidget* parent) : KitButton(parent)
{
    setImagePosition(ImagePosition::imageOnly);
    setFocusPolicy(Qt::NoFocus);
    updateAppearance();
}

void PreferenceGlassIconButton::updateAppearance()
{
    const Appearance a = effectiveAppearance();
    const auto chrome = PreferencesGlassButtonChrome::resolve(PreferencesGlassButtonProminence::secondaryIcon, a,
                                                              m_hovered || isDown());
    setText(QString());
    layer().cornerRadius = 8;
    layer().borderWidth = 0.5;
    layer().backgroundColor = chrome.backgroundColor;
    layer().borderColor = chrome.borderColor;
    layer().shadowOpacity = 0;
    setContentTintColor(isEnabled() ? KitColors::iconTint(a) : KitColors::mutedText(a));
    layerDidChange();
}

void PreferenceGlassIconButton::changeEvent(QEvent* event)
{
    KitButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) updateAppearance();
}

void PreferenceGlassIconButton::paintEvent(QPaintEvent* event)
{
    updateAppearance();
    KitButton::paintEvent(event);
}
