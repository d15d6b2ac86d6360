#pragma once

#include "ui/DraggableMenuItemRowView.h"
#include "ui/KitButton.h"
#include "ui/MenuSwitchRowView.h"

// A switch row with a drag handle at its trailing end, for panels the user reorders by dragging.
class DraggableMenuSwitchRowView : public MenuSwitchRowView, public DraggableMenuItemRowView {
    Q_OBJECT
public:
    DraggableMenuSwitchRowView(const QString& symbolName, const QString& title, bool isEnabled,
                               QWidget* parent = nullptr);

    std::optional<QString> itemIdentifier() const override { return m_itemIdentifier; }
    void setItemIdentifier(std::optional<QString> id) { m_itemIdentifier = std::move(id); }
    std::function<void()> onDragStarted() const override { return m_onDragStarted; }
    void setOnDragStarted(std::function<void()> callback) override { m_onDragStarted = std::move(callback); }
    KitButton* dragHandleButton() const { return m_dragHandleButton; }
    void updateHighlight(bool animated) override;
    // Places the handle in a row's stack: after the status dot, else at max(n − 2, 0).
    static void placeDragHandle(QWidget* row, KitButton* handle);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupDragHandle();
    std::optional<QString> m_itemIdentifier;
    std::function<void()> m_onDragStarted;
    KitButton* m_dragHandleButton;
    QPoint m_panStart;
    bool m_panPressed = false;
    bool m_panBegan = false;
};
