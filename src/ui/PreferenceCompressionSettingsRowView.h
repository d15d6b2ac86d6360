#pragma once

#include "ui/LayerWidget.h"

class QLabel;
class PreferenceCompressionIconBadgeView;

// The row of the compression sheets: icon badge, title, subtitle, a trailing control and an
// optional hairline below.
class PreferenceCompressionSettingsRowView : public LayerWidget {
    Q_OBJECT
public:
    PreferenceCompressionSettingsRowView(const QString& symbolName, const QColor& iconColor, const QString& title,
                                         const QString& subtitle, QWidget* control, bool showsSeparator,
                                         QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* subtitleLabel() const { return m_subtitleLabel; }
    QWidget* separator() const { return m_separator; }
    void applyColors();
    QSize sizeHint() const override;

protected:
    void viewDidChangeEffectiveAppearance() override { applyColors(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_titleLabel;
    QLabel* m_subtitleLabel;
    PreferenceCompressionIconBadgeView* m_badge;
    QLabel* m_icon;
    QWidget* m_control;
    QWidget* m_separator = nullptr;
};
