#pragma once

#include "ui/AdaptiveGlassEffectView.h"
#include "ui/PreferencesHoverIconButton.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

// The spinning ring of the loading badge: a ring with a gap, turning once every 0.9 s.
class LiquidGlassLoadingSpinnerView : public QWidget {
    Q_OBJECT
public:
    explicit LiquidGlassLoadingSpinnerView(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }
    void startSpinning();
    // Stops the turn (a spinner that is hidden for a while should not keep its timer running).
    void stopSpinning();
    bool isSpinning() const { return m_spinning; }
    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor& c)
    {
        m_strokeColor = c;
        update();
    }
    double rotation() const { return m_rotation; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_strokeColor;
    double m_rotation = 0;
    bool m_spinning = false;
    QPointer<QObject> m_animation;
};

// A 44 × 44 glass badge with a spinner and a small close button, shown while a long operation runs.
class LoadingIndicatorController : public QObject {
    Q_OBJECT
public:
    LoadingIndicatorController();
    ~LoadingIndicatorController() override;

    QWidget* window() const { return m_window; }
    LiquidGlassLoadingSpinnerView* indicator() const { return m_indicator; }
    PreferencesHoverIconButton* cancelButton() const { return m_cancelButton; }
    AdaptiveGlassEffectView* glassView() const { return m_glassView; }
    bool hasOnCancel() const { return bool(m_onCancel); }

    // Point in Cocoa screen coordinates; the window's frame origin goes to (x + 10, y + 10).
    void show(std::function<void()> onCancel, const QPointF& point);
    void hide();
    void refreshAppearance();
    void dismissLoading();
    static AdaptiveGlassConfiguration glassConfiguration(const Appearance& appearance);

private:
    void buildContent();
    LiquidGlassLoadingSpinnerView* m_indicator;
    PreferencesHoverIconButton* m_cancelButton;
    std::function<void()> m_onCancel;
    AdaptiveGlassEffectView* m_glassView;
    QWidget* m_window;
};
