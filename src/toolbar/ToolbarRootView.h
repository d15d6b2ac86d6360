#pragma once

#include <QWidget>
#include <functional>

// The toolbar's root view; tells its owner when its effective appearance changes.
class ToolbarRootView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    std::function<void()> onEffectiveAppearanceChanged;
    std::function<void()> onLayout;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
