#include "ai/bubble/AIResponseBubbleInsetTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

AIResponseBubbleInsetTextView::AIResponseBubbleInsetTextView(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_settingText && onTextChanged) onTextChanged();
    });
}

void AIResponseBubbleInsetTextView::setString(const QString& text)
{
    if (toPlainText() == text) return;
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
}

void AIResponseBubbleInsetTextView::setFormattedString(const QString& text,
                                                       const QList<QTextLayout::FormatRange>& formats)
{
    m_settingText = true;
    if (toPlainText() != text) setPlainText(text);
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(QTextCharFormat());
    for (const auto& range : formats) {
        if (range.start < 0 || range.start + range.length > text.size()) continue;
        cursor.setPosition(range.start);
        cursor.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(range.format);
    }
    m_settingText = false;
}

void AIResponseBubbleInsetTextView::setTextColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
}

void AIResponseBubbleInsetTextView::refreshTextContainerLayout()
{
    updateVerticalCentering();
}

void AIResponseBubbleInsetTextView::updateVerticalCentering()
{
    int h = int(std::lround(contentHorizontalInset));
    int top = int(std::lround(contentTopInset));
    int bottom = int(std::lround(contentBottomInset));
    if (verticallyCentersContentWhenPossible) {
        double textWidth = std::max(1.0, width() - 2 * contentHorizontalInset);
        double used = usedTextHeight(textWidth);
        double free = height() - used - contentTopInset - contentBottomInset;
        if (free > 0) {
            top += int(std::floor(free / 2));
            bottom = std::max(0, height() - top - int(std::ceil(used)));
        }
    }
    setViewportMargins(h, top, h, bottom);
}

double AIResponseBubbleInsetTextView::usedTextHeight(double textWidth)
{
    QTextDocument* doc = document();
    doc->setTextWidth(std::max(1.0, textWidth));
    return doc->documentLayout()->documentSize().height();
}

void AIResponseBubbleInsetTextView::inputMethodEvent(QInputMethodEvent* event)
{
    bool marked = !event->preeditString().isEmpty();
    QTextEdit::inputMethodEvent(event);
    if (marked != m_hasMarkedText) {
        m_hasMarkedText = marked;
        if (markedTextStateDidChange) markedTextStateDidChange();
    }
}

void AIResponseBubbleInsetTextView::keyPressEvent(QKeyEvent* event)
{
    bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && !(event->modifiers() & Qt::ShiftModifier) && onInsertNewline && onInsertNewline()) {
        event->accept();
        return;
    }
    if (isReturn && (event->modifiers() & Qt::ShiftModifier)) {
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void AIResponseBubbleInsetTextView::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    if (onBeginEditing) onBeginEditing();
}

void AIResponseBubbleInsetTextView::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    if (onEndEditing) onEndEditing();
}

void AIResponseBubbleInsetTextView::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    if (verticallyCentersContentWhenPossible) updateVerticalCentering();
}
