#pragma once

#include "ui/KitButton.h"

#include <optional>

// A small borderless icon button that lights up while the pointer is over it.
class PreferencesHoverIconButton : public KitButton {
    Q_OBJECT
public:
    explicit PreferencesHoverIconButton(QWidget* parent = nullptr);

    std::optional<QColor> baseTintColor() const { return m_baseTintColor; }
    void setBaseTintColor(std::optional<QColor> color);
    void applyHoverAppearance();
    QSize sizeHint() const override { return baseIntrinsicSize(); }

protected:
    void viewDidChangeEffectiveAppearance() override { applyHoverAppearance(); }
    void hoverDidChange() override;
    void changeEvent(QEvent* event) override;

private:
    std::optional<QColor> m_baseTintColor;
};
