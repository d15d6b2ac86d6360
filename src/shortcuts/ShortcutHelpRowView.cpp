#include "shortcuts/ShortcutHelpRowView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "shortcuts/ShortcutHelpPopoverView.h"
#include "ui/WrappingLabel.h"

namespace ShortcutHelpText {
QColor strong(bool dark)
{
    return dark ? SystemColors::white(0.92) : SystemColors::rgb(23, 32, 51, 0.94);
}
QColor medium(bool dark)
{
    return dark ? SystemColors::white(0.68) : SystemColors::rgb(83, 97, 119, 0.86);
}
QColor weak(bool dark)
{
    return dark ? SystemColors::white(0.52) : SystemColors::rgb(107, 120, 141, 0.78);
}

QLabel* label(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent,
              bool monospace)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont font = monospace ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}
}  // namespace ShortcutHelpText

namespace {
bool appDark()
{
    return isDarkAppearance(AppearanceManager::applicationAppearance());
}

// Key caps and examples keep their natural size; the rows wrap instead.
void fixHorizontally(QWidget* w)
{
    w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
}  // namespace

ShortcutExampleTokenView::ShortcutExampleTokenView(const QString& token, QWidget* parent) : LayerWidget(parent)
{
    m_label = ShortcutHelpText::label(token, 11, QFont::Medium, {}, this, true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(m_label);
    setMinimumHeight(24);
    fixHorizontally(this);
    layer().cornerRadius = 6;
    layer().borderWidth = 1;
    refreshColors();
}

void ShortcutExampleTokenView::refreshColors()
{
    const bool dark = isDarkAppearance(this);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, ShortcutHelpText::strong(dark));
    m_label->setPalette(palette);
    layer().backgroundColor = SystemColors::white(dark ? 0.085 : 0.72);
    layer().borderColor = dark ? SystemColors::white(0.16) : SystemColors::rgb(118, 157, 200, 0.32);
    layerDidChange();
}

ShortcutExampleCombinationView::ShortcutExampleCombinationView(const QStringList& tokens, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (int i = 0; i < tokens.size(); ++i) {
        if (i > 0)
            layout->addWidget(ShortcutHelpText::label(QStringLiteral("+"), 11, QFont::DemiBold,
                                                      ShortcutHelpText::weak(appDark()), this),
                              0, Qt::AlignVCenter);
        layout->addWidget(new ShortcutExampleTokenView(tokens[i], this), 0, Qt::AlignVCenter);
    }
    fixHorizontally(this);
}

ShortcutExampleEntryView::ShortcutExampleEntryView(ShortcutExampleCombinationView* combination, bool showsSeparator,
                                                   QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    combination->setParent(this);
    layout->addWidget(combination, 0, Qt::AlignVCenter);
    if (showsSeparator)
        layout->addWidget(
            ShortcutHelpText::label(QStringLiteral("、"), 12, QFont::Medium, ShortcutHelpText::weak(appDark()), this),
            0, Qt::AlignVCenter);
    fixHorizontally(this);
}

ShortcutHelpRowView::ShortcutHelpRowView(const QString& number, const QString& title,
                                         const QList<QStringList>& examples, const QString& description,
                                         QWidget* parent)
    : QWidget(parent)
{
    const bool dark = appDark();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    QLabel* numberLabel =
        ShortcutHelpText::label(number, 11, QFont::DemiBold, ShortcutHelpText::weak(dark), this, true);
    numberLabel->setAlignment(Qt::AlignCenter);
    numberLabel->setFixedWidth(18);
    header->addWidget(numberLabel, 0, Qt::AlignBaseline);
    header->addWidget(ShortcutHelpText::label(title, 12, QFont::DemiBold, ShortcutHelpText::strong(dark), this), 0,
                      Qt::AlignBaseline);
    header->addStretch(1);
    outer->addLayout(header);

    QList<ShortcutExampleEntryView*> entries;
    QList<double> widths;
    for (int i = 0; i < examples.size(); ++i) {
        auto* entry = new ShortcutExampleEntryView(new ShortcutExampleCombinationView(examples[i]),
                                                   i < examples.size() - 1, this);
        entries << entry;
        widths << std::ceil(entry->sizeHint().width());
    }
    m_rows = layoutExampleRows(widths, 248, 8);
    auto* rowsLayout = new QVBoxLayout;
    rowsLayout->setSpacing(6);
    for (const QList<int>& row : std::as_const(m_rows)) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        for (int index : row) line->addWidget(entries[index], 0, Qt::AlignVCenter);
        line->addStretch(1);
        rowsLayout->addLayout(line);
    }
    outer->addLayout(rowsLayout);

    auto* descriptionLabel = new WrappingLabel(description, this);
    QFont font;
    font.setPixelSize(11);
    descriptionLabel->setFont(font);
    descriptionLabel->setTextColor(ShortcutHelpText::medium(dark));
    descriptionLabel->setPreferredMaximumLayoutWidth(248);
    outer->addWidget(descriptionLabel);
}
