#include "feedback/AudioToastController.h"
#include "feedback/ImageToastControls.h"
#include "foundation/TestSupport.h"
#include "platform/fake/FakePlatform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace {
QByteArray playbackTestWav(double seconds)
{
    const int rate = 8000;
    const int samples = int(rate * seconds);
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        qToLittleEndian<qint16>(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate)), pcm.data() + 2 * i);
    QByteArray wav("RIFF");
    auto put = [&wav](quint32 v, int bytes) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, bytes);
    };
    put(36 + pcm.size(), 4);
    wav.append("WAVEfmt ");
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    wav.append("data");
    put(pcm.size(), 4);
    return wav + pcm;
}
}  // namespace

// Real playback through Qt Multimedia: the clip loads, shows its length and plays to its end.
TEST(AudioPlayback, GeneratedWavPlaysToItsEnd)
{
    testApplication<QApplication>("feedback_playback_test");
    FakePlatform platform;
    platform.install();
    AudioToastController window(std::nullopt, playbackTestWav(0.4), QStringLiteral("A short tone"), std::nullopt,
                                false);
    QMediaPlayer* player = window.player();
    ASSERT_NE(player, nullptr);
    QSignalSpy status(player, &QMediaPlayer::mediaStatusChanged);
    // Generous waits for a loaded machine; nothing here measures time.
    for (int i = 0; i < 200 && player->mediaStatus() != QMediaPlayer::LoadedMedia; ++i) status.wait(100);
    ASSERT_EQ(player->mediaStatus(), QMediaPlayer::LoadedMedia) << player->errorString().toStdString();
    EXPECT_EQ(window.timeLabel()->text(), QStringLiteral("00:00 / 00:00"));  // under one second
    EXPECT_NEAR(player->duration(), 400, 50);
    window.togglePlayback();
    EXPECT_EQ(window.playButton()->symbolName, QStringLiteral("pause.fill"));
    for (int i = 0; i < 300 && player->mediaStatus() != QMediaPlayer::EndOfMedia; ++i) status.wait(100);
    EXPECT_EQ(player->mediaStatus(), QMediaPlayer::EndOfMedia) << player->errorString().toStdString();
    EXPECT_EQ(window.playButton()->symbolName, QStringLiteral("play.fill"));
}
