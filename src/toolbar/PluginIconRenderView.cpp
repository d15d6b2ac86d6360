#include "toolbar/PluginIconRenderView.h"

#include "toolbar/AnimatedIconDocument.h"
#include "toolbar/LottiePlayerView.h"
#include "toolbar/PluginIcons.h"
#include "ui/SymbolImages.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

PluginIconRenderView::PluginIconRenderView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double PluginIconRenderView::clampedIconScale(std::optional<double> scale)
{
    if (!scale || !std::isfinite(*scale)) return 1.0;
    return std::clamp(*scale, 0.5, 2.0);
}

void PluginIconRenderView::showStaticImage(const QImage& image, bool isTemplate)
{
    if (m_animationView) {
        m_animationView->stop();
        m_animationView->hide();
    }
    m_currentLottieStillFrame.reset();
    m_isLottieAnimationPlaying = false;
    m_showsImage = true;
    m_image = image;
    m_isTemplate = isTemplate;
    updateIconSizeConstraints();
}

void PluginIconRenderView::setTintColor(const QColor& color)
{
    if (color == m_tint) return;
    m_tint = color;
    update();
}

QSizeF PluginIconRenderView::iconSize() const
{
    const double w = width() > 0 ? width() : std::max(16, width());
    const double h = height() > 0 ? height() : std::max(16, height());
    return {std::max(1.0, w * m_currentIconScale), std::max(1.0, h * m_currentIconScale)};
}

void PluginIconRenderView::updateIconSizeConstraints()
{
    if (m_animationView) {
        const QSizeF size = iconSize();
        m_animationView->setGeometry(
            QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size).toRect());
    }
    update();
}

void PluginIconRenderView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateIconSizeConstraints();
}

double PluginIconRenderView::stillFrameNumber(std::optional<PluginLottieStillFrame> still) const
{
    if (!m_animationView) return 0;
    const double start = m_animationView->startFrame(), end = m_animationView->endFrame();
    if (!still || still->kind == PluginLottieStillFrame::Kind::first) return start;
    if (still->kind == PluginLottieStillFrame::Kind::last) return end;
    const double n = std::isfinite(still->frameNumber) ? still->frameNumber : start;
    return std::min(std::max(start, n), end);
}

void PluginIconRenderView::configure(const std::optional<QByteArray>& document,
                                     std::optional<PluginLottieStillFrame> stillFrame, std::optional<double> iconScale,
                                     const std::optional<QImage>& fallbackImage,
                                     const std::optional<QString>& accessibilityLabel, bool play)
{
    m_currentIconScale = clampedIconScale(iconScale);
    updateIconSizeConstraints();
    if (document) {
        if (!m_animationView) m_animationView = new LottiePlayerView(this);
        if (m_animationView->load(AnimatedIconDocument::rewriteLoopExpressions(*document))) {
            m_showsImage = false;
            m_animationView->setAccessibleName(accessibilityLabel.value_or(QString()));
            m_animationView->show();
            updateIconSizeConstraints();
            m_currentLottieStillFrame = stillFrameNumber(stillFrame);
            m_animationView->setCurrentFrame(*m_currentLottieStillFrame);
            if (play)
                m_animationView->play();
            else
                m_animationView->pause();
            m_isLottieAnimationPlaying = play;
            update();
            return;
        }
    }
    if (fallbackImage)
        showStaticImage(*fallbackImage, true);
    else {
        const PluginIcons::Image fallback = PluginIcons::defaultIcon();
        showStaticImage(fallback.image, fallback.isTemplate);
    }
}

void PluginIconRenderView::setLottiePlaying(bool playing)
{
    if (!m_animationView || m_showsImage || playing == m_isLottieAnimationPlaying) return;
    m_isLottieAnimationPlaying = playing;
    if (playing) {
        m_animationView->play();
        return;
    }
    m_animationView->pause();
    if (m_currentLottieStillFrame) m_animationView->setCurrentFrame(*m_currentLottieStillFrame);
}

void PluginIconRenderView::showStillFrame(std::optional<PluginLottieStillFrame> stillFrame)
{
    if (!m_animationView || !m_animationView->hasDocument()) return;
    m_currentLottieStillFrame = stillFrameNumber(stillFrame);
    m_isLottieAnimationPlaying = false;
    m_animationView->pause();
    m_animationView->setCurrentFrame(*m_currentLottieStillFrame);
}

void PluginIconRenderView::paintEvent(QPaintEvent*)
{
    if (!m_showsImage || m_image.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF box = iconSize();
    // Proportional, up or down.
    QSizeF drawn = QSizeF(m_image.size()).scaled(box, Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn);
    p.drawImage(target, m_isTemplate && m_tint.isValid() ? SymbolImages::tinted(m_image, m_tint) : m_image);
}
