#pragma once

#include <QTextEdit>
#include <QTextLayout>
#include <functional>

// A plain-text editor with insets around its text and no scroller of its own: it is sized to
// its content and scrolled by the scroll view that holds it.
class AIResponseBubbleInsetTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit AIResponseBubbleInsetTextView(QWidget* parent = nullptr);

    double contentTopInset = 0;
    double contentBottomInset = 0;
    double contentHorizontalInset = 0;
    bool verticallyCentersContentWhenPossible = false;
    // An input method's uncommitted text began or ended.
    std::function<void()> markedTextStateDidChange;
    // Return without Shift in this editor; answers true when handled (nothing is inserted).
    std::function<bool()> onInsertNewline;
    std::function<void()> onTextChanged;
    std::function<void()> onBeginEditing;
    std::function<void()> onEndEditing;

    QString string() const { return toPlainText(); }
    void setString(const QString& text);
    // The text with character formats over ranges (UTF-16 start, length); no change is reported.
    void setFormattedString(const QString& text, const QList<QTextLayout::FormatRange>& formats);
    bool hasMarkedText() const { return m_hasMarkedText; }
    bool isEditable() const { return !isReadOnly(); }
    void setEditable(bool editable) { setReadOnly(!editable); }
    void setTextColor(const QColor& color);

    // Re-applies the insets; must run after an inset change.
    void refreshTextContainerLayout();
    void updateVerticalCentering();
    // The laid-out text's height for a text width (no insets).
    double usedTextHeight(double textWidth);

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_hasMarkedText = false;
    bool m_settingText = false;
};
