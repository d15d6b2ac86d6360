#include "ui/AdaptiveGlassContainerView.h"

#include <QGridLayout>

AdaptiveGlassContainerView::AdaptiveGlassContainerView(double spacing, QWidget* parent)
    : QWidget(parent), m_spacing(spacing)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    m_contentHostView = new QWidget(this);
    grid->addWidget(m_contentHostView, 0, 0);
}
