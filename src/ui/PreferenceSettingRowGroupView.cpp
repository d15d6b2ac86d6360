#include "ui/PreferenceSettingRowGroupView.h"

#include "ui/AdaptiveGlassSeparatorView.h"

#include <QGridLayout>
#include <QVBoxLayout>

PreferenceSettingRowGroupView::PreferenceSettingRowGroupView(double cornerRadius, QWidget* parent)
    : LayerWidget(parent), m_cardView(new PreferenceElevatedSectionCardView(cornerRadius))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_cardView, 0, 0);
    m_stack = new QVBoxLayout(m_cardView->contentView());
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    refreshAppearance();
}

QList<QWidget*> PreferenceSettingRowGroupView::arrangedSubviews() const
{
    QList<QWidget*> out;
    for (int i = 0; i < m_stack->count(); ++i)
        if (QWidget* w = m_stack->itemAt(i)->widget()) out.append(w);
    return out;
}

void PreferenceSettingRowGroupView::addRow(QWidget* view, bool separated)
{
    if (separated && !m_rows.isEmpty())
        m_stack->addWidget(new AdaptiveGlassSeparatorView(AdaptiveGlassSurfaceKind::listItem));
    m_stack->addWidget(view);
    m_rows.append(view);
    updateGeometry();
}

void PreferenceSettingRowGroupView::removeAllRows()
{
    m_rows.clear();
    while (QLayoutItem* item = m_stack->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    updateGeometry();
}

void PreferenceSettingRowGroupView::refreshAppearance(std::optional<Appearance> appearance)
{
    m_cardView->applyGlass(appearance ? *appearance : m_cardView->effectiveAppearance());
    for (const auto& row : m_rows)
        if (row) row->update();
}
