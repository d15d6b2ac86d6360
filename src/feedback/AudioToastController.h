#pragma once

#include "feedback/MediaResultController.h"
#include "feedback/MediaToastSession.h"

#include <QUrl>

#include <optional>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QSlider;
class ImageToastIconButton;

// The floating card of generated audio: the spoken text, a playback strip (play and pause, a
// position slider and the time), save and share. Audio handed over as bytes is played from a
// private temporary file (0600 in a folder only we can enter), deleted when the player is
// replaced or the window released.
class AudioToastController : public SessionMediaResultController<AudioToastUpdate> {
    Q_OBJECT
public:
    static inline const QString pinnedDefaultsKey = QStringLiteral("audioToastWindowIsPinned");
    static inline const QString temporaryFolderName = QStringLiteral("QuivyxAudio");

    AudioToastController(const std::optional<QUrl>& audioURL, const std::optional<QByteArray>& audioData,
                         const std::optional<QString>& title, const std::optional<AudioToastSession>& session,
                         bool isPending);
    ~AudioToastController() override;

    void apply(const AudioToastUpdate& update, const std::optional<AudioToastSession>& session) override;
    void refreshState() override;
    void updateContentSize() override;
    bool hasAudio() const { return m_hasAudio; }
    std::optional<QUrl> audioURL() const { return m_audioURL; }
    QMediaPlayer* player() const { return m_player; }
    QLabel* timeLabel() const { return m_timeLabel; }
    ImageToastIconButton* playButton() const { return m_playButton; }
    QSlider* scrubberSlider() const { return m_scrubberSlider; }
    // The private copy of the bytes being played, when there is one.
    std::optional<QString> temporaryAudioPath() const { return m_temporaryAudioPath; }

    void preparePlayer();
    void togglePlayback();
    void writeAudio(const QString& destinationPath);
    static QString formatPlaybackTime(double seconds);

protected:
    void windowWillClose() override;
    void saveMedia() override;
    void shareMedia() override;

private:
    void tearDownPlayer();
    void handlePlaybackTime();
    void playerDidFinishPlaying();
    void sliderMoved(int value);

    std::optional<QUrl> m_audioURL;
    std::optional<QByteArray> m_audioData;
    bool m_hasAudio = false;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audioOutput = nullptr;
    std::optional<QString> m_temporaryAudioPath;
    ImageToastIconButton* m_playButton = nullptr;
    QSlider* m_scrubberSlider = nullptr;
    QLabel* m_timeLabel = nullptr;
    QLabel* m_audioIconView = nullptr;
};
