#include "ui/PreferenceElevatedSectionCardView.h"

#include <QGridLayout>

PreferenceElevatedSectionCardView::PreferenceElevatedSectionCardView(double cornerRadius, QWidget* parent)
    : LayerWidget(parent),
      m_cornerRadius(cornerRadius),
      m_glassBackgroundView(new AdaptiveGlassEffectView(
          AdaptiveGlassConfiguration::elevatedCard(cornerRadius, AppearanceManager::applicationAppearance())))
{
    setupViews();
}

void PreferenceElevatedSectionCardView::setupViews()
{
    layer().backgroundColor = SystemColors::clear();
    m_glassBackgroundView->setFallbackVisualEffectEnabled(false);
    m_glassBackgroundView->setFallbackHighlightEnabled(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_glassBackgroundView, 0, 0);
    applyGlass(effectiveAppearance());
}

void PreferenceElevatedSectionCardView::applyGlass(const Appearance& appearance)
{
    m_glassBackgroundView->setConfiguration(AdaptiveGlassConfiguration::elevatedCard(m_cornerRadius, appearance));
    clearGlassShadow();
}
