#pragma once

#include "ui/KitButton.h"

// A 24 × 24 icon-only button with a hover highlight.
class PreferenceGlassIconButton : public KitButton {
    Q_OBJECT
public:
    explicit PreferenceGlassIconButton(QWidget* parent = nullptr);
    void updateAppearance();
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void viewDidChangeEffectiveAppearance() override { updateAppearance(); }
    void hoverDidChange() override { updateAppearance(); }
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
