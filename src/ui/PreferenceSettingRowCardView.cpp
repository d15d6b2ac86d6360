#include "ui/PreferenceSettingRowCardView.h"

#include <QGridLayout>

PreferenceSettingRowCardView::PreferenceSettingRowCardView(double cornerRadius, QWidget* parent)
    : LayerWidget(parent),
      m_rowView(new SettingRowView),
      m_cardView(new PreferenceElevatedSectionCardView(cornerRadius))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_cardView, 0, 0);
    auto* inner = new QGridLayout(m_cardView->contentView());
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(m_rowView, 0, 0);
    refreshAppearance();
}

void PreferenceSettingRowCardView::setClickAction(std::function<void()> action, QWidget* clickThroughView)
{
    m_rowView->setClickAction(std::move(action), clickThroughView);
}

void PreferenceSettingRowCardView::refreshAppearance(std::optional<Appearance> appearance)
{
    m_cardView->applyGlass(appearance ? *appearance : m_cardView->effectiveAppearance());
    m_rowView->update();
}
