#include "toolbar/ToolbarRootView.h"

#include "ui/Appearance.h"

bool ToolbarRootView::event(QEvent* e)
{
    const bool handled = QWidget::event(e);
    if (e->type() == AppearanceManager::appearanceChangeEventType() && onEffectiveAppearanceChanged)
        onEffectiveAppearanceChanged();
    return handled;
}

void ToolbarRootView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (onLayout) onLayout();
}
