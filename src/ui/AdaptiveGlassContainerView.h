#pragma once

#include <QWidget>

// Groups glass views. Without a platform glass container the host simply fills the view.
class AdaptiveGlassContainerView : public QWidget {
    Q_OBJECT
public:
    explicit AdaptiveGlassContainerView(double spacing, QWidget* parent = nullptr);
    QWidget* contentHostView() const { return m_contentHostView; }
    QWidget* glassContainerView() const { return nullptr; }
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing) { m_spacing = spacing; }

private:
    QWidget* m_contentHostView;
    double m_spacing = 0;
};
