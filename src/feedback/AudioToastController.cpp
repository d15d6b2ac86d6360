#include "feedback/AudioToastController.h"

#include "access/PrivateTemporaryFolder.h"
#include "feedback/FeedbackStyle.h"
#include "feedback/ImageToastControls.h"
#include "feedback/MediaFileWriter.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/FloatingGlassPanel.h"
#include "ui/SymbolImages.h"

#include <QAudioOutput>
#include <QFile>
#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QSlider>
#include <QUuid>

#include <cmath>

namespace {
QPixmap audioStripSymbol(const QString& name, const QColor& tint)
{
    QPixmap pixmap = QPixmap::fromImage(SymbolImages::image(name, 18, tint, 2.0));
    pixmap.setDevicePixelRatio(2.0);
    return pixmap;
}
}  // namespace

AudioToastController::AudioToastController(const std::optional<QUrl>& audioURL,
                                           const std::optional<QByteArray>& audioData,
                                           const std::optional<QString>& title,
                                           const std::optional<AudioToastSession>& session, bool isPending)
    : SessionMediaResultController(pinnedDefaultsKey, false, QStringLiteral("TEXT TO SPEECH"),
                                   QStringLiteral("Save Audio"), QStringLiteral("square.and.arrow.down"),
                                   QStringLiteral("Save audio file to disk"), QStringLiteral("Share Audio"))
{
    m_audioURL = audioURL;
    m_audioData = audioData;
    m_session = session;
    if (title) m_promptFallbackText = title->trimmed();
    m_hasAudio = !isPending && (audioURL || audioData);

    AdaptiveGlassConfiguration glass;
    glass.kind = AdaptiveGlassSurfaceKind::elevatedCard;
    glass.cornerRadius = 12;
    glass.tintColor = SystemColors::withAlpha(AppearanceManager::accentColor(), 0.06);
    glass.fallbackTintOpacity = 0.08;
    auto* strip = new AdaptiveGlassEffectView(glass);
    strip->setFixedHeight(54);
    auto* row = new QHBoxLayout(strip->contentHostView());
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    m_playButton = new ImageToastIconButton(QStringLiteral("play.fill"), std::nullopt, QStringLiteral("Play"),
                                            ImageToastIconButton::Style::standard);
    connect(m_playButton, &QPushButton::clicked, this, &AudioToastController::togglePlayback);
    m_audioIconView = new QLabel;
    m_audioIconView->setTextFormat(Qt::PlainText);
    m_audioIconView->setFixedSize(22, 22);
    m_audioIconView->setScaledContents(true);
    m_scrubberSlider = new QSlider(Qt::Horizontal);
    m_scrubberSlider->setRange(0, 1000);
    connect(m_scrubberSlider, &QSlider::sliderMoved, this, &AudioToastController::sliderMoved);
    m_timeLabel = FeedbackStyle::label(
        FeedbackStyle::monospacedFont(11),
        SystemColors::color(SystemColors::Name::secondaryLabel, AppearanceManager::applicationAppearance()));
    m_timeLabel->setMinimumWidth(85);
    m_timeLabel->setText(QStringLiteral("00:00 / 00:00"));
    row->addWidget(m_playButton);
    row->addWidget(m_audioIconView);
    row->addWidget(m_scrubberSlider, 1);
    row->addWidget(m_timeLabel);
    mediaLayout()->addWidget(strip);

    finishBuilding();
    refreshState();
    updateContentSize();
    preparePlayer();
}

AudioToastController::~AudioToastController()
{
    tearDownPlayer();
}

QString AudioToastController::formatPlaybackTime(double seconds)
{
    if (!std::isfinite(seconds)) return QStringLiteral("00:00");
    const qint64 whole = qint64(seconds);
    return QString::asprintf("%02lld:%02lld", whole / 60, whole % 60);
}

