#include "ui/AdaptiveGlassEffectView.h"

#include <QGridLayout>
#include <QPointer>

AdaptiveGlassEffectView::AdaptiveGlassEffectView(const AdaptiveGlassConfiguration& configuration, QWidget* parent)
    : LayerWidget(parent), m_configuration(configuration)
{
    // Clip view, then blur, tint and highlight, the content host, and the two overlays above it;
    // all share one grid cell so the surface sizes itself from its content.
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_surfaceClipView = new QWidget(this);
    outer->addWidget(m_surfaceClipView, 0, 0);
    auto* grid = new QGridLayout(m_surfaceClipView);
    grid->setContentsMargins(0, 0, 0, 0);
    m_fallbackVisualEffectView = new LayerWidget(m_surfaceClipView);
    m_fallbackTintView = new LayerWidget(m_surfaceClipView);
    m_fallbackHighlightView = new LayerWidget(m_surfaceClipView);
    m_contentHostView = new QWidget(m_surfaceClipView);
    m_surfaceEdgeHighlightView = new AdaptiveGlassOverlayView(m_surfaceClipView);
    m_outlineView = new AdaptiveGlassOverlayView(m_surfaceClipView);
    for (QWidget* w : {static_cast<QWidget*>(m_fallbackVisualEffectView), static_cast<QWidget*>(m_fallbackTintView)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fallbackHighlightView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fallbackHighlightView->setFixedHeight(1);
    grid->addWidget(m_fallbackVisualEffectView, 0, 0);
    grid->addWidget(m_fallbackTintView, 0, 0);
    grid->addWidget(m_fallbackHighlightView, 0, 0, Qt::AlignTop);
    grid->addWidget(m_contentHostView, 0, 0);
    grid->addWidget(m_surfaceEdgeHighlightView, 0, 0, Qt::AlignTop);
    grid->addWidget(m_outlineView, 0, 0);
    m_surfaceEdgeHighlightView->setFixedHeight(0);
    m_surfaceEdgeHighlightView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_outlineView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_fallbackVisualEffectView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_fallbackTintView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_fallbackHighlightView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    QPointer<AdaptiveGlassEffectView> weak(this);
    m_accessibilityDisplayOptionsObserver = NotificationCenter::defaultCenter().addObserver(
        AppearanceManager::accessibilityDisplayOptionsDidChangeNotification, [weak](const Notification&) {
            if (weak) weak->applyConfiguration();
        });
    applyConfiguration();
}

AdaptiveGlassEffectView::~AdaptiveGlassEffectView()
{
    NotificationCenter::defaultCenter().removeObserver(m_accessibilityDisplayOptionsObserver);
}

void AdaptiveGlassEffectView::setConfiguration(const AdaptiveGlassConfiguration& configuration)
{
    m_configuration = configuration;
    applyConfiguration();
}

void AdaptiveGlassEffectView::setGlassBackgroundHidden(bool hidden)
{
    m_glassBackgroundHidden = hidden;
    applyConfiguration();
}

void AdaptiveGlassEffectView::setFallbackVisualEffectEnabled(bool enabled)
{
    m_fallbackVisualEffectEnabled = enabled;
    applyConfiguration();
}

void AdaptiveGlassEffectView::setFallbackHighlightEnabled(bool enabled)
{
    m_fallbackHighlightEnabled = enabled;
    applyConfiguration();
}

void AdaptiveGlassEffectView::applyConfiguration()
{
    const AdaptiveGlassConfiguration& c = m_configuration;
    const Appearance a = effectiveAppearance();
    const double radius = c.cornerRadius;
    const bool reduce = AppearanceManager::reduceTransparency();

    // Blur (a translucent material here), tint and the one-point highlight line.
    m_fallbackVisualEffectView->setVisible(!(m_glassBackgroundHidden || !m_fallbackVisualEffectEnabled || reduce));
    m_fallbackTintView->setVisible(!m_glassBackgroundHidden);
    m_fallbackHighlightView->setVisible(!m_glassBackgroundHidden && m_fallbackHighlightEnabled &&
                                        !m_fallbackVisualEffectEnabled);
    LayerStyle material;
    material.backgroundColor = AdaptiveGlassKindStyle::materialColor(c.kind, a);
    material.cornerRadius = radius;
    m_fallbackVisualEffectView->setLayer(material);
    LayerStyle tint;
    tint.backgroundColor =
        c.tintColor ? SystemColors::withAlpha(*c.tintColor, c.fallbackTintOpacity) : SystemColors::clear();
    tint.cornerRadius = radius;
    m_fallbackTintView->setLayer(tint);
    m_fallbackTintView->setAlphaValue(c.tintColor ? 1 : 0);
    LayerStyle highlight;
    highlight.backgroundColor = AdaptiveGlassKindStyle::fallbackHighlightColor(a);
    m_fallbackHighlightView->setLayer(highlight);
    // The line follows the rounded top edge: inset by the radius so it never pokes out.
    m_fallbackHighlightView->setContentsMargins(0, 0, 0, 0);

    // Shadow on the view's own layer.
    LayerStyle& own = layer();
    own.backgroundColor = SystemColors::clear();
    own.cornerRadius = radius;
    own.shadowColor = SystemColors::black();
    own.shadowOpacity = m_glassBackgroundHidden   ? 0.f
                        : c.shadowOpacityOverride ? *c.shadowOpacityOverride
                                                  : AdaptiveGlassKindStyle::shadowOpacity(c.kind, a);
    own.shadowRadius = AdaptiveGlassKindStyle::shadowRadius(c.kind, a);
    own.shadowOffset = AdaptiveGlassKindStyle::shadowOffset(c.kind, a);
    own.hasShadowPath = width() > 0 && height() > 0;
    layerDidChange();

    // Edge highlight.
    m_edgeHighlightHeight = AdaptiveGlassKindStyle::edgeHighlightHeight(c.kind);
    m_surfaceEdgeHighlightView->setFixedHeight(int(m_edgeHighlightHeight));
    m_surfaceEdgeHighlightView->setVisible(m_edgeHighlightHeight > 0 && !m_glassBackgroundHidden);
    LayerStyle edge;
    edge.backgroundColor = AdaptiveGlassKindStyle::edgeHighlightColor(c.kind, a);
    m_surfaceEdgeHighlightView->setLayer(edge);
    m_surfaceEdgeHighlightView->setContentsMargins(0, 0, 0, 0);

    // Outline.
    const double outlineWidth = AdaptiveGlassKindStyle::outlineWidth(c.kind);
    m_outlineView->setVisible(!m_glassBackgroundHidden && outlineWidth > 0);
    LayerStyle outline;
    outline.cornerRadius = radius;
    outline.borderWidth = outlineWidth;
    outline.borderColor = c.outlineColor ? *c.outlineColor : AdaptiveGlassKindStyle::outlineColor(c.kind, a);
    m_outlineView->setLayer(outline);
    resizeEvent(nullptr);
    update();
}

void AdaptiveGlassEffectView::clearGlassShadow()
{
    layer().clearShadow();
    layerDidChange();
}

bool AdaptiveGlassEffectView::hasShadowPath() const
{
    return layer().hasShadowPath;
}

void AdaptiveGlassEffectView::resizeEvent(QResizeEvent* event)
{
    if (event) LayerWidget::resizeEvent(event);
    // The shadow path exists only for a non-empty surface.
    layer().hasShadowPath = width() > 0 && height() > 0;
    // The edge highlight runs between the rounded corners.
    const int inset = int(std::min<double>(m_configuration.cornerRadius, width() / 2.0));
    m_surfaceEdgeHighlightView->setMaximumWidth(std::max(0, width() - 2 * inset));
    m_fallbackHighlightView->setMaximumWidth(std::max(0, width() - 2 * inset));
    if (auto* grid = qobject_cast<QGridLayout*>(m_surfaceClipView->layout())) {
        grid->setAlignment(m_surfaceEdgeHighlightView, Qt::AlignTop | Qt::AlignHCenter);
        grid->setAlignment(m_fallbackHighlightView, Qt::AlignTop | Qt::AlignHCenter);
    }
}
