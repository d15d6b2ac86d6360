#include "ui/PreferenceSheetButton.h"

#include <QGridLayout>
#include <cmath>

PreferencesGlassButtonProminence prominenceFor(PreferenceSheetButton::Style s)
{
    switch (s) {
    case PreferenceSheetButton::Style::primary: return PreferencesGlassButtonProminence::primary;
    case PreferenceSheetButton::Style::secondary: return PreferencesGlassButtonProminence::secondary;
    case PreferenceSheetButton::Style::destructive: return PreferencesGlassButtonProminence::destructive;
    }
    return PreferencesGlassButtonProminence::secondary;
}

PreferenceSheetButton::PreferenceSheetButton(const QString& title, Style style, QWidget* parent)
    : KitButton(parent), m_style(style)
{
    AdaptiveGlassConfiguration c;
    c.kind = AdaptiveGlassSurfaceKind::toolbar;
    c.cornerRadius = 7;
    c.fallbackTintOpacity = 0.1;
    m_glassBackgroundView = new AdaptiveGlassEffectView(c, this);
    setText(title);
    setImagePosition(ImagePosition::noImage);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(style == Style::secondary ? QFont::Medium : QFont::DemiBold);
    setFont(f);
    setupGlassBackground();
    updateAppearance();
    connect(this, &QAbstractButton::pressed, this, [this] { updateAppearance(); });
    connect(this, &QAbstractButton::released, this, [this] { updateAppearance(); });
}

void PreferenceSheetButton::setupGlassBackground()
{
    layer().backgroundColor = SystemColors::clear();
    layer().borderWidth = 0;
    m_glassBackgroundView->setFallbackVisualEffectEnabled(false);
    m_glassBackgroundView->setFallbackHighlightEnabled(true);
    m_glassBackgroundView->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_glassBackgroundView, 0, 0);
    m_glassBackgroundView->lower();
}

PreferencesGlassButtonChrome PreferenceSheetButton::currentChrome() const
{
    return PreferencesGlassButtonChrome::resolve(prominenceFor(m_style), effectiveAppearance(),
                                                 isDown() || m_isPressed);
}

void PreferenceSheetButton::updateAppearance()
{
    const PreferencesGlassButtonChrome chrome = currentChrome();
    LayerStyle& l = layer();
    l.cornerRadius = 7;
    l.borderWidth = 0.5;
    l.backgroundColor = chrome.backgroundColor;
    l.borderColor = chrome.borderColor;
    l.shadowColor = chrome.shadowColor;
    l.shadowOpacity = chrome.shadowOpacity;
    l.shadowOffset = chrome.shadowOffset;
    l.shadowRadius = chrome.shadowRadius;
    // The button shows its layer chrome, never the glass.
    if (!m_glassBackgroundView->glassBackgroundHidden()) m_glassBackgroundView->setGlassBackgroundHidden(true);
    setContentTintColor(chrome.titleColor);
    setTitleColor(chrome.titleColor);
    layerDidChange();
}

QSize PreferenceSheetButton::sizeHint() const
{
    return QSize(std::max(86, baseIntrinsicSize().width() + 28), 30);
}

void PreferenceSheetButton::paintEvent(QPaintEvent* event)
{
    // Press tracking restyles at every step: the down state follows the pointer in and out.
    const PreferencesGlassButtonChrome chrome = currentChrome();
    if (layer().backgroundColor != chrome.backgroundColor || layer().borderColor != chrome.borderColor)
        updateAppearance();
    KitButton::paintEvent(event);
}
