#include "feedback/VideoToastController.h"

#include "feedback/FeedbackStyle.h"
#include "feedback/ImageToastControls.h"
#include "ui/FloatingGlassPanel.h"
#include "ui/SymbolImages.h"

#include <QGridLayout>
#include <QMediaPlayer>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

namespace {
// Paints the latest frame of the player's sink, aspect fitted on black.
class VideoFrameView : public QWidget {
public:
    QImage frame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(12, 14, 18));
        if (frame.isNull()) return;
        const QSizeF s = frame.size().scaled(size(), Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s), frame);
    }
};
}  // namespace

VideoToastController::VideoToastController(const std::optional<QUrl>& videoURL, const std::optional<QString>& title,
                                           const std::optional<VideoToastSession>& session, bool isPending)
    : SessionMediaResultController(pinnedDefaultsKey, false, QStringLiteral("PROMPT"), QStringLiteral("Save Video"),
                                   QStringLiteral("square.and.arrow.down"), QStringLiteral("Save video file to disk"),
                                   QStringLiteral("Share Video"))
{
    m_videoURL = videoURL;
    m_session = session;
    if (title) m_promptFallbackText = title->trimmed();
    m_hasVideo = !isPending && videoURL.has_value();

    auto* container = new QWidget;
    container->setFixedHeight(200);
    auto* grid = new QGridLayout(container);
    grid->setContentsMargins(0, 0, 0, 0);
    m_preview = new VideoFrameView;
    grid->addWidget(m_preview, 0, 0);
    m_overlay = new QWidget;
    auto* overlay = new QVBoxLayout(m_overlay);
    m_statusLabel = FeedbackStyle::label(FeedbackStyle::font(13, QFont::Medium), Qt::white);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setWordWrap(true);
    overlay->addWidget(m_statusLabel, 0, Qt::AlignCenter);
    grid->addWidget(m_overlay, 0, 0);
    m_playButton = new ImageToastIconButton(QStringLiteral("play.fill"), std::nullopt, QStringLiteral("Play"),
                                            ImageToastIconButton::Style::standard);
    connect(m_playButton, &QPushButton::clicked, this, &VideoToastController::togglePlayback);
    grid->addWidget(m_playButton, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
    mediaLayout()->addWidget(container);

    finishBuilding();
    refreshState();
    updateContentSize();
}

VideoToastController::~VideoToastController()
{
    releasePlayer();
}

QString VideoToastController::statusText() const
{
    return m_session && m_session->statusMessage ? *m_session->statusMessage : QStringLiteral("Generating video...");
}

void VideoToastController::releasePlayer()
{
    if (m_player) {
        m_player->stop();
        m_player->deleteLater();
    }
    m_player = nullptr;
    m_sink = nullptr;
    m_playerURL = QUrl();
    static_cast<VideoFrameView*>(m_preview)->frame = QImage();
    m_preview->update();
}

void VideoToastController::refreshState()
{
    const bool generating = refreshSessionHeader(QStringLiteral("com.quivyx.video"), QStringLiteral("xAI Video"),
                                                 QStringLiteral("AI Video"), QStringLiteral("video.fill"));
    if (generating || !m_hasVideo) {
        releasePlayer();
        m_overlay->show();
        m_statusLabel->setText(statusText());
        m_playButton->hide();
    } else if (m_videoURL) {
        m_overlay->hide();
        m_playButton->show();
        // A new URL replaces the player; the same URL keeps it (and its position).
        if (!m_player || m_playerURL != *m_videoURL) {
            releasePlayer();
            m_player = new QMediaPlayer(this);
            m_sink = new QVideoSink(m_player);
            m_player->setVideoSink(m_sink);
            QPointer<QWidget> preview = m_preview;
            connect(m_sink, &QVideoSink::videoFrameChanged, this, [preview](const QVideoFrame& frame) {
                if (!preview) return;
                static_cast<VideoFrameView*>(preview.data())->frame = frame.toImage();
                preview->update();
            });
            m_playerURL = *m_videoURL;
            m_player->setSource(*m_videoURL);
        }
    }
    const bool enabled = m_hasVideo && !generating;
    saveButton()->setEnabled(enabled);
    shareButton()->setEnabled(enabled);
}

void VideoToastController::updateContentSize()
{
    if (!m_panel) return;
    m_panel->setFixedSize(380, 346 + (promptSection()->isHidden() ? 0 : promptSection()->height()));
}

void VideoToastController::apply(const VideoToastUpdate& update, const std::optional<VideoToastSession>& session)
{
    m_videoURL = update.videoURL;
    m_hasVideo = update.videoURL.has_value();
    adoptUpdate(update, session);
    refreshState();
    updateContentSize();
}

void VideoToastController::togglePlayback()
{
    if (!m_player) return;
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
    else
        m_player->play();
}

void VideoToastController::saveMedia()
{
    if (!m_videoURL) return;
    suppressAutoClose(2.0);
    const QUrl source = *m_videoURL;
    if (const auto path = ResultSavePanel::current()(m_panel, QStringLiteral("generated-video.mp4"),
                                                     {QStringLiteral("mp4"), QStringLiteral("mov")}))
        writeVideo(source, *path);
    closeIfNeeded();
}

void VideoToastController::writeVideo(const QUrl& source, const QString& destinationPath)
{
    saveFromURL(source, destinationPath,
                {QStringLiteral("Video saved successfully."), QStringLiteral("Failed to download video: "),
                 QStringLiteral("Failed to copy video: ")});
}

void VideoToastController::shareMedia()
{
    shareURL(m_videoURL);
}

void VideoToastController::windowWillClose()
{
    if (m_player) m_player->pause();
    SessionMediaResultController::windowWillClose();
}
