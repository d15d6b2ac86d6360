#pragma once

#include "ui/AdaptiveGlassEffectView.h"
#include "ui/LayerWidget.h"

// The elevated glass card that holds one section of a page. It never shows a glass shadow.
class PreferenceElevatedSectionCardView : public LayerWidget {
    Q_OBJECT
public:
    explicit PreferenceElevatedSectionCardView(double cornerRadius, QWidget* parent = nullptr);
    QWidget* contentView() const { return m_glassBackgroundView->contentHostView(); }
    AdaptiveGlassEffectView* glassBackgroundView() const { return m_glassBackgroundView; }
    double cornerRadius() const { return m_cornerRadius; }
    void clearGlassShadow() { m_glassBackgroundView->clearGlassShadow(); }
    void applyGlass(const Appearance& appearance);

protected:
    virtual void setupViews();
    void viewDidChangeEffectiveAppearance() override { applyGlass(effectiveAppearance()); }

private:
    double m_cornerRadius;
    AdaptiveGlassEffectView* m_glassBackgroundView;
};
