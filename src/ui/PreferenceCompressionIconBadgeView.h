#pragma once

#include "ui/LayerWidget.h"

// The tinted square behind an icon: the icon colour at 0.2 (dark) or 0.1 (light). Its owner sets
// the corner radius.
class PreferenceCompressionIconBadgeView : public LayerWidget {
    Q_OBJECT
public:
    explicit PreferenceCompressionIconBadgeView(QWidget* parent = nullptr);
    QColor iconColor() const { return m_iconColor; }
    void setIconColor(const QColor& c)
    {
        m_iconColor = c;
        updateLayer();
    }
    void updateLayer();

protected:
    void viewDidChangeEffectiveAppearance() override { updateLayer(); }

private:
    QColor m_iconColor = QColor(0, 0, 0, 0);
};
