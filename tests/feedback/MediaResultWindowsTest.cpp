#include "FeedbackTestSupport.h"

#include "feedback/AudioToastController.h"
#include "feedback/ImageToastControls.h"
#include "feedback/NotificationManager.h"
#include "feedback/ToastController.h"
#include "feedback/VideoToastController.h"
#include "settings/PreferencesManager.h"
#include "foundation/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <cmath>

namespace {

// A mono 16-bit PCM WAV of a sine tone.
QByteArray mediaTestWav(double seconds)
{
    const int rate = 8000;
    const int samples = int(rate * seconds);
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate)), pcm.data() + 2 * i);
    QByteArray wav;
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    u32(36 + pcm.size());
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(pcm.size());
    wav.append(pcm);
    return wav;
}

// Answers every request on loopback with one fixed HTTP response.
class MediaTestServer : public QTcpServer {
public:
    MediaTestServer(int status, QByteArray body) : m_status(status), m_body(std::move(body))
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/clip.mp4").arg(serverPort())); }

private:
    int m_status;
    QByteArray m_body;
};

}  // namespace

class MediaResultWindowsTest : public FeedbackTest {
protected:
    MediaResultWindowsTest()
    {
        for (const QString& key : {VideoToastController::pinnedDefaultsKey, AudioToastController::pinnedDefaultsKey})
            PreferencesManager::shared().userDefaults.remove(key);
    }
    QString lastToast()
    {
        settle();
        ToastController* toast = manager.currentTextToast();
        return toast ? toast->messageLabel()->text() : QString();
    }
    // Waits (without asserting any time) until a new toast appears; network and playback are real.
    QString waitForToast()
    {
        settle();
        ToastController* before = manager.currentTextToast();
        for (int i = 0; i < 500 && manager.currentTextToast() == before; ++i) {
            QThread::msleep(10);
            settle();
        }
        return lastToast();
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    NotificationManager manager;
};

TEST_F(MediaResultWindowsTest, VideoWindowStatesTitlesAndPlayerReplacement)
{
    VideoToastController pending(QUrl::fromLocalFile("/tmp/a.mp4"), QStringLiteral("  "), std::nullopt, true);
    EXPECT_FALSE(pending.hasVideo());
    EXPECT_FALSE(pending.previewOverlay()->isHidden());
    EXPECT_EQ(pending.statusText(), QStringLiteral("Generating video..."));
    EXPECT_FALSE(pending.saveButton()->isEnabled());
    EXPECT_TRUE(pending.promptSection()->isHidden());
    EXPECT_TRUE(pending.regenerateButton()->isHidden());
    EXPECT_EQ(pending.sourceTitleLabel()->text(), QStringLiteral("AI Video"));
    EXPECT_FALSE(pending.isPinned());  // unset means not pinned here

    VideoToastSession session;
    session.sourcePluginIdentifier = QStringLiteral("com.example.xai");
    session.onRegenerate = [](const QString&, VideoToastSession::Completion) {};
    VideoToastController ready(QUrl::fromLocalFile("/tmp/a.mp4"), std::nullopt, session, false);
    EXPECT_EQ(ready.sourceTitleLabel()->text(), QStringLiteral("xAI Video"));
    EXPECT_FALSE(ready.promptSection()->isHidden());  // blank, but regenerable
    ASSERT_NE(ready.player(), nullptr);
    EXPECT_EQ(ready.player()->source(), QUrl::fromLocalFile("/tmp/a.mp4"));
    EXPECT_TRUE(ready.saveButton()->isEnabled());
    session.sourcePluginIdentifier = QStringLiteral("com.example.XAI");
    ready.setSession(session);
    EXPECT_EQ(ready.sourceTitleLabel()->text(), QStringLiteral("AI Video"));

    // A new URL replaces the player; the same URL keeps it.
    QMediaPlayer* first = ready.player();
    ready.apply({QUrl::fromLocalFile("/tmp/a.mp4"), std::nullopt, QStringLiteral("p"), std::nullopt}, std::nullopt);
    EXPECT_EQ(ready.player(), first);
    ready.apply({QUrl::fromLocalFile("/tmp/b.mp4"), std::nullopt, std::nullopt, std::nullopt}, std::nullopt);
    ASSERT_NE(ready.player(), nullptr);
    EXPECT_EQ(ready.player()->source(), QUrl::fromLocalFile("/tmp/b.mp4"));
    EXPECT_EQ(ready.session()->prompt, QStringLiteral("p"));  // kept: the update had none
    ready.present(QPointF(100, 100));
    grab(ready.window(), QStringLiteral("video-result"));
    ready.apply({std::nullopt, std::nullopt, std::nullopt, std::nullopt}, std::nullopt);
    EXPECT_EQ(ready.player(), nullptr);
    EXPECT_FALSE(ready.saveButton()->isEnabled());
}

TEST_F(MediaResultWindowsTest, SavingNeverLosesTheExistingFile)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.mp4"), existing = dir.filePath("existing.mp4");
    writeFile(clip, "the clip");
    writeFile(existing, "the user's file");
    VideoToastController window(QUrl::fromLocalFile(clip), std::nullopt, std::nullopt, false);

