#include "ui/PreferenceSheetRootView.h"

#include "ui/Colors.h"
#include "ui/PriorityHitTesting.h"

#include <QGridLayout>

namespace {
void stack(QWidget* root, QWidget* glass, QWidget* content)
{
    auto* grid = new QGridLayout(root);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(glass, 0, 0);
    grid->addWidget(content, 0, 0);
    content->raise();
}
}  // namespace

PreferenceSheetRootView::PreferenceSheetRootView(const AdaptiveGlassConfiguration& configuration, QWidget* parent)
    : LayerWidget(parent), m_contentView(new QWidget), m_glassBackgroundView(new AdaptiveGlassEffectView(configuration))
{
    setupViews();
}

void PreferenceSheetRootView::setupViews()
{
    layer().backgroundColor = SystemColors::clear();
    m_glassBackgroundView->setFallbackVisualEffectEnabled(false);
    m_glassBackgroundView->setFallbackHighlightEnabled(true);
    stack(this, m_glassBackgroundView, m_contentView);
    clearGlassShadow();
}

void PreferenceSheetRootView::clearGlassShadow()
{
    m_glassBackgroundView->clearGlassShadow();
}

QWidget* PreferenceSheetRootView::hitTest(const QPoint& p) const
{
    return priorityHitTest(this, priorityHitTestViews, p);
}

PreferenceGlassSheetRootView::PreferenceGlassSheetRootView(QWidget* parent)
    : LayerWidget(parent),
      m_contentView(new QWidget),
      m_glassBackgroundView(
          new AdaptiveGlassEffectView(AdaptiveGlassConfiguration::card(0, AppearanceManager::applicationAppearance())))
{
    setupViews();
}

void PreferenceGlassSheetRootView::setupViews()
{
    layer().backgroundColor = resolvePreferenceCanvasColor(effectiveAppearance());
    m_glassBackgroundView->setFallbackVisualEffectEnabled(false);
    m_glassBackgroundView->setFallbackHighlightEnabled(true);
    stack(this, m_glassBackgroundView, m_contentView);
    updateLayer();
}

void PreferenceGlassSheetRootView::updateLayer()
{
    const Appearance a = effectiveAppearance();
    layer().backgroundColor = resolvePreferenceCanvasColor(a);
    layerDidChange();
    m_glassBackgroundView->setConfiguration(AdaptiveGlassConfiguration::card(0, a));
    m_glassBackgroundView->clearGlassShadow();
}

QWidget* PreferenceGlassSheetRootView::hitTest(const QPoint& p) const
{
    return priorityHitTest(this, priorityHitTestViews, p);
}
