#include "ui/PreferencesHoverIconButton.h"

#include "ui/Colors.h"

using SystemColors::clear;
using SystemColors::withAlpha;

PreferencesHoverIconButton::PreferencesHoverIconButton(QWidget* parent) : KitButton(parent)
{
    setImagePosition(ImagePosition::imageOnly);
    layer().cornerRadius = 6;
    layer().borderWidth = 0.5;
    applyHoverAppearance();
}

void PreferencesHoverIconButton::setBaseTintColor(std::optional<QColor> color)
{
    m_baseTintColor = color;
    if (!m_hovered) applyHoverAppearance();
}

void PreferencesHoverIconButton::applyHoverAppearance()
{
    const Appearance a = effectiveAppearance();
    const bool dark = isDarkAppearance(a);
    const QColor accent = AppearanceManager::accentColor();
    const QColor idle = m_baseTintColor ? withAlpha(*m_baseTintColor, 0.88) : KitColors::iconTint(a);
    if (!isEnabled()) {
        layer().backgroundColor = clear();
        layer().borderColor = clear();
        setContentTintColor(withAlpha(idle, 0.45));
    } else if (m_hovered && m_baseTintColor) {
        layer().backgroundColor = withAlpha(*m_baseTintColor, dark ? 0.16 : 0.08);
        layer().borderColor = withAlpha(*m_baseTintColor, dark ? 0.24 : 0.14);
        setContentTintColor(*m_baseTintColor);
    } else if (m_hovered) {
        layer().backgroundColor = withAlpha(accent, dark ? 0.16 : 0.10);
        layer().borderColor = withAlpha(accent, dark ? 0.34 : 0.24);
        setContentTintColor(KitColors::strongText(a));
    } else {
        layer().backgroundColor = clear();
        layer().borderColor = clear();
        setContentTintColor(idle);
    }
    layerDidChange();
}

void PreferencesHoverIconButton::hoverDidChange()
{
    applyHoverAppearance();
}

void PreferencesHoverIconButton::changeEvent(QEvent* event)
{
    KitButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) applyHoverAppearance();
}
