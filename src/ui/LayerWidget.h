#pragma once

#include "ui/Appearance.h"
#include "ui/LayerStyle.h"

#include <QPointer>
#include <QWidget>
#include <functional>

// Draws an owner's layer shadow from a cached blurred image; sits in the owner's parent just
// below the owner and follows it.
class LayerShadowWidget : public QWidget {
public:
    LayerShadowWidget(QWidget* owner, std::function<const LayerStyle&()> style, std::function<double()> alpha);
    void sync();
    // Keeps an owner's shadow in step: call from the owner's event() for every event.
    static void track(QWidget* owner, QPointer<LayerShadowWidget>& shadow, QEvent* event,
                      std::function<const LayerStyle&()> style, std::function<double()> alpha);
    static void update(QWidget* owner, QPointer<LayerShadowWidget>& shadow, std::function<const LayerStyle&()> style,
                       std::function<double()> alpha);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_owner;
    std::function<const LayerStyle&()> m_style;
    std::function<double()> m_alpha;
    QImage m_image;
    int m_margin = 0;
    QString m_key;
};

// Base of the kit's views: a widget with a backing "layer" (fill, border, continuous corners)
// and a shadow drawn outside its bounds by a sibling below it (cached blurred image, never a
// graphics effect). Appearance changes arrive as viewDidChangeEffectiveAppearance().
class LayerWidget : public QWidget {
    Q_OBJECT
public:
    explicit LayerWidget(QWidget* parent = nullptr);
    ~LayerWidget() override;

    LayerStyle& layer() { return m_layer; }
    const LayerStyle& layer() const { return m_layer; }
    void setLayer(const LayerStyle& style);
    // Applies changes made through layer(): repaints the view and its shadow.
    void layerDidChange();

    Appearance effectiveAppearance() const { return AppearanceManager::effectiveAppearance(this); }
    double alphaValue() const { return m_alpha; }
    void setAlphaValue(double alpha);

protected:
    virtual void viewDidChangeEffectiveAppearance() {}
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void syncShadow();
    LayerStyle m_layer;
    double m_alpha = 1.0;
    QPointer<LayerShadowWidget> m_shadow;
};

// Is a widget and all its ancestors visible (not hidden)? The kit's hit tests skip hidden views.
bool isHiddenOrHasHiddenAncestor(const QWidget* widget);
double widgetAlpha(const QWidget* widget);
