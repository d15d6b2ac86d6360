#include "ui/AdvancedTextView.h"

#include "ui/Appearance.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

AdvancedTextView::AdvancedTextView(QWidget* parent) : QPlainTextEdit(parent)
{
    configureEditing();
}

void AdvancedTextView::configureEditing()
{
    setReadOnly(false);
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setUndoRedoEnabled(true);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    setFont(f);
    const Appearance a = AppearanceManager::effectiveAppearance(this);
    QPalette p = palette();
    p.setColor(QPalette::Base, SystemColors::color(SystemColors::Name::textBackground, a));
    p.setColor(QPalette::Text, SystemColors::color(SystemColors::Name::text, a));
    setPalette(p);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(false);
    setTabStopDistance(QFontMetricsF(f).horizontalAdvance(QLatin1Char(' ')) * 4);
}

void AdvancedTextView::insertTab()
{
    // Through the cursor, so undo records it; the selection stays as it was.
    QTextCursor selection = textCursor();
    const int start = selection.selectionStart(), end = selection.selectionEnd();
    QTextCursor c(document());
    c.setPosition(start);
    c.insertText(QStringLiteral("\t"), QTextCharFormat());
    if (start != end) {
        selection.setPosition(start + 1);
        selection.setPosition(end + 1, QTextCursor::KeepAnchor);
        setTextCursor(selection);
    }
}

void AdvancedTextView::pasteAsPlainText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return;
    textCursor().insertText(data->text());
}

void AdvancedTextView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
        insertTab();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteAsPlainText();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool AdvancedTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return source && source->hasText();
}

void AdvancedTextView::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText()) textCursor().insertText(source->text());
}
