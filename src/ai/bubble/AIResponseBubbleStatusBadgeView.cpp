#include "ai/bubble/AIResponseBubbleStatusBadgeView.h"

#include "ai/bubble/AIResponseBubblePalette.h"

#include <QLabel>

AIResponseBubbleStatusBadgeView::AIResponseBubbleStatusBadgeView(QWidget* parent) : LayerWidget(parent)
{
    label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(aiBubbleFont(11, QFont::DemiBold));
    applyStateColors(currentState);
}

QSize AIResponseBubbleStatusBadgeView::sizeHint() const
{
    QSize s = label->sizeHint();
    return QSize(s.width() + 16, 20);
}

void AIResponseBubbleStatusBadgeView::resizeEvent(QResizeEvent* event)
{
    label->setGeometry(8, 0, width() - 16, height());
    LayerWidget::resizeEvent(event);
}

void AIResponseBubbleStatusBadgeView::applyStateColors(AIResponseBubbleState state)
{
    currentState = state;
    Appearance a = currentIsPosterMode ? Appearance::aqua() : effectiveAppearance();
    bool dark = isDarkAppearance(a);
    QColor base;
    switch (state) {
    case AIResponseBubbleState::thinking:
    case AIResponseBubbleState::writing:
    case AIResponseBubbleState::generating: base = AIResponseBubblePalette::accent(); break;
    case AIResponseBubbleState::ready:
    case AIResponseBubbleState::applied: base = SystemColors::color(SystemColors::Name::green, a); break;
    case AIResponseBubbleState::failed: base = SystemColors::color(SystemColors::Name::red, a); break;
    }
    layer().cornerRadius = 10;
    layer().backgroundColor = AIResponseBubblePalette::at(base, dark ? 0.22 : 0.12);
    layer().borderWidth = 0;
    layerDidChange();
    m_textColor = dark ? base.lighter(125) : base.darker(118);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, m_textColor);
    label->setPalette(pal);
}
