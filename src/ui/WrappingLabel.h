#pragma once

#include <QWidget>

// A word-wrapping label with at most `maximumLines` lines (0: unlimited); the last line that
// fits ends in an ellipsis when text remains.
class WrappingLabel : public QWidget {
    Q_OBJECT
public:
    explicit WrappingLabel(const QString& text = {}, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString& text);
    int maximumLines() const { return m_maximumLines; }
    void setMaximumLines(int lines);
    void setPreferredMaximumLayoutWidth(int width);
    void setAlignment(Qt::Alignment a)
    {
        m_alignment = a;
        update();
    }
    void setTextColor(const QColor& c)
    {
        m_color = c;
        update();
    }
    QColor textColor() const { return m_color; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The lines shown at a width (the last one elided when text remains).
    QStringList linesForWidth(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_maximumLines = 0;
    int m_preferredWidth = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QColor m_color;
};
