#pragma once

#include <QByteArray>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace rlottie {
class Animation;
}

// Plays a JSON vector animation (rlottie), looping, scaled to fit with its aspect ratio. Frame
// numbers are the document's own: from its in point to its out point.
class LottiePlayerView : public QWidget {
    Q_OBJECT
public:
    explicit LottiePlayerView(QWidget* parent = nullptr);
    ~LottiePlayerView() override;

    // False when the bytes are no animation the player can draw.
    bool load(const QByteArray& document);
    bool hasDocument() const { return m_animation != nullptr; }
    double startFrame() const { return m_startFrame; }
    double endFrame() const { return m_endFrame; }
    double currentFrame() const { return m_currentFrame; }
    void setCurrentFrame(double frame);
    bool isPlaying() const { return m_timer.isActive(); }
    void play();
    void pause();
    void stop();
    // The current frame drawn at the view's size (what the view shows).
    QImage renderCurrentFrame(const QSize& size) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void advance();

    std::unique_ptr<rlottie::Animation> m_animation;
    double m_startFrame = 0;
    double m_endFrame = 0;
    double m_currentFrame = 0;
    double m_frameRate = 30;
    QTimer m_timer;
};
