#include "ai/bubble/AIResponseBubblePaddedTextField.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <cmath>

AIResponseBubblePaddedTextField::AIResponseBubblePaddedTextField(QWidget* parent) : LayerWidget(parent)
{
    m_editor = new QPlainTextEdit(this);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->document()->setDocumentMargin(0);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->installEventFilter(this);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText && onTextChanged) onTextChanged();
    });
}

QString AIResponseBubblePaddedTextField::stringValue() const
{
    return m_editor->toPlainText();
}

void AIResponseBubblePaddedTextField::setStringValue(const QString& text)
{
    if (stringValue() == text) return;
    m_settingText = true;
    m_editor->setPlainText(text);
    m_settingText = false;
}

QString AIResponseBubblePaddedTextField::placeholderString() const
{
    return m_editor->placeholderText();
}
void AIResponseBubblePaddedTextField::setPlaceholderString(const QString& text)
{
    m_editor->setPlaceholderText(text);
}
void AIResponseBubblePaddedTextField::setTextFont(const QFont& font)
{
    m_editor->setFont(font);
}
QFont AIResponseBubblePaddedTextField::textFont() const
{
    return m_editor->font();
}
void AIResponseBubblePaddedTextField::setEditable(bool editable)
{
    m_editor->setReadOnly(!editable);
}

void AIResponseBubblePaddedTextField::setTextColor(const QColor& color)
{
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Text, color);
    QColor placeholder = color;
    placeholder.setAlphaF(color.alphaF() * 0.55);
    pal.setColor(QPalette::PlaceholderText, placeholder);
    m_editor->setPalette(pal);
}

void AIResponseBubblePaddedTextField::resizeEvent(QResizeEvent* event)
{
    int h = int(horizontalPadding);
    int v = int(verticalPadding);
    m_editor->setGeometry(h, v, std::max(1, width() - 2 * h), std::max(1, height() - 2 * v));
    LayerWidget::resizeEvent(event);
}

bool AIResponseBubblePaddedTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::FocusIn && onBeginEditing) onBeginEditing();
        if (event->type() == QEvent::FocusOut && onEndEditing) onEndEditing();
    }
    return LayerWidget::eventFilter(watched, event);
}
