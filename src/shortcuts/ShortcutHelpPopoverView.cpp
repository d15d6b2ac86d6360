#include "shortcuts/ShortcutHelpPopoverView.h"

#include <QLabel>
#include <QVBoxLayout>

#include "foundation/Localization.h"
#include "settings/ShortcutRecord.h"
#include "shortcuts/ShortcutHelpRowView.h"
#include "ui/WrappingLabel.h"

namespace {
QString cap(quint16 keyCode)
{
    return modifierSideLabel(keyCode).value_or(QString());
}
}  // namespace

QList<ShortcutHelpSection> shortcutHelpSections()
{
    const QString k = QStringLiteral("K");
    return {
        {QStringLiteral("1"),
         localized("Single modifiers"),
         {{cap(55)}, {cap(54)}, {cap(58)}, {cap(62)}, {cap(57)}},
         localized("Single modifier keys can be recorded and matched by left or right side. Caps Lock is matched as "
                   "its own key.")},
        {QStringLiteral("2"),
         localized("Letter & number combos"),
         {{cap(55), k}, {cap(61), QStringLiteral("1")}, {cap(59), cap(60), QStringLiteral("7")}},
         localized("Letter and number keys can be combined with side-specific modifiers and matched exactly.")},
        {QStringLiteral("3"),
         localized("Ordered combos"),
         {{cap(55), cap(61)}, {cap(61), cap(55)}, {cap(55), cap(61), k}},
         localized("Different press order and left or right side are stored separately.")},
        {QStringLiteral("4"),
         localized("Side-specific keys"),
         {{cap(55), cap(54)}},
         localized("Left and right modifier keys can be matched independently.")},
    };
}

QList<QList<int>> layoutExampleRows(const QList<double>& widths, double availableWidth, double spacing)
{
    QList<QList<int>> rows;
    if (widths.isEmpty()) return rows;
    if (availableWidth <= 0) {
        for (int i = 0; i < widths.size(); ++i) rows.append(QList<int>{i});
        return rows;
    }
    QList<int> current{0};
    double used = std::max(0.0, widths[0]);
    for (int i = 1; i < widths.size(); ++i) {
        const double width = std::max(0.0, widths[i]);
        if (used + spacing + width <= availableWidth) {
            current << i;
            used += spacing + width;
        } else {
            rows << current;
            current = {i};
            used = width;
        }
    }
    rows << current;
    return rows;
}

ShortcutHelpPopoverView::ShortcutHelpPopoverView(const QString& note, QWidget* parent) : LayerWidget(parent)
{
    const bool dark = isDarkAppearance(AppearanceManager::applicationAppearance());
    m_noteLabel = new WrappingLabel(note, this);
    layer().cornerRadius = 12;
    layer().borderWidth = 1;
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(12);
    stack->addWidget(ShortcutHelpText::label(localized("Shortcut Recording"), 13, QFont::DemiBold,
                                             ShortcutHelpText::strong(dark), this));
    for (const ShortcutHelpSection& section : shortcutHelpSections())
        stack->addWidget(
            new ShortcutHelpRowView(section.number, section.title, section.examples, section.description, this));
    m_separator = new QWidget(this);
    m_separator->setFixedHeight(1);  // 0.5 pt drawn on a whole pixel
    m_separator->setAutoFillBackground(true);
    QPalette palette = m_separator->palette();
    palette.setColor(QPalette::Window, dark ? SystemColors::white(0.045) : SystemColors::rgb(118, 157, 200, 0.12));
    m_separator->setPalette(palette);
    stack->addWidget(m_separator);
    QFont font;
    font.setPixelSize(11);
    m_noteLabel->setFont(font);
    m_noteLabel->setPreferredMaximumLayoutWidth(248);
    stack->addWidget(m_noteLabel);
    setFixedWidth(276);
    refreshColors();
}

void ShortcutHelpPopoverView::refreshColors()
{
    const bool dark = isDarkAppearance(this);
    layer().backgroundColor = SystemColors::white(dark ? 0.11 : 0.84);
    layer().borderColor = dark ? SystemColors::white(0.09) : SystemColors::rgb(118, 157, 200, 0.2);
    layerDidChange();
    m_noteLabel->setTextColor(ShortcutHelpText::weak(dark));
}
