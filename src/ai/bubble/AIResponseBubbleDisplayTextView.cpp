#include "ai/bubble/AIResponseBubbleDisplayTextView.h"

#include "ai/bubble/AIResponseBubbleDisplayText.h"
#include "ai/bubble/AIResponseBubblePalette.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

AIResponseBubbleDisplayTextView::AIResponseBubbleDisplayTextView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
}

void AIResponseBubbleDisplayTextView::setSelectedRange(qsizetype location, qsizetype length)
{
    m_selection = {location, length};
    clampSelectionToText();
}

void AIResponseBubbleDisplayTextView::clampSelectionToText()
{
    qsizetype count = textLayout ? textLayout->text.size() : 0;
    if (count == 0 || m_selection.first < 0) {
        m_selection = {-1, 0};
    } else {
        qsizetype start = std::min(m_selection.first, count);
        m_selection = {start, std::min(m_selection.second, count - start)};
    }
    update();
}

void AIResponseBubbleDisplayTextView::revalidateSelection()
{
    if (copyableText && !copyableText->isEmpty())
        clampSelectionToText();
    else {
        m_selection = {-1, 0};
        update();
    }
}

QString AIResponseBubbleDisplayTextView::selectedText() const
{
    if (!textLayout || m_selection.first < 0) return {};
    return textLayout->text.mid(m_selection.first, m_selection.second);
}

qsizetype AIResponseBubbleDisplayTextView::offsetAt(QPointF point) const
{
    if (!textLayout || !textLayout->frame) return 0;
    return textLayout->frame->offsetAt(point - textLayout->textFrameOrigin);
}

void AIResponseBubbleDisplayTextView::mousePressEvent(QMouseEvent* event)
{
    if (onMouseDown) onMouseDown();
    m_anchor = offsetAt(event->position());
    m_selection = {-1, 0};
    update();
}

void AIResponseBubbleDisplayTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_anchor < 0) return;
    qsizetype here = offsetAt(event->position());
    setSelectedRange(std::min(here, m_anchor), std::abs(here - m_anchor));
}

void AIResponseBubbleDisplayTextView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        QString text = selectedText();
        if (text.isEmpty() && copyableText) text = *copyableText;
        if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
        return;
    }
    if (event->matches(QKeySequence::SelectAll) && textLayout) {
        setSelectedRange(0, textLayout->text.size());
        return;
    }
    QWidget::keyPressEvent(event);
}

void AIResponseBubbleDisplayTextView::paintEvent(QPaintEvent* event)
{
    if (!textLayout || !textLayout->frame) return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(textColor);
    QPointF origin = textLayout->textFrameOrigin;
    // A long answer is mostly scrolled away: draw only the paragraphs in the exposed area.
    const QRectF exposed = event->rect();
    for (const auto& paragraph : textLayout->frame->paragraphs) {
        QRectF bounds = paragraph.layout->boundingRect().translated(origin + QPointF(0, paragraph.top));
        if (bounds.bottom() < exposed.top() - 1 || bounds.top() > exposed.bottom() + 1) continue;
        QVector<QTextLayout::FormatRange> selections;
        if (m_selection.first >= 0 && m_selection.second > 0) {
            qsizetype s = std::max(m_selection.first, paragraph.start);
            qsizetype e = std::min(m_selection.first + m_selection.second,
                                   paragraph.start + qsizetype(paragraph.layout->text().size()));
            if (e > s) {
                QTextLayout::FormatRange r{int(s - paragraph.start), int(e - s), {}};
                r.format.setBackground(AIResponseBubblePalette::at(AIResponseBubblePalette::accent(), 0.28));
                selections.append(r);
            }
        }
        paragraph.layout->draw(&p, origin + QPointF(0, paragraph.top), selections);
    }
}
