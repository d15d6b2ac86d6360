#include "toolbar/TooltipManager.h"

#include "toolbar/NativeToolbarPresenter.h"
#include "toolbar/ToolbarPlacement.h"
#include "toolbar/ToolbarScreens.h"
#include "ui/KitWindows.h"
#include "ui/TooltipWindow.h"

#include <QWidget>

TooltipManager& TooltipManager::shared()
{
    static TooltipManager manager;
    return manager;
}

void TooltipManager::show(const QString& text, QWidget* anchor, ToolbarOrientation orientation)
{
    if (!m_tooltipWindow) m_tooltipWindow = new TooltipWindow;
    m_tooltipWindow->setText(text);
    m_tooltipWindow->adjustSize();
    if (!anchor || !anchor->window() || !anchor->window()->isVisible()) return;
    const QSizeF size = m_tooltipWindow->size();
    const QRectF anchorFrame =
        ToolbarScreens::cocoaFromGlobal(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()));
    const QRectF visible = ToolbarScreens::visibleFrameForWidget(anchor);
    QRectF avoid = KitWindows::frameInCocoa(anchor->window());
    if (const std::optional<QRectF> extra = NativeToolbarPresenter::toolbarAvoidanceFrame(); extra && !extra->isEmpty())
        avoid = avoid.united(*extra);
    const QPointF origin = ToolbarPlacement::tooltipOrigin(
        anchorFrame, avoid, orientation == ToolbarOrientation::horizontal, size, visible);
    KitWindows::setFrameOriginFromCocoa(m_tooltipWindow, origin.x(), origin.y());
    m_tooltipWindow->show();
    m_tooltipWindow->raise();
}

void TooltipManager::orderOut()
{
    if (m_tooltipWindow) m_tooltipWindow->hide();
}
