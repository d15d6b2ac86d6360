#pragma once

#include "ui/LayerWidget.h"

#include <functional>

class QPlainTextEdit;

// The system prompt field: wrapping text with horizontal padding on a styled surface.
class AIResponseBubblePaddedTextField : public LayerWidget {
    Q_OBJECT
public:
    explicit AIResponseBubblePaddedTextField(QWidget* parent = nullptr);

    static constexpr double horizontalPadding = 12;
    static constexpr double verticalPadding = 8;

    QString stringValue() const;
    void setStringValue(const QString& text);
    QString placeholderString() const;
    void setPlaceholderString(const QString& text);
    void setTextFont(const QFont& font);
    QFont textFont() const;
    void setTextColor(const QColor& color);
    void setEditable(bool editable);
    QPlainTextEdit* editor() const { return m_editor; }

    std::function<void()> onBeginEditing;
    std::function<void()> onEndEditing;
    std::function<void()> onTextChanged;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_editor;
    bool m_settingText = false;
};
