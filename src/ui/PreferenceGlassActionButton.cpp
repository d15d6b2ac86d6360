#include "ui/PreferenceGlassActionButton.h"

#include "ui/Colors.h"

#include <QEvent>
#include <cmath>

namespace {
PreferencesGlassButtonProminence prominence(PreferenceGlassActionButton::Role r)
{
    switch (r) {
    case PreferenceGlassActionButton::Role::primary: return PreferencesGlassButtonProminence::primary;
    case PreferenceGlassActionButton::Role::destructive: return PreferencesGlassButtonProminence::destructive;
    default: return PreferencesGlassButtonProminence::secondary;
    }
}
}  // namespace

PreferenceGlassActionButton::PreferenceGlassActionButton(Role role, QWidget* parent) : KitButton(parent), m_role(role)
{
    setImagePosition(ImagePosition::imageLeading);
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(role == Role::primary ? QFont::DemiBold : QFont::Medium);
    setFont(f);
    updateAppearance();
}

void PreferenceGlassActionButton::setTitle(const QString& title)
{
    setText(title);
    updateGeometry();
    updateAppearance();
}

void PreferenceGlassActionButton::updateAppearance()
{
    const Appearance a = effectiveAppearance();
    const bool dark = isDarkAppearance(a);
    const auto chrome = PreferencesGlassButtonChrome::resolve(prominence(m_role), a, m_hovered || isDown());
    const QColor title = isEnabled() ? chrome.titleColor : KitColors::mutedText(a);
    LayerStyle& l = layer();
    l.cornerRadius = 8;
    l.borderWidth = 0.5;
    l.backgroundColor = isEnabled() ? chrome.backgroundColor : SystemColors::white(dark ? 0.085 : 0.72);
    l.borderColor = chrome.borderColor;
    l.shadowColor = chrome.shadowColor;
    l.shadowOpacity = chrome.shadowOpacity;
    l.shadowOffset = chrome.shadowOffset;
    l.shadowRadius = chrome.shadowRadius;
    setContentTintColor(title);
    setTitleColor(title);
    layerDidChange();
}

QSize PreferenceGlassActionButton::sizeHint() const
{
    const QSize b = baseIntrinsicSize();
    return QSize(int(std::ceil(b.width() - 12 + (m_role == Role::primary ? 36 : 28))), 32);
}

void PreferenceGlassActionButton::changeEvent(QEvent* event)
{
    KitButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) updateAppearance();
}

void PreferenceGlassActionButton::paintEvent(QPaintEvent* event)
{
    updateAppearance();
    KitButton::paintEvent(event);
}
