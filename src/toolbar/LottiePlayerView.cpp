#include "toolbar/LottiePlayerView.h"

#include "toolbar/AnimatedIconDocument.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <rlottie.h>

LottiePlayerView::LottiePlayerView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_timer, &QTimer::timeout, this, &LottiePlayerView::advance);
}

LottiePlayerView::~LottiePlayerView() = default;

bool LottiePlayerView::load(const QByteArray& document)
{
    // The player trusts its input: only documents within the bounds reach it, and the in and out
    // points must be finite frames in order.
    const std::optional<OrderedJson> parsed = AnimatedIconDocument::parseBounded(document);
    if (!parsed || !parsed->is_object()) return false;
    const std::optional<double> in = AnimatedIconDocument::animationNumberValue(parsed->value("ip", OrderedJson()));
    const std::optional<double> out = AnimatedIconDocument::animationNumberValue(parsed->value("op", OrderedJson()));
    if (!in || !out || !(*in < *out)) return false;
    std::unique_ptr<rlottie::Animation> animation =
        rlottie::Animation::loadFromData(document.toStdString(), std::string(), std::string(), false);
    if (!animation || animation->totalFrame() == 0) return false;
    m_animation = std::move(animation);
    m_startFrame = *in;
    m_endFrame = *in + double(m_animation->totalFrame() - 1);
    m_frameRate = m_animation->frameRate() > 0 ? m_animation->frameRate() : 30;
    m_currentFrame = m_startFrame;
    update();
    return true;
}

void LottiePlayerView::setCurrentFrame(double frame)
{
    m_currentFrame = std::clamp(frame, m_startFrame, m_endFrame);
    update();
}

void LottiePlayerView::play()
{
    if (m_animation) m_timer.start(int(std::max(1.0, 1000.0 / m_frameRate)));
}

void LottiePlayerView::pause()
{
    m_timer.stop();
}

void LottiePlayerView::stop()
{
    m_timer.stop();
    m_currentFrame = m_startFrame;
}

void LottiePlayerView::advance()
{
    m_currentFrame = m_currentFrame + 1 > m_endFrame ? m_startFrame : m_currentFrame + 1;
    update();
}

QImage LottiePlayerView::renderCurrentFrame(const QSize& size) const
{
    if (!m_animation || size.isEmpty()) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()), size_t(size.width()), size_t(size.height()),
                             size_t(image.bytesPerLine()));
    // rlottie counts frames from the in point.
    m_animation->renderSync(size_t(std::lround(m_currentFrame - m_startFrame)), surface, true);
    return image;
}

void LottiePlayerView::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    QImage frame = renderCurrentFrame(size() * dpr);
    if (frame.isNull()) return;
    frame.setDevicePixelRatio(dpr);
    QPainter(this).drawImage(0, 0, frame);
}
