#pragma once

#include "ui/AdaptiveGlassEffectView.h"
#include "ui/LayerWidget.h"

#include <QPointer>

// A sheet's root: content over a glass background, with views that win hit testing.
class PreferenceSheetRootView : public LayerWidget {
    Q_OBJECT
public:
    explicit PreferenceSheetRootView(const AdaptiveGlassConfiguration& configuration, QWidget* parent = nullptr);
    QWidget* contentView() const { return m_contentView; }
    AdaptiveGlassEffectView* glassBackgroundView() const { return m_glassBackgroundView; }
    QList<QPointer<QWidget>> priorityHitTestViews;
    void clearGlassShadow();
    QWidget* hitTest(const QPoint& pointInRoot) const;

protected:
    virtual void setupViews();

private:
    QWidget* m_contentView;
    AdaptiveGlassEffectView* m_glassBackgroundView;
};

// The glass sheet root: the opaque canvas colour under a radius-0 card glass, both following the
// appearance on their own.
class PreferenceGlassSheetRootView : public LayerWidget {
    Q_OBJECT
public:
    explicit PreferenceGlassSheetRootView(QWidget* parent = nullptr);
    QWidget* contentView() const { return m_contentView; }
    AdaptiveGlassEffectView* glassBackgroundView() const { return m_glassBackgroundView; }
    QList<QPointer<QWidget>> priorityHitTestViews;
    QWidget* hitTest(const QPoint& pointInRoot) const;
    void updateLayer();

protected:
    virtual void setupViews();
    void viewDidChangeEffectiveAppearance() override { updateLayer(); }

private:
    QWidget* m_contentView;
    AdaptiveGlassEffectView* m_glassBackgroundView;
};
