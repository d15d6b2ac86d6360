#pragma once

#include <QLineEdit>

class QMenu;

// The editing menu of the kit's text fields: Copy, Paste, Cut, a separator and Select All, each
// sent to the field. Titles are used as they stand.
QMenu* makeEditingContextMenu(QLineEdit* field, QWidget* parent = nullptr);

// A text field whose context menu always offers the editing commands.
class EditableTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit EditableTextField(QWidget* parent = nullptr);
    virtual QMenu* menuForEvent(QContextMenuEvent* event);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
