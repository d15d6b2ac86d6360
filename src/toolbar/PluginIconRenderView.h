#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

// Draws an action's icon centred in its bounds, scaled by the icon scale (it may extend beyond
// the view). Template images (symbols) take the tint colour.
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
    void updateIconSizeConstraints() { update(); }
    const QImage& image() const { return m_image; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    bool m_isTemplate = false;
    QColor m_tint;
    double m_currentIconScale = 1.0;
};
