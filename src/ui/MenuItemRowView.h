#pragma once

#include "ui/LayerWidget.h"

#include <functional>

// Base of the status-menu panel rows: highlighted under the pointer, clicked on release inside.
// (The menu bar's rows are widgets the interface kit builds on, so their base lives here.)
class MenuItemRowView : public LayerWidget {
    Q_OBJECT
public:
    explicit MenuItemRowView(QWidget* parent = nullptr);
    std::function<void()> onClick;
    std::function<void()> onHover;
    std::function<void()> onExit;
    bool isHighlighted() const { return m_isHighlighted; }
    virtual void updateHighlight(bool animated);

protected:
    void viewDidChangeEffectiveAppearance() override { updateHighlight(false); }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    bool m_isHighlighted = false;
};
