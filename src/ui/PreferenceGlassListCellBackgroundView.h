#pragma once

#include "ui/AdaptiveGlassEffectView.h"
#include "ui/AdaptiveGlassOverlayView.h"

// The glass card behind list cells and status boxes; accent-coloured while the pointer is over it.
class PreferenceGlassListCellBackgroundView : public LayerWidget {
    Q_OBJECT
public:
    explicit PreferenceGlassListCellBackgroundView(QWidget* parent = nullptr);
    QWidget* contentView() const { return m_contentView; }
    AdaptiveGlassEffectView* glassView() const { return m_glassView; }
    AdaptiveGlassOverlayView* overlayView() const { return m_overlayView; }
    bool tracksHover = true;
    bool isHovered = false;
    void updateAppearance();

protected:
    void viewDidChangeEffectiveAppearance() override { updateAppearance(); }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QWidget* m_contentView;
    AdaptiveGlassEffectView* m_glassView;
    AdaptiveGlassOverlayView* m_overlayView;
};
