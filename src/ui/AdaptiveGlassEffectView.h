#pragma once

#include "foundation/NotificationCenter.h"
#include "ui/AdaptiveGlassConfiguration.h"
#include "ui/AdaptiveGlassOverlayView.h"
#include "ui/LayerWidget.h"

// A rounded glass surface hosting content. No platform glass exists on Linux, so the surface is
// always the fallback: a material (on translucent windows), a tint, a top highlight line, an edge
// highlight, a hairline outline and a shadow. Under Reduce Transparency the material is off.
class AdaptiveGlassEffectView : public LayerWidget {
    Q_OBJECT
public:
    explicit AdaptiveGlassEffectView(const AdaptiveGlassConfiguration& configuration, QWidget* parent = nullptr);
    ~AdaptiveGlassEffectView() override;

    const AdaptiveGlassConfiguration& configuration() const { return m_configuration; }
    void setConfiguration(const AdaptiveGlassConfiguration& configuration);

    QWidget* contentHostView() const { return m_contentHostView; }
    QWidget* surfaceClipView() const { return m_surfaceClipView; }
    QWidget* fallbackVisualEffectView() const { return m_fallbackVisualEffectView; }
    LayerWidget* fallbackTintView() const { return m_fallbackTintView; }
    LayerWidget* fallbackHighlightView() const { return m_fallbackHighlightView; }
    AdaptiveGlassOverlayView* surfaceEdgeHighlightView() const { return m_surfaceEdgeHighlightView; }
    AdaptiveGlassOverlayView* outlineView() const { return m_outlineView; }
    // Never present here: no native glass on this platform.
    QWidget* glassEffectView() const { return nullptr; }

    bool glassBackgroundHidden() const { return m_glassBackgroundHidden; }
    void setGlassBackgroundHidden(bool hidden);
    bool fallbackVisualEffectEnabled() const { return m_fallbackVisualEffectEnabled; }
    void setFallbackVisualEffectEnabled(bool enabled);
    bool fallbackHighlightEnabled() const { return m_fallbackHighlightEnabled; }
    void setFallbackHighlightEnabled(bool enabled);

    // Re-applies the current configuration (appearance or Reduce Transparency changed).
    void applyConfiguration();
    // The layer's shadow is cleared (cards and sheet roots never show it).
    void clearGlassShadow();
    bool hasShadowPath() const;

protected:
    void viewDidChangeEffectiveAppearance() override { applyConfiguration(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    AdaptiveGlassConfiguration m_configuration;
    QWidget* m_surfaceClipView;
    QWidget* m_contentHostView;
    LayerWidget* m_fallbackVisualEffectView;
    LayerWidget* m_fallbackTintView;
    LayerWidget* m_fallbackHighlightView;
    AdaptiveGlassOverlayView* m_surfaceEdgeHighlightView;
    AdaptiveGlassOverlayView* m_outlineView;
    bool m_glassBackgroundHidden = false;
    bool m_fallbackVisualEffectEnabled = true;
    bool m_fallbackHighlightEnabled = false;
    double m_edgeHighlightHeight = 0;
    NotificationCenter::Token m_accessibilityDisplayOptionsObserver = 0;
};