void AudioToastController::refreshState()
{
    const bool generating = refreshSessionHeader(QStringLiteral("com.quivyx.voice"), QStringLiteral("xAI Voice"),
                                                 QStringLiteral("AI Voice"), QStringLiteral("waveform"));
    const QColor accent = AppearanceManager::accentColor();
    const Appearance a = AppearanceManager::applicationAppearance();
    if (generating) {
        m_playButton->hide();
        m_scrubberSlider->hide();
        m_audioIconView->setPixmap(audioStripSymbol(QStringLiteral("waveform"), accent));
        m_timeLabel->setFont(FeedbackStyle::font(13, QFont::Medium));
        FeedbackStyle::setLabelColor(m_timeLabel, SystemColors::color(SystemColors::Name::secondaryLabel, a));
        m_timeLabel->setText(m_session->statusMessage.value_or(QStringLiteral("Generating audio...")));
    } else if (m_hasAudio) {
        m_playButton->show();
        m_scrubberSlider->show();
        m_audioIconView->setPixmap(audioStripSymbol(QStringLiteral("waveform.circle.fill"), accent));
        m_timeLabel->setFont(FeedbackStyle::monospacedFont(11));
        FeedbackStyle::setLabelColor(m_timeLabel, SystemColors::color(SystemColors::Name::secondaryLabel, a));
        const double duration = m_player ? m_player->duration() / 1000.0 : 0;
        m_timeLabel->setText(QStringLiteral("00:00 / ") +
                             (duration > 0 ? formatPlaybackTime(duration) : QStringLiteral("00:00")));
    } else {
        m_playButton->hide();
        m_scrubberSlider->hide();
        const QColor red = SystemColors::color(SystemColors::Name::red, a);
        m_audioIconView->setPixmap(audioStripSymbol(QStringLiteral("exclamationmark.triangle.fill"), red));
        m_timeLabel->setFont(FeedbackStyle::font(13, QFont::Medium));
        FeedbackStyle::setLabelColor(m_timeLabel, red);
        m_timeLabel->setText(m_session && m_session->statusMessage ? *m_session->statusMessage
                                                                   : QStringLiteral("No Audio"));
    }
    const bool enabled = !generating && m_hasAudio;
    saveButton()->setEnabled(enabled);
    shareButton()->setEnabled(enabled);
}

void AudioToastController::updateContentSize()
{
    if (!m_panel) return;
    m_panel->setFixedSize(380,
                          promptSection()->isHidden() ? 198 : promptSection()->height() + 78 + 12 + 54 + 12 + 30 + 12);
}

void AudioToastController::apply(const AudioToastUpdate& update, const std::optional<AudioToastSession>& session)
{
    m_audioURL = update.audioURL;
    m_audioData = update.audioData;
    m_hasAudio = update.audioURL || update.audioData;
    adoptUpdate(update, session);
    refreshState();
    updateContentSize();
    preparePlayer();
}

void AudioToastController::tearDownPlayer()
{
    if (m_player) {
        m_player->stop();
        m_player->disconnect(this);
        m_player->setSource(QUrl());
        m_player->deleteLater();
    }
    m_player = nullptr;
    m_audioOutput = nullptr;
    if (m_temporaryAudioPath) QFile::remove(*m_temporaryAudioPath);
    m_temporaryAudioPath.reset();
}

