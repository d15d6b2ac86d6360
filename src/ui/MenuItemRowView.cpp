#include "ui/MenuItemRowView.h"

#include "ui/Colors.h"

#include <QMouseEvent>

MenuItemRowView::MenuItemRowView(QWidget* parent) : LayerWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    layer().cornerRadius = 6;
    updateHighlight(false);
}

void MenuItemRowView::updateHighlight(bool)
{
    const Appearance a = effectiveAppearance();
    const bool dark = isDarkAppearance(a);
    layer().backgroundColor = m_isHighlighted ? resolveMenuRowHighlightColor(a) : SystemColors::clear();
    layer().borderColor = m_isHighlighted
                              ? SystemColors::withAlpha(AppearanceManager::accentColor(), dark ? 0.22 : 0.14)
                              : SystemColors::clear();
    layer().borderWidth = 0.5;
    layerDidChange();
}

void MenuItemRowView::enterEvent(QEnterEvent* event)
{
    LayerWidget::enterEvent(event);
    if (!m_isHighlighted) {
        m_isHighlighted = true;
        updateHighlight(true);
    }
    if (onHover) onHover();
}

void MenuItemRowView::leaveEvent(QEvent* event)
{
    LayerWidget::leaveEvent(event);
    if (m_isHighlighted) {
        m_isHighlighted = false;
        updateHighlight(true);
    }
    if (onExit) onExit();
}

void MenuItemRowView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void MenuItemRowView::mouseReleaseEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint()) && onClick) onClick();
}
