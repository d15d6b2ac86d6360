#pragma once

#include "ui/AdaptiveGlassEffectView.h"
#include "ui/KitButton.h"
#include "ui/PreferencesGlassButtonChrome.h"

// The Cancel and Save buttons of preference sheets: chrome by style, 86 pt minimum width, 30 pt high.
class PreferenceSheetButton : public KitButton {
    Q_OBJECT
public:
    enum class Style { primary, secondary, destructive };
    PreferenceSheetButton(const QString& title, Style style, QWidget* parent = nullptr);

    Style style() const { return m_style; }
    AdaptiveGlassEffectView* glassBackgroundView() const { return m_glassBackgroundView; }
    bool isPressed() const { return m_isPressed; }
    void setPressed(bool pressed)
    {
        m_isPressed = pressed;
        updateAppearance();
    }
    void updateAppearance();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    PreferencesGlassButtonChrome currentChrome() const;

protected:
    void viewDidChangeEffectiveAppearance() override { updateAppearance(); }
    void paintEvent(QPaintEvent* event) override;

private:
    void setupGlassBackground();
    Style m_style;
    AdaptiveGlassEffectView* m_glassBackgroundView;
    bool m_isPressed = false;
};

PreferencesGlassButtonProminence prominenceFor(PreferenceSheetButton::Style style);
