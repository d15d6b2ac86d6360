#include "ui/PreferenceCompressionIconBadgeView.h"

PreferenceCompressionIconBadgeView::PreferenceCompressionIconBadgeView(QWidget* parent) : LayerWidget(parent) {}

void PreferenceCompressionIconBadgeView::updateLayer()
{
    QColor c = m_iconColor;
    c.setAlphaF(isDarkAppearance(effectiveAppearance()) ? 0.2 : 0.1);
    // A clear icon colour shows no fill.
    if (m_iconColor.alpha() == 0) c = SystemColors::clear();
    layer().backgroundColor = c;
    layerDidChange();
}
