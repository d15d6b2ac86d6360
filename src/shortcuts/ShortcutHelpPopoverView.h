#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ui/LayerWidget.h"

class WrappingLabel;

// One section of the recorder's help: number, title, examples as key caps, description.
struct ShortcutHelpSection {
    QString number;
    QString title;
    QList<QStringList> examples;
    QString description;
};

// The fixed help content, its key caps written with the side indicators of shortcut texts.
QList<ShortcutHelpSection> shortcutHelpSections();

// Rows of indices for items of the given widths in an available width with a spacing.
QList<QList<int>> layoutExampleRows(const QList<double>& widths, double availableWidth, double spacing);

// The content of the recorder's help popover: a title, the four sections and a note.
class ShortcutHelpPopoverView : public LayerWidget {
    Q_OBJECT
public:
    explicit ShortcutHelpPopoverView(const QString& note, QWidget* parent = nullptr);
    WrappingLabel* noteLabel() const { return m_noteLabel; }

protected:
    void viewDidChangeEffectiveAppearance() override { refreshColors(); }

private:
    void refreshColors();
    WrappingLabel* m_noteLabel = nullptr;
    QWidget* m_separator = nullptr;
};
