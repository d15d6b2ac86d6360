#pragma once

#include <QStringList>
#include <QWidget>

#include "ui/LayerWidget.h"

class QLabel;

// One key cap of an example.
class ShortcutExampleTokenView : public LayerWidget {
    Q_OBJECT
public:
    explicit ShortcutExampleTokenView(const QString& token, QWidget* parent = nullptr);
    QLabel* label() const { return m_label; }

protected:
    void viewDidChangeEffectiveAppearance() override { refreshColors(); }

private:
    void refreshColors();
    QLabel* m_label = nullptr;
};

// The key caps of one example joined by "+".
class ShortcutExampleCombinationView : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutExampleCombinationView(const QStringList& tokens, QWidget* parent = nullptr);
};

// One example, followed by "、" when another follows it.
class ShortcutExampleEntryView : public QWidget {
    Q_OBJECT
public:
    ShortcutExampleEntryView(ShortcutExampleCombinationView* combination, bool showsSeparator,
                             QWidget* parent = nullptr);
};

// One help section: a numbered title, the examples in rows that fit 248 points, a description.
class ShortcutHelpRowView : public QWidget {
    Q_OBJECT
public:
    ShortcutHelpRowView(const QString& number, const QString& title, const QList<QStringList>& examples,
                        const QString& description, QWidget* parent = nullptr);
    // The indices of the examples in each row.
    QList<QList<int>> rows() const { return m_rows; }

private:
    QList<QList<int>> m_rows;
};

namespace ShortcutHelpText {
QColor strong(bool dark);
QColor medium(bool dark);
QColor weak(bool dark);
QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent,
              bool monospace = false);
}  // namespace ShortcutHelpText
