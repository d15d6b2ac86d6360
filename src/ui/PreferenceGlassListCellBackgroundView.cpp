#include "ui/PreferenceGlassListCellBackgroundView.h"

#include "ui/Colors.h"

#include <QGridLayout>

using SystemColors::white;
using SystemColors::withAlpha;

PreferenceGlassListCellBackgroundView::PreferenceGlassListCellBackgroundView(QWidget* parent)
    : LayerWidget(parent),
      m_contentView(new QWidget),
      m_glassView(new AdaptiveGlassEffectView(
          AdaptiveGlassConfiguration::card(12, AppearanceManager::applicationAppearance()))),
      m_overlayView(new AdaptiveGlassOverlayView)
{
    setAttribute(Qt::WA_Hover);
    layer().backgroundColor = SystemColors::clear();
    m_glassView->setFallbackVisualEffectEnabled(false);
    m_glassView->setFallbackHighlightEnabled(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_glassView, 0, 0);
    auto* host = new QGridLayout(m_glassView->contentHostView());
    host->setContentsMargins(0, 0, 0, 0);
    host->addWidget(m_overlayView, 0, 0);
    host->addWidget(m_contentView, 0, 0);
    m_overlayView->lower();
    m_overlayView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    updateAppearance();
}

void PreferenceGlassListCellBackgroundView::updateAppearance()
{
    const bool dark = isDarkAppearance(effectiveAppearance());
    m_glassView->setConfiguration(AdaptiveGlassConfiguration::card(12, effectiveAppearance()));
    m_glassView->clearGlassShadow();
    LayerStyle& l = m_overlayView->layer();
    l.cornerRadius = 12;
    l.borderWidth = isHovered ? 0.6 : 0.5;
    const QColor accent = AppearanceManager::accentColor();
    if (isHovered) {
        l.backgroundColor = withAlpha(accent, dark ? 0.12 : 0.055);
        l.borderColor = withAlpha(accent, dark ? 0.22 : 0.14);
    } else {
        l.backgroundColor = white(dark ? 0.026 : 0.12);
        l.borderColor = dark ? white(0.02) : KitColors::hairline(0.045);
    }
    m_overlayView->layerDidChange();
}

void PreferenceGlassListCellBackgroundView::enterEvent(QEnterEvent* event)
{
    LayerWidget::enterEvent(event);
    if (tracksHover) {
        isHovered = true;
        updateAppearance();
    }
}

void PreferenceGlassListCellBackgroundView::leaveEvent(QEvent* event)
{
    LayerWidget::leaveEvent(event);
    if (tracksHover) {
        isHovered = false;
        updateAppearance();
    }
}
