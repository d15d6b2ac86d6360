#pragma once

#include "ai/model/AIResponseBubbleDisplayTextLayout.h"

#include <QColor>
#include <QWidget>
#include <optional>

// Draws a laid-out display text read-only; the text can be selected and copied.
class AIResponseBubbleDisplayTextView : public QWidget {
    Q_OBJECT
public:
    explicit AIResponseBubbleDisplayTextView(QWidget* parent = nullptr);

    std::optional<AIResponseBubbleDisplayTextLayout> textLayout;
    std::optional<QString> copyableText;
    QColor textColor;
    std::function<void()> onMouseDown;

    // Selected UTF-16 range as (location, length); location -1 means no selection.
    QPair<qsizetype, qsizetype> selectedRange() const { return m_selection; }
    void setSelectedRange(qsizetype location, qsizetype length);
    // Keeps the selection inside the text (none without text) and redraws.
    void clampSelectionToText();
    // Clamps when there is copyable text, else clears the selection; redraws.
    void revalidateSelection();
    QString selectedText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    qsizetype offsetAt(QPointF point) const;
    QPair<qsizetype, qsizetype> m_selection{-1, 0};
    qsizetype m_anchor = -1;
};
