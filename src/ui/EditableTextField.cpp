#include "ui/EditableTextField.h"

#include <QContextMenuEvent>
#include <QMenu>

QMenu* makeEditingContextMenu(QLineEdit* field, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* copy = menu->addAction(QStringLiteral("Copy"), field, &QLineEdit::copy);
    copy->setShortcut(QKeySequence::Copy);
    QAction* paste = menu->addAction(QStringLiteral("Paste"), field, &QLineEdit::paste);
    paste->setShortcut(QKeySequence::Paste);
    QAction* cut = menu->addAction(QStringLiteral("Cut"), field, &QLineEdit::cut);
    cut->setShortcut(QKeySequence::Cut);
    menu->addSeparator();
    QAction* all = menu->addAction(QStringLiteral("Select All"), field, &QLineEdit::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    // A password never leaves its field: no Copy or Cut of a secure field's content.
    if (field->echoMode() != QLineEdit::Normal) {
        copy->setEnabled(false);
        cut->setEnabled(false);
    }
    return menu;
}

EditableTextField::EditableTextField(QWidget* parent) : QLineEdit(parent) {}

QMenu* EditableTextField::menuForEvent(QContextMenuEvent*)
{
    return makeEditingContextMenu(this, this);
}

void EditableTextField::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = menuForEvent(event);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
