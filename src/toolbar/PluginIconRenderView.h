#pragma once

#include "plugins/model/PluginIconTypes.h"

#include <QImage>
#include <QWidget>
#include <optional>

// Draws an action's icon centred in its bounds, scaled by the icon scale (it may extend beyond
// the view). Template images (symbols) take the tint colour.
class LottiePlayerView;

class PluginIconRenderView : public QWidget {
    Q_OBJECT
public:
    explicit PluginIconRenderView(QWidget* parent = nullptr);

    double currentIconScale() const { return m_currentIconScale; }
    void setCurrentIconScale(double scale) { m_currentIconScale = scale; }
    // A given finite scale clamped to 0.5…2; none or not finite: 1.
    static double clampedIconScale(std::optional<double> scale);

    void showStaticImage(const QImage& image, bool isTemplate);
    void setTintColor(const QColor& color);
    // Icon size: the bounds, else the frame but at least 16 each way, times the icon scale.
    QSizeF iconSize() const;
    void updateIconSizeConstraints();
    const QImage& image() const { return m_image; }
    QSize sizeHint() const override { return {16, 16}; }

    // An animated icon: the document is rewritten and decoded; on failure the fallback image (or
    // the default icon) shows instead, never nothing.
    void configure(const std::optional<QByteArray>& document, std::optional<PluginLottieStillFrame> stillFrame,
                   std::optional<double> iconScale, const std::optional<QImage>& fallbackImage,
                   const std::optional<QString>& accessibilityLabel, bool play);
    // Pausing returns the animation to its still frame; the same state twice does nothing.
    void setLottiePlaying(bool playing);
    void showStillFrame(std::optional<PluginLottieStillFrame> stillFrame);
    LottiePlayerView* animationView() const { return m_animationView; }
    std::optional<double> currentLottieStillFrame() const { return m_currentLottieStillFrame; }
    bool isLottieAnimationPlaying() const { return m_isLottieAnimationPlaying; }
    double stillFrameNumber(std::optional<PluginLottieStillFrame> stillFrame) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    bool m_isTemplate = false;
    QColor m_tint;
    double m_currentIconScale = 1.0;
    LottiePlayerView* m_animationView = nullptr;
    std::optional<double> m_currentLottieStillFrame;
    bool m_isLottieAnimationPlaying = false;
    bool m_showsImage = true;
};
