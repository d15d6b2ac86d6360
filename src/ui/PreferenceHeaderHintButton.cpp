#include "ui/PreferenceHeaderHintButton.h"

#include "ui/Colors.h"
#include "ui/PreferencesGlassButtonChrome.h"

#include <QEvent>
#include <cmath>

PreferenceHeaderHintButton::PreferenceHeaderHintButton(const QString& title, const QString& symbolName,
                                                       const QString& accessibilityDescription, QWidget* parent)
    : KitButton(parent)
{
    setText(title);
    setSymbol(symbolName, 11, SymbolImages::Weight::semibold, accessibilityDescription);
    applyBaseStyle();
}

PreferenceHeaderHintButton::PreferenceHeaderHintButton(QWidget* parent) : KitButton(parent)
{
    applyBaseStyle();
}

void PreferenceHeaderHintButton::applyBaseStyle()
{
    setImagePosition(ImagePosition::imageLeading);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    setFont(f);
    layer().cornerRadius = 7;
    layer().borderWidth = 0.5;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateAppearance();
}

void PreferenceHeaderHintButton::updateAppearance()
{
    const Appearance a = effectiveAppearance();
    const auto chrome = PreferencesGlassButtonChrome::resolve(PreferencesGlassButtonProminence::secondaryIcon, a,
                                                              m_hovered || isDown());
    layer().backgroundColor = chrome.backgroundColor;
    layer().borderColor = chrome.borderColor;
    layer().shadowOpacity = 0;
    setContentTintColor(isEnabled() ? KitColors::iconTint(a) : KitColors::mutedText(a));
    setTitleColor(isEnabled() ? chrome.titleColor : KitColors::mutedText(a));
    layerDidChange();
}

QSize PreferenceHeaderHintButton::sizeHint() const
{
    const double tw = titleWidth();
    const double iw = hasImage() ? imageSize().width() : 0;
    const double gap = (!text().isEmpty() && iw > 0) ? 5 : 0;
    return QSize(int(std::ceil(tw + iw + 18 + gap)), 24);
}

void PreferenceHeaderHintButton::changeEvent(QEvent* event)
{
    KitButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) updateAppearance();
}

void PreferenceHeaderHintButton::paintEvent(QPaintEvent* event)
{
    updateAppearance();
    KitButton::paintEvent(event);
}
