#include "feedback/MediaResultController.h"

#include "access/ToastPresenter.h"
#include "feedback/FeedbackStyle.h"
#include "feedback/ImageToastControls.h"
#include "feedback/MediaFileWriter.h"
#include "feedback/ShareServiceRegistry.h"
#include "foundation/Queues.h"
#include "foundation/Scheduler.h"
#include "foundation/UserDefaults.h"
#include "settings/PreferencesManager.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/FloatingGlassPanel.h"
#include "ui/SymbolImages.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// Runs the controller's close step when its window closes.
class MediaResultCloseWatcher : public QObject {
public:
    MediaResultCloseWatcher(QObject* parent, std::function<void()> onClose)
        : QObject(parent), m_onClose(std::move(onClose))
    {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close && m_onClose) m_onClose();
        if (event->type() == QEvent::WindowDeactivate && m_onDeactivate) m_onDeactivate();
        return false;
    }

public:
    std::function<void()> m_onClose;
    std::function<void()> m_onDeactivate;
};
}  // namespace

MediaResultController::MediaResultController(QString pinnedKey, bool pinnedWhenUnset, const QString& promptCaption,
                                             const QString& saveTitle, const QString& saveSymbol,
                                             const QString& saveTooltip, const QString& shareTooltip)
    : m_pinnedKey(std::move(pinnedKey))
{
    UserDefaults& defaults = PreferencesManager::shared().userDefaults;
    m_isPinned = defaults.hasStoredValue(m_pinnedKey) ? defaults.boolForKey(m_pinnedKey) : pinnedWhenUnset;
    m_autoCloseSuppressedUntil = Scheduler::shared().now();

    FloatingGlassPanel::Options options;
    options.contentRect = QRect(0, 0, 380, 346);
    AdaptiveGlassConfiguration glass;
    glass.kind = AdaptiveGlassSurfaceKind::panel;
    glass.cornerRadius = 12;
    glass.tintColor = SystemColors::withAlpha(AppearanceManager::accentColor(), 0.08);
    glass.fallbackTintOpacity = 0.1;
    options.glassConfiguration = glass;
    m_panel = new FloatingGlassPanel(options);

    const Appearance appearance = AppearanceManager::applicationAppearance();
    auto* root = new QWidget;
    auto* content = new QVBoxLayout(root);
    content->setContentsMargins(18, 18, 18, 18);
    content->setSpacing(12);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_sourceIconImageView = new QLabel;
    m_sourceIconImageView->setTextFormat(Qt::PlainText);
    m_sourceIconImageView->setFixedSize(22, 22);
    m_sourceIconImageView->setAlignment(Qt::AlignCenter);
    m_sourceIconImageView->setStyleSheet(QStringLiteral("QLabel{border-radius:6px;background:rgba(%1,%2,%3,0.12);}")
                                             .arg(AppearanceManager::accentColor().red())
                                             .arg(AppearanceManager::accentColor().green())
                                             .arg(AppearanceManager::accentColor().blue()));
    m_sourceTitleLabel = FeedbackStyle::label(FeedbackStyle::font(12, QFont::Bold),
                                              SystemColors::color(SystemColors::Name::label, appearance));
    top->addWidget(m_sourceIconImageView);
    top->addWidget(m_sourceTitleLabel);
    top->addStretch();
    m_pinButton = new ImageToastIconButton(QStringLiteral("pin"), QStringLiteral("pin.fill"),
                                           QStringLiteral("Pin Window"), ImageToastIconButton::Style::standard);
    connect(m_pinButton, &QPushButton::clicked, this, &MediaResultController::togglePin);
    top->addWidget(m_pinButton);
    content->addLayout(top);

    m_promptSection = new QWidget;
    m_promptSection->setFixedHeight(76);
    auto* editorGrid = new QGridLayout(m_promptSection);
    editorGrid->setContentsMargins(0, 0, 0, 0);
    AdaptiveGlassConfiguration editorGlass;
    editorGlass.kind = AdaptiveGlassSurfaceKind::elevatedCard;
    editorGlass.cornerRadius = 10;
    editorGlass.tintColor = SystemColors::withAlpha(AppearanceManager::accentColor(), 0.07);
    editorGlass.fallbackTintOpacity = 0.1;
    auto* editorView = new AdaptiveGlassEffectView(editorGlass);
    editorView->setGlassBackgroundHidden(true);
    editorGrid->addWidget(editorView, 0, 0);
    auto* editor = new QVBoxLayout(editorView->contentHostView());
    editor->setContentsMargins(12, 9, 10, 11);
    editor->setSpacing(5);
    auto* caption = FeedbackStyle::label(FeedbackStyle::font(9, QFont::Bold),
                                         SystemColors::color(SystemColors::Name::secondaryLabel, appearance));
    caption->setText(promptCaption);
    editor->addWidget(caption);
    auto* editorRow = new QHBoxLayout;
    m_promptTextView = new QPlainTextEdit;
    m_promptTextView->setFont(FeedbackStyle::font(14));
    m_promptTextView->setFrameShape(QFrame::NoFrame);
    m_promptTextView->setStyleSheet(QStringLiteral("QPlainTextEdit{background:transparent;}"));
    m_promptTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editorRow->addWidget(m_promptTextView, 1);
    m_regenerateButton = new ImageToastIconButton(QStringLiteral("sparkles"), std::nullopt,
                                                  QStringLiteral("Regenerate"), ImageToastIconButton::Style::accent);
    connect(m_regenerateButton, &QPushButton::clicked, this, [this] { regenerate(); });
    editorRow->addWidget(m_regenerateButton, 0, Qt::AlignVCenter);
    editor->addLayout(editorRow);
    content->addWidget(m_promptSection);

    m_mediaLayout = new QVBoxLayout;
    m_mediaLayout->setContentsMargins(0, 0, 0, 0);
    content->addLayout(m_mediaLayout, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(0);
    m_saveButton = new ImageToastPillButton(saveTitle, saveSymbol, ImageToastPillButton::Style::primary, saveTooltip);
    m_shareButton = new ImageToastPillButton(QString(), QStringLiteral("square.and.arrow.up"),
                                             ImageToastPillButton::Style::secondary, shareTooltip);
    m_shareButton->setFixedWidthOrNone(36);
    for (ImageToastPillButton* b : {m_saveButton, m_shareButton}) {
        b->showsBorder = false;
        b->showsShadow = false;
        b->applyStyle();
    }
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveMedia(); });
    connect(m_shareButton, &QPushButton::clicked, this, [this] { shareMedia(); });
    actions->addWidget(m_saveButton, 1);
    actions->addWidget(m_shareButton);
    content->addLayout(actions);

    m_panel->setHostedContentView(root);
    QPointer<MediaResultController> self(this);
    auto* watcher = new MediaResultCloseWatcher(this, [self] {
        if (self) self->windowWillClose();
    });
    watcher->m_onDeactivate = [self] {
        if (self) self->closeIfNeeded();
    };
    m_panel->installEventFilter(watcher);
}