    // A copy that fails (the source is gone) leaves the file it would have replaced.
    window.writeVideo(QUrl::fromLocalFile(dir.filePath("gone.mp4")), existing);
    EXPECT_TRUE(lastToast().startsWith("Failed to save file: "));
    EXPECT_EQ(readFile(existing), QByteArray("the user's file"));

    // Saving over the source keeps it.
    window.writeVideo(QUrl::fromLocalFile(clip), clip);
    EXPECT_EQ(lastToast(), QStringLiteral("Video saved successfully."));
    EXPECT_EQ(readFile(clip), QByteArray("the clip"));

    // A remote 404 page is not saved as the video.
    MediaTestServer missing(404, "<html>Not Found</html>");
    window.writeVideo(missing.url(), existing);
    EXPECT_EQ(waitForToast(), QStringLiteral("Failed to download video: The server answered with status 404."));
    EXPECT_EQ(readFile(existing), QByteArray("the user's file"));
    MediaTestServer found(200, "remote video bytes");
    window.writeVideo(found.url(), existing);
    EXPECT_EQ(waitForToast().toStdString(), "Video saved successfully.");
    EXPECT_EQ(readFile(existing), QByteArray("remote video bytes"));
}

TEST_F(MediaResultWindowsTest, AudioBytesPlayFromAPrivateFileThatGoesWithThePlayer)
{
    const QByteArray wav = mediaTestWav(0.3);
    QString firstPath;
    {
        AudioToastController window(std::nullopt, wav, QStringLiteral(" Hello there "), std::nullopt, false);
        ASSERT_TRUE(window.temporaryAudioPath());
        firstPath = *window.temporaryAudioPath();
        const QFileInfo file(firstPath);
        EXPECT_TRUE(file.fileName().endsWith(".mp3"));  // whatever the format
        EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
        EXPECT_EQ(QFileInfo(file.path()).permissions() & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup),
                  QFile::Permissions());
        EXPECT_EQ(readFile(firstPath), wav);
        EXPECT_EQ(window.promptTextView()->toPlainText(), QStringLiteral("Hello there"));
        EXPECT_EQ(window.sourceTitleLabel()->text(), QStringLiteral("AI Voice"));

        // A new player for new bytes: the old private copy is deleted.
        window.apply({std::nullopt, wav, std::nullopt, std::nullopt, std::nullopt}, std::nullopt);
        EXPECT_FALSE(QFile::exists(firstPath));
        ASSERT_TRUE(window.temporaryAudioPath());
        firstPath = *window.temporaryAudioPath();
        EXPECT_TRUE(QFile::exists(firstPath));
    }
    EXPECT_FALSE(QFile::exists(firstPath));  // released with the window

    AudioToastController none(std::nullopt, std::nullopt, std::nullopt, std::nullopt, true);
    EXPECT_EQ(none.timeLabel()->text(), QStringLiteral("No Audio"));
    AudioToastSession speaking;
    speaking.prompt = QStringLiteral("Welcome aboard, and mind the gap.");
    speaking.onRegenerate = [](const QString&, AudioToastSession::Completion) {};
    AudioToastController ready(std::nullopt, wav, std::nullopt, speaking, false);
    ready.present(QPointF(100, 100));
    grab(ready.window(), QStringLiteral("audio-result"));
    EXPECT_EQ(ready.window()->size(), QSize(380, 274));
    EXPECT_EQ(AudioToastController::formatPlaybackTime(4503), QStringLiteral("75:03"));
    EXPECT_EQ(AudioToastController::formatPlaybackTime(NAN), QStringLiteral("00:00"));
}

TEST_F(MediaResultWindowsTest, PinnedMediaWindowsSurviveNewResults)
{
    VideoToastController* video =
        manager.showVideoToast(QUrl::fromLocalFile("/tmp/v.mp4"), QStringLiteral("v"), std::nullopt, false);
    video->togglePin();
    EXPECT_TRUE(video->isPinned());
    AudioToastController* audio = manager.showAudioToast(QUrl::fromLocalFile("/tmp/a.wav"), std::nullopt,
                                                         QStringLiteral("a"), std::nullopt, false);
    EXPECT_TRUE(video->window()->isVisible());
    EXPECT_EQ(manager.activeMediaToasts().size(), 2);
    video->togglePin();
    QPointer<AudioToastController> oldAudio = audio;
    audio->window()->hide();
    manager.showImageToast(QImage(10, 10, QImage::Format_ARGB32), std::nullopt, std::nullopt, std::nullopt, true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldAudio.isNull());
    EXPECT_EQ(manager.activeMediaToasts().size(), 1);
    EXPECT_TRUE(PreferencesManager::shared().userDefaults.hasStoredValue(VideoToastController::pinnedDefaultsKey));
}
