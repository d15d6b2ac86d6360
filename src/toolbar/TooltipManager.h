#pragma once

#include "settings/ToolbarAppearanceTypes.h"

#include <QPointer>
#include <QString>

class QWidget;
#include "ui/TooltipWindow.h"

// Owns the one tooltip window of the toolbar and places it beside an item, away from the toolbar
// (and the avoidance frame), inside the screen. The window never takes focus.
class TooltipManager {
public:
    static TooltipManager& shared();

    // Nothing is shown when the anchor is in no visible window.
    void show(const QString& text, QWidget* anchor, ToolbarOrientation orientation);
    void orderOut();
    TooltipWindow* tooltipWindow() const { return m_tooltipWindow; }

private:
    QPointer<TooltipWindow> m_tooltipWindow;
};