void AudioToastController::preparePlayer()
{
    tearDownPlayer();
    m_playButton->setEnabled(m_hasAudio);
    m_scrubberSlider->setEnabled(m_hasAudio);
    if (!m_hasAudio) return;
    m_playButton->symbolName = QStringLiteral("play.fill");
    m_playButton->applyStyle();
    QUrl source;
    if (m_audioData) {
        // The name ends in ".mp3" whatever the format; the player reads the content.
        std::optional<QUrl> written;
        if (const std::optional<QString> folder = PrivateTemporaryFolder::folder(temporaryFolderName))
            written = PrivateTemporaryFolder::writeFile(
                *folder, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".mp3"),
                *m_audioData);
        if (!written) {
            showOutcomeMessage(QStringLiteral("Failed to write audio to temporary file."));
            return;
        }
        m_temporaryAudioPath = written->toLocalFile();
        m_audioURL = *written;
        source = *written;
    } else if (m_audioURL) {
        source = *m_audioURL;
    } else {
        return;
    }
    m_player = new QMediaPlayer(this);
    m_audioOutput = new QAudioOutput(m_player);
    m_player->setAudioOutput(m_audioOutput);
    connect(m_player, &QMediaPlayer::positionChanged, this, [this] { handlePlaybackTime(); });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this] {
        if (!(m_session && m_session->isGenerating) && m_hasAudio && m_player->duration() > 0)
            m_timeLabel->setText(QStringLiteral("00:00 / ") + formatPlaybackTime(m_player->duration() / 1000.0));
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia) playerDidFinishPlaying();
        if (status == QMediaPlayer::InvalidMedia && m_hasAudio && !(m_session && m_session->isGenerating))
            m_timeLabel->setText(QStringLiteral("Failed to load audio"));
    });
    m_player->setSource(source);
}

void AudioToastController::handlePlaybackTime()
{
    if (!m_player || (m_session && m_session->isGenerating) || m_scrubberSlider->isSliderDown()) return;
    const double d = m_player->duration() / 1000.0, t = m_player->position() / 1000.0;
    if (d <= 0) return;
    m_scrubberSlider->setValue(int(std::round(t / d * 1000)));
    m_timeLabel->setText(formatPlaybackTime(t) + QStringLiteral(" / ") + formatPlaybackTime(d));
}

void AudioToastController::togglePlayback()
{
    if (!m_player) return;
    if (m_player->playbackState() == QMediaPlayer::PlayingState) {
        m_player->pause();
        m_playButton->symbolName = QStringLiteral("play.fill");
    } else {
        if (m_player->duration() > 0 && m_player->position() >= m_player->duration()) m_player->setPosition(0);
        m_player->play();
        m_playButton->symbolName = QStringLiteral("pause.fill");
    }
    m_playButton->activeSymbolName.reset();
    m_playButton->applyStyle();
}

void AudioToastController::sliderMoved(int value)
{
    if (!m_player || m_player->duration() <= 0) return;
    m_player->setPosition(qint64(value / 1000.0 * m_player->duration()));
}

void AudioToastController::playerDidFinishPlaying()
{
    m_playButton->symbolName = QStringLiteral("play.fill");
    m_playButton->activeSymbolName.reset();
    m_playButton->applyStyle();
    m_scrubberSlider->setValue(0);
    if (!(m_session && m_session->isGenerating) && m_player && m_player->duration() > 0)
        m_timeLabel->setText(QStringLiteral("00:00 / ") + formatPlaybackTime(m_player->duration() / 1000.0));
}

void AudioToastController::saveMedia()
{
    if (!m_hasAudio) return;
    suppressAutoClose(2.0);
    if (const auto path =
            ResultSavePanel::current()(m_panel, QStringLiteral("generated-audio.mp3"),
                                       {QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("m4a")}))
        writeAudio(*path);
    closeIfNeeded();
}

void AudioToastController::writeAudio(const QString& destinationPath)
{
    if (m_audioData) {
        const auto outcome = MediaFileWriter::writeBytes(*m_audioData, destinationPath);
        showOutcomeMessage(outcome.ok ? QStringLiteral("Audio saved successfully.")
                                      : QStringLiteral("Failed to save file: ") + outcome.error);
        return;
    }
    if (!m_audioURL) return;
    saveFromURL(*m_audioURL, destinationPath,
                {QStringLiteral("Audio saved successfully."), QStringLiteral("Failed to download audio: "),
                 QStringLiteral("Failed to copy file: ")});
}

void AudioToastController::shareMedia()
{
    shareURL(m_audioURL);
}

void AudioToastController::windowWillClose()
{
    if (m_player) m_player->pause();
    SessionMediaResultController::windowWillClose();
}
