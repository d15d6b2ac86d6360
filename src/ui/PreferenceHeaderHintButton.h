#pragma once

#include "ui/KitButton.h"

// A small title-and-symbol button of page headers, with a hover highlight.
class PreferenceHeaderHintButton : public KitButton {
    Q_OBJECT
public:
    PreferenceHeaderHintButton(const QString& title, const QString& symbolName,
                               const QString& accessibilityDescription = {}, QWidget* parent = nullptr);
    explicit PreferenceHeaderHintButton(QWidget* parent = nullptr);
    void applyBaseStyle();
    void updateAppearance();
    QSize sizeHint() const override;

protected:
    void viewDidChangeEffectiveAppearance() override { updateAppearance(); }
    void hoverDidChange() override { updateAppearance(); }
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
