#pragma once

#include "ui/MenuItemRowView.h"

#include <QColor>
#include <functional>

class QHBoxLayout;
class QLabel;

// The status dot of the switch row.
class StatusIndicatorView : public QWidget {
    Q_OBJECT
public:
    explicit StatusIndicatorView(QWidget* parent = nullptr);
    bool isOn = false;
    QSize sizeHint() const override { return {8, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The row's horizontal stack: the arranged views in order.
class MenuRowStackView : public QWidget {
    Q_OBJECT
public:
    explicit MenuRowStackView(QWidget* parent = nullptr);
    QHBoxLayout* stackLayout() const { return m_layout; }
    QList<QWidget*> arrangedSubviews() const;
    void insertArrangedSubview(QWidget* view, int index);
    void setCustomSpacingAfter(QWidget* view, int spacing);

private:
    QHBoxLayout* m_layout;
};

// A switch row of the status-menu panel: icon, title, spacer and status dot; a click toggles.
class MenuSwitchRowView : public MenuItemRowView {
    Q_OBJECT
public:
    MenuSwitchRowView(const QString& symbolName, const QString& title, bool isEnabled, QWidget* parent = nullptr);
    std::function<void(bool)> onStateChanged;
    QLabel* iconImageView() const { return m_iconImageView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    StatusIndicatorView* statusIndicatorView() const { return m_statusIndicatorView; }
    MenuRowStackView* stackView() const { return m_stack; }
    bool isEnabledState() const { return m_isEnabled; }
    void setEnabledState(bool on);
    QColor configuredIconColor;
    void updateHighlight(bool animated) override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_iconImageView;
    QLabel* m_titleLabel;
    StatusIndicatorView* m_statusIndicatorView;
    MenuRowStackView* m_stack;
    QString m_symbolName;
    bool m_isEnabled;
};
