#pragma once

#include "feedback/MediaResultController.h"
#include "feedback/MediaToastSession.h"

#include <QImage>
#include <QUrl>

#include <optional>

class QMediaPlayer;
class QVideoSink;
class QLabel;
class QPushButton;

// The floating card of one generated video: the prompt, a preview painted from the player's
// frames (so the window can be grabbed), play and pause, save and share. The player is replaced
// whenever the video's URL changes.
class VideoToastController : public SessionMediaResultController<VideoToastUpdate> {
    Q_OBJECT
public:
    static inline const QString pinnedDefaultsKey = QStringLiteral("videoToastWindowIsPinned");

    VideoToastController(const std::optional<QUrl>& videoURL, const std::optional<QString>& title,
                         const std::optional<VideoToastSession>& session, bool isPending);
    ~VideoToastController() override;

    void apply(const VideoToastUpdate& update, const std::optional<VideoToastSession>& session) override;
    void refreshState() override;
    void updateContentSize() override;
    QString statusText() const;
    bool hasVideo() const { return m_hasVideo; }
    std::optional<QUrl> videoURL() const { return m_videoURL; }
    QMediaPlayer* player() const { return m_player; }
    QWidget* previewOverlay() const { return m_overlay; }
    void togglePlayback();
    void writeVideo(const QUrl& source, const QString& destinationPath);

protected:
    void windowWillClose() override;
    void saveMedia() override;
    void shareMedia() override;

private:
    void releasePlayer();
    std::optional<QUrl> m_videoURL;
    bool m_hasVideo = false;
    QMediaPlayer* m_player = nullptr;
    QVideoSink* m_sink = nullptr;
    QUrl m_playerURL;
    QWidget* m_preview = nullptr;
    QWidget* m_overlay = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_playButton = nullptr;
};