MediaResultController::~MediaResultController()
{
    delete m_panel.data();
}

void MediaResultController::finishBuilding()
{
    m_shareButton->setVisible(ShareServiceRegistry::isAvailable());
    applyPinState();
}

void MediaResultController::setSourceIdentity(const QString& title, const QString& symbol)
{
    m_sourceTitleLabel->setText(title);
    QPixmap pixmap = QPixmap::fromImage(
        SymbolImages::image(symbol, 12, AppearanceManager::accentColor(), 2.0, SymbolImages::Weight::semibold));
    pixmap.setDevicePixelRatio(2.0);
    m_sourceIconImageView->setPixmap(pixmap);
}

void MediaResultController::setPromptText(const QString& text)
{
    if (m_promptTextView->toPlainText() != text) m_promptTextView->setPlainText(text);
}

void MediaResultController::setRegenerateAvailable(bool available, bool enabled)
{
    m_regenerateButton->setVisible(available);
    m_regenerateButton->setEnabled(enabled);
    m_regenerateButton->applyStyle();
}

void MediaResultController::applyPinState()
{
    if (!m_panel) return;
    m_pinButton->showsAccentState = m_isPinned;
    m_pinButton->applyStyle();
}

void MediaResultController::togglePin()
{
    m_isPinned = !m_isPinned;
    PreferencesManager::shared().userDefaults.set(m_pinnedKey, m_isPinned);
    applyPinState();
}

void MediaResultController::suppressAutoClose(double seconds)
{
    m_autoCloseSuppressedUntil = Scheduler::shared().now().addMSecs(qint64(seconds * 1000));
}

void MediaResultController::showOutcomeMessage(const QString& message)
{
    MainQueue::async([message] {
        ToastPresenter::shared().showToast(ToastKind::info, std::nullopt, message, 2.0, NotificationPosition::topRight);
    });
}

QString MediaResultController::editedPrompt() const
{
    return m_promptTextView->toPlainText();
}

void MediaResultController::saveFromURL(const QUrl& source, const QString& destinationPath,
                                        const SaveMessages& messages)
{
    if (source.isLocalFile()) {
        const MediaFileWriter::Outcome outcome = MediaFileWriter::copyFile(source.toLocalFile(), destinationPath);
        showOutcomeMessage(outcome.ok ? messages.saved : QStringLiteral("Failed to save file: ") + outcome.error);
        return;
    }
    QPointer<MediaResultController> self(this);
    auto task = [](QPointer<MediaResultController> self, QUrl url, QString path,
                   SaveMessages messages) -> QCoro::Task<void> {
        // Awaited from a named task: GCC 12 may destroy temporaries of a co_await expression twice.
        QCoro::Task<MediaFileWriter::Outcome> downloading = MediaFileWriter::download(url, path);
        const MediaFileWriter::Outcome outcome = co_await std::move(downloading);
        QString message = messages.saved;
        if (!outcome.ok)
            message = (outcome.stage == MediaFileWriter::Outcome::Stage::download ? messages.downloadFailed
                                                                                  : messages.copyFailed) +
                      outcome.error;
        if (self) self->showOutcomeMessage(message);
    };
    task(self, source, destinationPath, messages);
}

void MediaResultController::shareURL(const std::optional<QUrl>& url)
{
    if (!url) return;
    suppressAutoClose(1.0);
    ShareServiceRegistry::share({*url}, m_shareButton);
}
