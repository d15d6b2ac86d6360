#pragma once

#include <QAbstractButton>
#include <QColor>
#include <optional>

// A round symbol button of the bubble's header, editors and poster.
class AIResponseBubbleIconButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { standard, muted, accent };
    AIResponseBubbleIconButton(const QString& symbolName, Style style = Style::standard, double pointSize = 13,
                               double buttonSize = 28, QWidget* parent = nullptr);

    QString symbolName;
    double pointSize;
    bool showsAccentState = false;
    std::optional<QColor> iconTintColor;
    Style style() const { return m_style; }
    double buttonSize() const { return m_buttonSize; }

    // Redraws for the current symbol, style, hover, enabled and accent state.
    void updateAppearance();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Style m_style;
    double m_buttonSize;
    bool m_hovered = false;
};
