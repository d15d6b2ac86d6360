#include "feedback/ImageToastController.h"

#include "access/PasteboardImageWriter.h"
#include "feedback/FeedbackStrings.h"
#include "feedback/FeedbackStyle.h"
#include "feedback/ImageToastControls.h"
#include "feedback/ImageToastPoster.h"
#include "access/ToastPresenter.h"
#include "feedback/ShareServiceRegistry.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "foundation/Scheduler.h"
#include "foundation/UserDefaults.h"
#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "settings/PreferencesManager.h"
#include "ui/AdaptiveGlassEffectView.h"
#include "ui/FloatingGlassPanel.h"
#include "ui/KitWindows.h"
#include "ui/LoadingIndicatorController.h"
#include "ui/LayerWidget.h"
#include "ui/SymbolImages.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QSaveFile>
#include <QUuid>
#include <QVBoxLayout>

#include <cmath>

namespace {

SerialQueue& imageToastIoQueue()
{
    static SerialQueue* queue = new SerialQueue(QStringLiteral("com.quivyx.image-toast-io"));
    return *queue;
}

UserDefaults& imageToastDefaults()
{
    return PreferencesManager::shared().userDefaults;
}

bool storedImageToastPinnedFlag()
{
    UserDefaults& d = imageToastDefaults();
    return d.hasStoredValue(ImageToastController::pinnedDefaultsKey)
               ? d.boolForKey(ImageToastController::pinnedDefaultsKey)
               : true;
}

QRectF imageToastVisibleFrame()
{
    if (WindowServer* server = Platform::current().windowServer) {
        const QList<ScreenInfo> screens = server->screens();
        if (!screens.isEmpty()) return screens.first().visibleFrame;
    }
    return QRectF(0, 0, 1440, 900);
}

AdaptiveGlassConfiguration imageToastGlass(AdaptiveGlassSurfaceKind kind, double radius, QColor tint, double opacity)
{
    AdaptiveGlassConfiguration c;
    c.kind = kind;
    c.cornerRadius = radius;
    c.tintColor = tint;
    c.fallbackTintOpacity = opacity;
    return c;
}

// Names the controller's window watchers (they have no meta-object of their own to be found by).
QString imageToastWatcherName()
{
    return QStringLiteral("imageToastWindowWatcher");
}

// Closes the window's controller's session when the window closes.
class ImageToastCloseWatcher : public QObject {
public:
    ImageToastCloseWatcher(QObject* parent, std::function<void()> onClose)
        : QObject(parent), m_onClose(std::move(onClose))
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && m_onClose) m_onClose();
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() && m_onAppearance &&
            (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate ||
             event->type() == AppearanceManager::appearanceChangeEventType()))
            m_onAppearance();
        if (event->type() == QEvent::WindowDeactivate && m_onDeactivate) m_onDeactivate();
        if (event->type() == QEvent::MouseButtonDblClick && watched->property("imageToastPreview").toBool() &&
            m_onDouble)
            m_onDouble();
        return false;
    }

public:
    std::function<void()> m_onClose;
    std::function<void()> m_onDouble;
    std::function<void()> m_onDeactivate;
    std::function<void()> m_onAppearance;
};

}  // namespace

ResultSavePanel::Run& ResultSavePanel::current()
{
    static Run run = [](QWidget* window, const QString& suggestedName,
                        const QStringList& extensions) -> std::optional<QString> {
        QStringList patterns;
        for (const QString& e : extensions) patterns << QStringLiteral("*.") + e;
        const QString path = QFileDialog::getSaveFileName(window, QString(), QDir::home().filePath(suggestedName),
                                                          patterns.join(QLatin1Char(' ')));
        if (path.isEmpty()) return std::nullopt;
        return path;
    };
    return run;
}

std::optional<QString> ImageToastController::imageTypeOfData(const QByteArray& data)
{
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if (format.isEmpty()) return std::nullopt;
    return QString::fromLatin1(format == "jpg" ? QByteArray("jpeg") : format);
}

ImageToastController::ImageToastController(const QImage& image, const std::optional<QString>& titleText,
                                           const std::optional<QByteArray>& imageData,
                                           const std::optional<ImageToastSession>& session, bool isPending)
    : m_image(image)
{
    installFeedbackStrings();
    m_originalImageData = imageData;
    if (imageData) m_originalImageType = imageTypeOfData(*imageData);
    m_promptFallbackText = ImageToastRecords::normalizedPromptText(titleText);
    m_session = session;
    m_title = localized("ImageToast_Title");
    m_generatedAt = Scheduler::shared().now();
    m_hasRenderedImage = !isPending;
    m_isPinned = storedImageToastPinnedFlag();
    m_autoCloseSuppressedUntil = QDateTime::fromMSecsSinceEpoch(0);

    FloatingGlassPanel::Options options;
    options.contentRect = QRect(0, 0, 380, 560);
    options.level = FloatingGlassPanel::Level::floating;
    options.glassConfiguration = imageToastGlass(AdaptiveGlassSurfaceKind::panel, 12,
                                                 SystemColors::withAlpha(AppearanceManager::accentColor(), 0.08), 0.1);
    m_panel = new FloatingGlassPanel(options);
    m_panel->setObjectName(QStringLiteral("feedback.imageResult"));
    buildWindow();
    applyPinState();
    refreshState();
}

ImageToastController::~ImageToastController()
{
    // The window's last events (deactivation while it goes) must not reach a controller that is
    // itself going: its watchers go first.
    qDeleteAll(findChildren<QObject*>(imageToastWatcherName(), Qt::FindDirectChildrenOnly));
    delete m_panel.data();
}

void ImageToastController::buildWindow()
{
    if (!m_panel) return;
    const Appearance appearance = AppearanceManager::applicationAppearance();
    auto* root = new QWidget;
    auto* rootGrid = new QGridLayout(root);
    rootGrid->setContentsMargins(0, 0, 0, 0);
    m_chromeView = new ImageToastPosterBackgroundView;
    rootGrid->addWidget(m_chromeView, 0, 0);
    auto* content = new QVBoxLayout(m_chromeView);
    content->setContentsMargins(18, 18, 18, 18);
    content->setSpacing(12);

    // Source row and pin.
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_sourceIdentityView = new QWidget;
    auto* identity = new QHBoxLayout(m_sourceIdentityView);
    identity->setContentsMargins(0, 0, 0, 0);
    identity->setSpacing(7);
    m_sourceIconImageView = new QLabel;
    m_sourceIconImageView->setTextFormat(Qt::PlainText);
    m_sourceIconImageView->setFixedSize(22, 22);
    m_sourceIconImageView->setAlignment(Qt::AlignCenter);
    m_sourceTitleLabel = FeedbackStyle::label(FeedbackStyle::font(13, QFont::DemiBold),
                                              SystemColors::color(SystemColors::Name::label, appearance));
    m_sourceTitleLabel->setMaximumWidth(220);
    identity->addWidget(m_sourceIconImageView);
    identity->addWidget(m_sourceTitleLabel);
    top->addWidget(m_sourceIdentityView);
    top->addStretch();
    m_pinButton = new ImageToastIconButton(QStringLiteral("pin"), QStringLiteral("pin.fill"),
                                           localized("ImageToast_PinWindow"), ImageToastIconButton::Style::standard);
    connect(m_pinButton, &QPushButton::clicked, this, &ImageToastController::togglePin);
    top->addWidget(m_pinButton);
    content->addLayout(top);

    // Prompt editor: a box whose height the editor sizes (see layoutPromptEditor), the glass inside
    // it holding the caption, the text and the regenerate button at the trailing edge.
    m_promptSection = new QWidget;
    auto* section = new QVBoxLayout(m_promptSection);
    section->setContentsMargins(0, 0, 0, 0);
    m_promptEditorContainerView = new LayerWidget;
    section->addWidget(m_promptEditorContainerView);
    auto* editorGrid = new QGridLayout(m_promptEditorContainerView);
    editorGrid->setContentsMargins(0, 0, 0, 0);
    m_promptEditorBackgroundView = new AdaptiveGlassEffectView(imageToastGlass(
        AdaptiveGlassSurfaceKind::elevatedCard, 10, ImageToastPalette::promptEditorFill(appearance), 0.1));
    m_promptEditorBackgroundView->setFallbackVisualEffectEnabled(false);
    m_promptEditorBackgroundView->setFallbackHighlightEnabled(false);
    m_promptEditorBackgroundView->setGlassBackgroundHidden(true);
    editorGrid->addWidget(m_promptEditorBackgroundView, 0, 0);
    // 9 above the caption, the caption 14, 5 below it and 11 under the text: 39 points of chrome.
    auto* editor = new QVBoxLayout(m_promptEditorBackgroundView->contentHostView());
    editor->setContentsMargins(0, 9, 0, 11);
    editor->setSpacing(5);
    m_promptTitleLabel = FeedbackStyle::label(FeedbackStyle::font(10, QFont::Bold), AppearanceManager::accentColor());
    m_promptTitleLabel->setText(localized("ImageToast_PromptLabel"));
    m_promptTitleLabel->setFixedHeight(14);
    m_promptTitleLabel->setContentsMargins(12, 0, 0, 0);
    editor->addWidget(m_promptTitleLabel);
    m_promptEditorRow = new QHBoxLayout;
    m_promptEditorRow->setContentsMargins(12, 0, 10, 0);
    m_promptEditorRow->setSpacing(10);
    m_promptTextView = new QTextEdit;
    m_promptTextView->setAcceptRichText(false);
    m_promptTextView->setFont(FeedbackStyle::font(16, QFont::DemiBold));
    m_promptTextView->setFrameShape(QFrame::NoFrame);
    m_promptTextView->document()->setDocumentMargin(0);
    m_promptTextView->setLineWrapMode(QTextEdit::FixedPixelWidth);
    m_promptTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_promptTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_promptTextView->viewport()->setAutoFillBackground(false);
    m_promptTextView->setStyleSheet(QStringLiteral("QTextEdit{background:transparent;}"));
    m_promptTextView->setMinimumHeight(1);
    connect(m_promptTextView, &QTextEdit::textChanged, this, &ImageToastController::promptTextDidChange);
    m_promptEditorRow->addWidget(m_promptTextView, 1);
    m_regenerateButton =
        new ImageToastIconButton(QStringLiteral("sparkles"), std::nullopt, localized("ImageToast_Regenerate"),
                                 ImageToastIconButton::Style::accent);
    connect(m_regenerateButton, &QPushButton::clicked, this, &ImageToastController::regenerateImage);
    auto* regenerateColumn = new QVBoxLayout;
    regenerateColumn->setContentsMargins(0, 0, 0, 3);
    regenerateColumn->addStretch();
    regenerateColumn->addWidget(m_regenerateButton);
    m_promptEditorRow->addLayout(regenerateColumn);
    editor->addLayout(m_promptEditorRow, 1);
    m_promptEditorHeight = minimumPromptEditorHeight();
    m_promptEditorContainerView->setFixedHeight(m_promptEditorHeight);
    content->addWidget(m_promptSection);

    // Preview with its status capsule.
    m_previewContainer = new AdaptiveGlassEffectView(imageToastGlass(
        AdaptiveGlassSurfaceKind::elevatedCard, 12, ImageToastPalette::previewSurfaceTint(appearance), 0.08));
    auto* preview = m_previewContainer;
    preview->setFallbackVisualEffectEnabled(false);
    preview->setFallbackHighlightEnabled(true);
    auto* previewGrid = new QGridLayout(preview->contentHostView());
    previewGrid->setContentsMargins(0, 0, 0, 0);
    m_imageView = new ImageToastPosterImageView;
    m_imageView->setProperty("imageToastPreview", true);
    previewGrid->addWidget(m_imageView, 0, 0);
    // The status capsule: a glass stadium centred over the image, holding the spinner and the
    // status text, at least 24 inside the preview's sides.
    m_previewOverlayView = new QWidget;
    auto* overlay = new QGridLayout(m_previewOverlayView);
    overlay->setContentsMargins(24, 0, 24, 0);
    m_previewOverlayStack = new LayerWidget;
    m_previewOverlayStack->layer().cornerRadius = 16;
    auto* capsule = new QGridLayout(m_previewOverlayStack);
    capsule->setContentsMargins(0, 0, 0, 0);
    m_previewOverlayBackgroundView = new AdaptiveGlassEffectView(
        imageToastGlass(AdaptiveGlassSurfaceKind::hud, 16, ImageToastPalette::overlayTint(appearance), 0.12));
    m_previewOverlayBackgroundView->setFallbackVisualEffectEnabled(true);
    m_previewOverlayBackgroundView->setFallbackHighlightEnabled(false);
    capsule->addWidget(m_previewOverlayBackgroundView, 0, 0);
    auto* members = new QWidget;
    auto* column = new QVBoxLayout(members);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    m_previewSpinner = new LiquidGlassLoadingSpinnerView;
    m_previewSpinner->setFixedSize(32, 32);
    m_previewSpinner->stopSpinning();
    m_previewSpinner->hide();
    column->addWidget(m_previewSpinner, 0, Qt::AlignHCenter);
    m_previewStatusLabel = FeedbackStyle::label(FeedbackStyle::font(12, QFont::DemiBold), Qt::white);
    m_previewStatusLabel->setAlignment(Qt::AlignCenter);
    m_previewStatusLabel->setWordWrap(true);
    m_previewStatusLabel->setMaximumHeight(3 * QFontMetrics(m_previewStatusLabel->font()).lineSpacing());
    column->addWidget(m_previewStatusLabel, 0, Qt::AlignHCenter);
    capsule->addWidget(members, 0, 0);
    overlay->addWidget(m_previewOverlayStack, 0, 0, Qt::AlignCenter);
    previewGrid->addWidget(m_previewOverlayView, 0, 0);
    content->addWidget(m_previewContainer, 0, Qt::AlignHCenter);

    // Metadata chips.
    m_metadataRow = new QWidget;
    auto* chips = new QHBoxLayout(m_metadataRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    for (int i = 0; i < 3; ++i) {
        auto* chip = new ImageToastMetadataChipView;
        m_metadataChipViews << chip;
        chips->addWidget(chip, 1);
    }
    content->addWidget(m_metadataRow);

    // Footer.
    m_dividerView = new LayerWidget;
    m_dividerView->setFixedHeight(1);
    m_dividerView->layer().backgroundColor = ImageToastPalette::dividerColor(appearance);
    content->addWidget(m_dividerView);
    auto* info = new QHBoxLayout;
    auto* generated = new QVBoxLayout;
    generated->setSpacing(0);
    QFont captionFont = FeedbackStyle::font(9, QFont::Bold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    m_generatedCaptionLabel =
        FeedbackStyle::label(captionFont, SystemColors::color(SystemColors::Name::secondaryLabel, appearance));
    m_generatedCaptionLabel->setText(localized("ImageToast_GeneratedAt_Upper"));
    m_generatedValueLabel = FeedbackStyle::label(FeedbackStyle::monospacedDigitFont(13, QFont::Bold),
                                                 SystemColors::color(SystemColors::Name::label, appearance));
    generated->addWidget(m_generatedCaptionLabel);
    generated->addWidget(m_generatedValueLabel);
    info->addLayout(generated);
    info->addStretch();
    auto* brand = new QVBoxLayout;
    brand->setSpacing(0);
    m_brandCaptionLabel = FeedbackStyle::label(FeedbackStyle::font(11, QFont::DemiBold),
                                               SystemColors::color(SystemColors::Name::secondaryLabel, appearance));
    m_brandCaptionLabel->setText(localized("ImageToast_MadeWith"));
    m_brandCaptionLabel->setAlignment(Qt::AlignRight);
    m_brandValueLabel = FeedbackStyle::label(FeedbackStyle::font(15, QFont::Black), AppearanceManager::accentColor());
    m_brandValueLabel->setText(QStringLiteral("Quivyx"));
    m_brandValueLabel->setAlignment(Qt::AlignRight);
    brand->addWidget(m_brandCaptionLabel);
    brand->addWidget(m_brandValueLabel);
    info->addLayout(brand);
    content->addLayout(info);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto pill = [](const QString& title, const char* symbol, const char* tooltip) {
        auto* b = new ImageToastPillButton(title, QString::fromLatin1(symbol), ImageToastPillButton::Style::secondary,
                                           localized(tooltip));
        b->showsBorder = false;
        b->showsShadow = false;
        b->applyStyle();
        return b;
    };
    m_saveImageButton = pill(localized("ImageToast_SaveImage"), "photo", "ImageToast_SaveImage_Tooltip");
    m_shareImageButton = pill(QString(), "square.and.arrow.up", "ImageToast_ShareImage_Tooltip");
    m_shareImageButton->setFixedWidthOrNone(36);
    m_posterButton = pill(localized("ImageToast_SavePoster"), "square.grid.2x2", "ImageToast_ExportPoster_Tooltip");
    m_sharePosterButton = pill(QString(), "square.and.arrow.up", "ImageToast_SharePoster_Tooltip");
    m_sharePosterButton->setFixedWidthOrNone(36);
    connect(m_saveImageButton, &QPushButton::clicked, this, &ImageToastController::saveImage);
    connect(m_posterButton, &QPushButton::clicked, this, &ImageToastController::exportSharePoster);
    connect(m_shareImageButton, &QPushButton::clicked, this, [this] {
        if (!m_hasRenderedImage) return;
        suppressAutoClose(1.0);
        const QString path =
            QDir::temp().filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".") +
                                  m_originalImageType.value_or(QStringLiteral("png")));
        QPointer<ImageToastController> self(this);
        writeImage(path, [self, path](std::optional<QString> error) {
            if (self && !error) ShareServiceRegistry::share({QUrl::fromLocalFile(path)}, self->m_shareImageButton);
        });
    });
    connect(m_sharePosterButton, &QPushButton::clicked, this, [this] {
        if (!m_hasRenderedImage) return;
        const std::optional<QByteArray> poster = renderSharePoster();
        if (!poster) return showFailureToast(localized("ImageToast_Error_GeneratePoster"));
        suppressAutoClose(1.0);
        QSaveFile file(
            QDir::temp().filePath(defaultFileName(QStringLiteral("png"))
                                      .replace(QStringLiteral(".png"), QStringLiteral("-share-poster.png"))));
        if (!file.open(QIODevice::WriteOnly) || file.write(*poster) != poster->size() || !file.commit())
            return showFailureToast(
                localizedFormat("ImageToast_Error_PreparePosterShare", {localized("ImageToast_Error_GeneratePoster")}));
        ShareServiceRegistry::share({QUrl::fromLocalFile(file.fileName())}, m_sharePosterButton);
    });
    // Two equal groups: save and share the image, save and share the poster.
    m_imageButtonPair = new ImageToastButtonPair(m_saveImageButton, m_shareImageButton);
    m_posterButtonPair = new ImageToastButtonPair(m_posterButton, m_sharePosterButton);
    for (ImageToastButtonPair* pair : {m_imageButtonPair, m_posterButtonPair}) {
        pair->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        actions->addWidget(pair, 1);
    }
    content->addLayout(actions);

    m_panel->setHostedContentView(root);
    auto* watcher = new ImageToastCloseWatcher(this, nullptr);
    watcher->setObjectName(imageToastWatcherName());
    QPointer<ImageToastController> self(this);
    watcher->m_onClose = [self] {
        if (!self || self->m_closedNotified) return;
        self->m_closedNotified = true;
        if (self->m_session && self->m_session->onClose) self->m_session->onClose();
    };
    watcher->m_onDouble = [self] {
        if (self) self->openInPreview();
    };
    watcher->m_onDeactivate = [self] {
        if (self) self->closeIfNeeded();
    };
    watcher->m_onAppearance = [self] {
        if (!self) return;
        self->refreshAppearance();
        self->refreshPromptEditorAppearance();
        self->updatePreviewOverlay(self->isGenerating());
    };
    m_panel->installEventFilter(watcher);
    m_imageView->installEventFilter(watcher);
}

QString ImageToastController::promptText() const
{
    if (m_session && m_session->prompt) return m_session->prompt->trimmed();
    return m_promptFallbackText.value_or(QString()).trimmed();
}

QString ImageToastController::statusText() const
{
    if (isGenerating()) return localized("ImageToast_Processing");
    if (m_session && m_session->statusMessage && !m_session->statusMessage->trimmed().isEmpty())
        return m_session->statusMessage->trimmed();
    if (m_hasRenderedImage) return QString();
    return localized("ImageToast_Waiting");
}

QString ImageToastController::posterButtonTitle() const
{
    if (m_session) {
        const QString title = m_session->shareButtonTitle.trimmed();
        if (!title.isEmpty() && title.compare(QLatin1String("Share Poster"), Qt::CaseInsensitive) != 0) return title;
    }
    return localized("ImageToast_SavePoster");
}

void ImageToastController::endDisplacedSession(const ImageToastSession& incoming)
{
    // A session that takes the window over ends the one it displaces.
    if (m_session && m_session->ownerID != incoming.ownerID && m_session->onClose) m_session->onClose();
}

void ImageToastController::setSession(const ImageToastSession& session)
{
    m_session = session;
    refreshState();
}

void ImageToastController::refreshState()
{
    m_imageView->image = m_hasRenderedImage ? m_image
                                            : ImageToastRecords::makeImageToastPlaceholder(
                                                  m_session ? m_session->preferredPreviewSourceSize : std::nullopt);
    m_imageView->update();
    const QString prompt = promptText();
    if (m_promptTextView->toPlainText() != prompt) m_promptTextView->setPlainText(prompt);
    const bool canRegenerate = m_session && m_session->onRegenerate;
    m_promptSection->setVisible(!(prompt.isEmpty() && !canRegenerate));
    refreshMetadataChips();
    m_generatedValueLabel->setText(QLocale(QLocale::C).toString(m_generatedAt, QStringLiteral("yyyy.MM.dd HH:mm")));

    const bool generating = isGenerating();
    m_regenerateButton->setVisible(canRegenerate);
    m_regenerateButton->setEnabled(!generating);
    m_regenerateButton->setToolTip(generating  ? localized("ImageToast_Generating_Short")
                                   : m_session ? m_session->regenerateButtonTitle
                                               : localized("ImageToast_Regenerate"));
    m_regenerateButton->applyStyle();
    const bool exportable = m_hasRenderedImage && !generating;
    for (ImageToastPillButton* b : {m_saveImageButton, m_shareImageButton, m_posterButton, m_sharePosterButton})
        b->setEnabled(exportable);
    const bool canShare = ShareServiceRegistry::isAvailable();
    m_imageButtonPair->setSecondVisible(canShare);
    m_posterButtonPair->setSecondVisible(canShare);
    m_posterButton->setTitle(posterButtonTitle());
    m_promptTextView->setReadOnly(!(canRegenerate && !generating));
    m_previewStatusLabel->setText(statusText());
    refreshAppearance();
    refreshSourceIdentity();
    updatePreviewOverlay(generating);
    refreshPromptEditorAppearance();
    applyPinState();
    updatePreviewSize(true);
}

void ImageToastController::refreshSourceIdentity()
{
    // Plug-in names and icons come with the plug-in manager; until then the window's own title.
    m_sourceTitleLabel->setText(m_title);
    m_sourceIdentityView->setVisible(!m_title.isEmpty());
    QPixmap icon =
        QPixmap::fromImage(SymbolImages::image(QStringLiteral("photo.on.rectangle.angled"), 12,
                                               AppearanceManager::accentColor(), 2.0, SymbolImages::Weight::semibold));
    icon.setDevicePixelRatio(2.0);
    m_sourceIconImageView->setPixmap(icon);
    styleSourceIcon();
}

void ImageToastController::styleSourceIcon()
{
    if (!m_sourceIconImageView || !m_sourceTitleLabel) return;
    const Appearance a = AppearanceManager::effectiveAppearance(m_panel);
    const QColor tile = SystemColors::withAlpha(AppearanceManager::accentColor(), isDarkAppearance(a) ? 0.13 : 0.08);
    m_sourceIconImageView->setStyleSheet(
        QStringLiteral("QLabel{background:%1;border-radius:6px;}").arg(tile.name(QColor::HexArgb)));
    FeedbackStyle::setLabelColor(m_sourceTitleLabel, SystemColors::color(SystemColors::Name::label, a));
}

// Restyles every surface for the window's appearance (light, dark, Reduce Transparency); the
// build-time colours are only a first guess.
void ImageToastController::refreshAppearance()
{
    if (!m_panel) return;
    const Appearance a = AppearanceManager::effectiveAppearance(m_panel);
    const bool reduced = AppearanceManager::reduceTransparency();
    const QColor accent = AppearanceManager::accentColor();
    m_panel->update();
    if (m_chromeView) m_chromeView->update();
    styleSourceIcon();
    if (m_promptEditorBackgroundView) {
        m_promptEditorBackgroundView->setConfiguration(imageToastGlass(
            AdaptiveGlassSurfaceKind::elevatedCard, 10, ImageToastPalette::promptEditorFill(a), reduced ? 1.0 : 0.1));
        stylePromptEditorBackground();
    }
    if (m_promptTitleLabel) {
        QFont font = FeedbackStyle::font(10, QFont::Bold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        m_promptTitleLabel->setFont(font);
        FeedbackStyle::setLabelColor(m_promptTitleLabel, accent);
    }
    if (m_previewContainer) {
        AdaptiveGlassConfiguration preview = imageToastGlass(
            AdaptiveGlassSurfaceKind::elevatedCard, 12, ImageToastPalette::previewSurfaceTint(a), reduced ? 1.0 : 0.08);
        m_previewContainer->setConfiguration(preview);
        m_previewContainer->layer().clearShadow();
        m_previewContainer->layerDidChange();
    }
    if (m_dividerView) {
        m_dividerView->layer().backgroundColor = ImageToastPalette::dividerColor(a);
        m_dividerView->layerDidChange();
    }
    FeedbackStyle::setLabelColor(m_generatedCaptionLabel, SystemColors::color(SystemColors::Name::secondaryLabel, a));
    FeedbackStyle::setLabelColor(m_generatedValueLabel, SystemColors::color(SystemColors::Name::label, a));
    FeedbackStyle::setLabelColor(m_brandCaptionLabel, SystemColors::color(SystemColors::Name::secondaryLabel, a));
    FeedbackStyle::setLabelColor(m_brandValueLabel, accent);
    // The button groups: a faint accent rim, lifted by an accent shadow in light appearance only.
    const bool dark = isDarkAppearance(a);
    for (ImageToastButtonPair* pair : {m_imageButtonPair, m_posterButtonPair}) {
        if (!pair) continue;
        LayerStyle& group = pair->layer();
        group.backgroundColor = Qt::transparent;
        group.borderColor = ImageToastPalette::accentStroke(a);
        group.shadowColor = SystemColors::withAlpha(accent, dark ? 0 : 0.1);
        group.shadowOpacity = dark ? 0 : 1;
        group.shadowRadius = 5;
        group.shadowOffset = QPointF(0, -1);
        pair->layerDidChange();
        pair->separator()->layer().backgroundColor = ImageToastPalette::accentStroke(a);
        pair->separator()->layerDidChange();
    }
}

void ImageToastController::stylePromptEditorBackground()
{
    if (!m_promptEditorBackgroundView || !m_promptEditorContainerView) return;
    const Appearance a = AppearanceManager::effectiveAppearance(m_panel);
    m_promptEditorBackgroundView->setGlassBackgroundHidden(true);
    m_promptEditorBackgroundView->applyConfiguration();
    // The fill lies on the box around the glass: the glass resets its own layer whenever it
    // re-applies its configuration.
    LayerStyle& box = m_promptEditorContainerView->layer();
    box.cornerRadius = 10;
    box.backgroundColor = ImageToastPalette::promptEditorFill(a);
    box.borderWidth = 0.5;
    box.borderColor = ImageToastPalette::promptEditorBorder(a);
    box.clearShadow();
    m_promptEditorContainerView->layerDidChange();
}

void ImageToastController::refreshPromptEditorAppearance()
{
    if (!m_promptTextView) return;
    stylePromptEditorBackground();
    const Appearance a = AppearanceManager::effectiveAppearance(m_panel);
    QPalette palette = m_promptTextView->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, SystemColors::color(SystemColors::Name::label, a));
    palette.setColor(QPalette::Highlight, SystemColors::withAlpha(AppearanceManager::accentColor(), 0.3));
    m_promptTextView->setPalette(palette);
    applyPromptTextAttributes();
    m_promptTextView->viewport()->update();
}

// Font, colour and a line spacing of 4 over the whole prompt, keeping the caret and selection.
void ImageToastController::applyPromptTextAttributes()
{
    if (!m_promptTextView || m_applyingPromptAttributes) return;
    m_applyingPromptAttributes = true;
    const Appearance a = AppearanceManager::effectiveAppearance(m_panel);
    QTextCharFormat character;
    character.setFont(FeedbackStyle::font(16, QFont::DemiBold));
    character.setForeground(SystemColors::color(SystemColors::Name::label, a));
    QTextBlockFormat block;
    block.setLineHeight(4, QTextBlockFormat::LineDistanceHeight);
    m_promptTextView->setCurrentCharFormat(character);
    if (!m_promptTextView->document()->isEmpty()) {
        const bool modified = m_promptTextView->document()->isModified();
        QTextCursor all(m_promptTextView->document());
        all.beginEditBlock();
        all.select(QTextCursor::Document);
        all.mergeCharFormat(character);
        all.mergeBlockFormat(block);
        all.endEditBlock();
        m_promptTextView->document()->setModified(modified);
    } else {
        QTextCursor first(m_promptTextView->document());
        first.mergeBlockFormat(block);
    }
    m_applyingPromptAttributes = false;
}

void ImageToastController::promptTextDidChange()
{
    if (m_applyingPromptAttributes) return;
    applyPromptTextAttributes();
    refreshPromptEditorAppearance();
    layoutPromptEditor();
    updatePreviewSize(false);
}

void ImageToastController::refreshMetadataChips()
{
    const QList<ImageToastMetadataChip> chips =
        ImageToastRecords::metadataChips(m_session ? m_session->posterFooterText : std::nullopt);
    m_metadataRow->setVisible(!chips.isEmpty());
    for (int i = 0; i < m_metadataChipViews.size(); ++i) {
        ImageToastMetadataChipView* view = m_metadataChipViews[i];
        if (i < chips.size()) {
            view->currentTitle = chips[i].title;
            view->currentValue = chips[i].value;
            view->refresh();
            view->show();
        } else {
            view->hide();
        }
    }
}

void ImageToastController::updatePreviewOverlay(bool generating)
{
    if (!m_previewOverlayView || !m_previewOverlayBackgroundView || !m_previewSpinner) return;
    const bool empty = m_previewStatusLabel->text().trimmed().isEmpty();
    if (!generating && empty) {
        m_previewOverlayView->hide();
        m_previewOverlayBackgroundView->setGlassBackgroundHidden(true);
        m_previewSpinner->hide();
        m_previewSpinner->stopSpinning();
        return;
    }
    m_previewOverlayView->show();
    m_previewSpinner->setVisible(generating);
    if (generating)
        m_previewSpinner->startSpinning();
    else
        m_previewSpinner->stopSpinning();
    const Appearance a = AppearanceManager::effectiveAppearance(m_panel);
    const bool reduced = AppearanceManager::reduceTransparency();
    m_previewOverlayBackgroundView->setConfiguration(
        imageToastGlass(AdaptiveGlassSurfaceKind::hud, 16, ImageToastPalette::overlayTint(a), reduced ? 1.0 : 0.12));
    m_previewOverlayBackgroundView->setGlassBackgroundHidden(false);
    // The text takes the label colour of the surface under it: the window's appearance on the
    // opaque surface of Reduce Transparency, else the appearance the HUD material reads as (the
    // kit's HUD material is dark in both appearances).
    const Appearance surface =
        reduced ? a
        : AdaptiveGlassKindStyle::materialColor(AdaptiveGlassSurfaceKind::hud, a).lightnessF() < 0.5
            ? Appearance::darkAqua()
            : Appearance::aqua();
    FeedbackStyle::setLabelColor(m_previewStatusLabel, SystemColors::color(SystemColors::Name::label, surface));
}

void ImageToastController::applyPinState()
{
    m_pinButton->showsAccentState = m_isPinned;
    m_pinButton->applyStyle();
    m_pinButton->setToolTip(localized(m_isPinned ? "ImageToast_UnpinWindow" : "ImageToast_PinWindow"));
}

int ImageToastController::minimumPromptEditorHeight() const
{
    const QFontMetricsF m(m_promptTextView ? m_promptTextView->font() : FeedbackStyle::font(16, QFont::DemiBold));
    return int(std::ceil(std::max(76.0, m.ascent() + m.descent() + m.leading() + 39)));
}

// The prompt's laid-out height at a text width, one point of slack above and below.
int ImageToastController::measurePromptTextHeight(int width)
{
    if (!m_promptTextView) return minimumPromptEditorHeight();
    const int w = std::max(1, width);
    m_promptTextView->setLineWrapColumnOrWidth(w);
    QTextDocument* document = m_promptTextView->document();
    document->setTextWidth(w);
    return int(std::ceil(document->size().height() + 2));
}

int ImageToastController::chromeFittingHeight() const
{
    if (!m_chromeView || !m_chromeView->layout()) return 0;
    m_chromeView->layout()->invalidate();
    m_chromeView->layout()->activate();
    return m_chromeView->layout()->sizeHint().height();
}

// As tall as the screen allows with the rest of the window on it.
int ImageToastController::maximumPromptEditorHeight() const
{
    const int minimum = minimumPromptEditorHeight();
    const double visible = imageToastVisibleFrame().height();
    if (m_panel && m_panel->hostedContentView()) {
        const int rest = std::max(0, chromeFittingHeight() - m_promptEditorHeight);
        return std::max(minimum, int(visible - 24 - rest));
    }
    return std::max(minimum, std::min(240, int(std::floor(visible * 0.28))));
}

void ImageToastController::layoutPromptEditor()
{
    if (!m_promptTextView || !m_promptEditorContainerView) return;
    // The box spans the content less its two 18-point insets; its own width lags until Qt lays
    // the window out, so it is taken from the window.
    const int boxWidth = m_panel ? m_panel->width() - 36 : m_promptEditorContainerView->width();
    const int available = boxWidth > 0 ? std::max(160, boxWidth) - 12 : 332;
    // The regenerate button sits inside the editor at its trailing edge.
    const bool buttonHidden = m_regenerateButton && m_regenerateButton->isHidden();
    m_promptEditorRow->setContentsMargins(12, 0, buttonHidden ? 12 : 10, 0);
    const int textWidth = std::max(160, available - (buttonHidden ? 12 : 48));
    const int textHeight = measurePromptTextHeight(textWidth);
    const int contentHeight = textHeight + 39;
    const int maximum = maximumPromptEditorHeight();
    const double editorHeight = std::min(std::max(minimumPromptEditorHeight(), contentHeight), maximum);
    m_promptEditorHeight = int(std::ceil(editorHeight));
    m_promptEditorContainerView->setFixedHeight(m_promptEditorHeight);
    // The section's layout does not tell the window's layout of its new height by itself.
    m_promptSection->updateGeometry();
    m_promptTextView->setVerticalScrollBarPolicy(contentHeight > maximum + 0.5 ? Qt::ScrollBarAlwaysOn
                                                                               : Qt::ScrollBarAlwaysOff);
}

ImageToastController::PreviewGeometry ImageToastController::previewGeometry(QSizeF s, QSizeF visible)
{
    if (s.width() <= 1 || s.height() <= 1) {
        s = QSizeF(190, 190);
    } else if (std::max(s.width(), s.height()) < 190) {
        const double k = 190 / std::max(s.width(), s.height());
        s = QSizeF(std::max(1.0, s.width() * k), std::max(1.0, s.height() * k));
    }
    const double maxWidth = std::min(visible.width() - 36 - 24, 524.0);
    const double maxHeight = std::min(visible.height() * 0.48, 420.0);
    const QSizeF f = ImageToastRecords::fitSize(s, maxWidth, maxHeight);
    PreviewGeometry g;
    g.previewWidth = int(std::round(std::max(f.width(), 344.0)));
    double h = (s.width() > 0 && s.height() > 0 && f.width() < g.previewWidth)
                   ? std::round(g.previewWidth * s.height() / s.width())
                   : std::round(f.height());
    g.previewHeight = int(std::round(std::min(std::max(h, 170.0), maxHeight)));
    const double cw = g.previewWidth + 36;
    g.contentWidth = cw < 320 ? 320 : int(std::round(std::min(cw, 560.0)));
    return g;
}

QSize ImageToastController::previewSize() const
{
    return m_previewSize;
}

void ImageToastController::updatePreviewSize(bool animated)
{
    if (!m_panel) return;
    layoutPromptEditor();
    const QRectF visible = imageToastVisibleFrame();
    QSizeF source;
    if (m_hasRenderedImage && m_image.width() > 1 && m_image.height() > 1)
        source = m_image.size();
    else if (m_session && m_session->preferredPreviewSourceSize)
        source = *m_session->preferredPreviewSourceSize;
    const PreviewGeometry g = previewGeometry(source, visible.size());
    m_previewSize = QSize(g.previewWidth, g.previewHeight);
    m_previewContainer->setFixedSize(m_previewSize);
    const int statusWidth = std::max(1, g.previewWidth - 72);
    m_previewStatusLabel->setMaximumWidth(statusWidth);
    m_previewStatusLabel->setMinimumWidth(std::min(220, statusWidth));
    // First the width, so that the prompt wraps at its final width; then the height it needs.
    resizeWindow(QSize(g.contentWidth, std::max(1, m_panel->height())), false);
    layoutPromptEditor();
    resizeWindow(QSize(g.contentWidth, int(std::round(std::min<double>(chromeFittingHeight(), visible.height() - 24)))),
                 animated && m_hasPresentedWindow);
    layoutPromptEditor();
}

// The user cannot resize the window; a presented window keeps its top edge. A visible window
// glides to a new size; a newer resize takes over from wherever the glide is.
void ImageToastController::resizeWindow(QSize size, bool animated)
{
    if (!m_panel) return;
    delete m_resizeAnimationContext.data();
    const QRectF before = KitWindows::frameInCocoa(m_panel);
    const QSize start = m_panel->size();
    const QSize target(std::max(1, size.width()), std::max(1, size.height()));
    QPointer<FloatingGlassPanel> panel = m_panel;
    QPointer<QWidget> chrome = m_chromeView;
    const bool keepTop = m_hasPresentedWindow;
    auto step = [panel, chrome, before, start, target, keepTop](double t) {
        if (!panel) return;
        const QSize s(int(std::lround(start.width() + (target.width() - start.width()) * t)),
                      int(std::lround(start.height() + (target.height() - start.height()) * t)));
        panel->setFixedSize(s);
        if (keepTop) KitWindows::setFrameOriginFromCocoa(panel, before.x(), before.bottom() - s.height());
        if (QWidget* root = panel->hostedContentView(); root && root->layout()) root->layout()->activate();
        if (chrome && chrome->layout()) chrome->layout()->activate();
    };
    const int change = std::abs(target.width() - start.width()) + std::abs(target.height() - start.height());
    if (!animated || !m_panel->isVisible() || change <= 1) return step(1.0);
    m_resizeAnimationContext = new QObject(this);
    UiAnimations::run(m_resizeAnimationContext, 0.18, step);
}

void ImageToastController::showPendingState(const std::optional<QString>& prompt,
                                            const std::optional<ImageToastSession>& session, bool resetImage)
{
    if (prompt) m_promptFallbackText = ImageToastRecords::normalizedPromptText(prompt);
    if (session) {
        endDisplacedSession(*session);
        m_session = session;
    }
    if (resetImage) {
        m_hasRenderedImage = false;
        m_originalImageData.reset();
        m_originalImageType.reset();
        m_generatedAt = Scheduler::shared().now();
    }
    refreshState();
}

void ImageToastController::apply(const ImageToastUpdate& update, const std::optional<ImageToastSession>& session,
                                 bool isPending)
{
    const bool wasRendered = m_hasRenderedImage;
    m_image = update.image;
    m_originalImageData = update.imageData;
    std::optional<QString> type = update.imageData ? imageTypeOfData(*update.imageData) : std::nullopt;
    m_originalImageType = type ? type : m_originalImageType ? m_originalImageType : QStringLiteral("png");
    m_title = localized("ImageToast_Title");
    if (update.titlePrefix) m_promptFallbackText = ImageToastRecords::normalizedPromptText(update.titlePrefix);
    m_hasRenderedImage = !isPending;
    m_generatedAt = Scheduler::shared().now();
    if (session) endDisplacedSession(*session);
    std::optional<ImageToastSession> working = session ? session : m_session;
    if (working) {
        if (update.prompt) working->prompt = update.prompt;
        working->posterFooterText = update.posterFooterText;
        working->statusMessage.reset();
        working->isGenerating = working->isGenerating && isPending;
        m_session = working;
    }
    refreshState();
    if (isPending || wasRendered) return;
    // The first real image fades in over the placeholder.
    m_imageView->setAlphaValue(0);
    updatePreviewSize(true);
    QPointer<ImageToastPosterImageView> view = m_imageView;
    UiAnimations::run(m_imageView, 0.28, [view](double t) {
        if (view) view->setAlphaValue(t);
    });
}

void ImageToastController::togglePin()
{
    m_isPinned = !m_isPinned;
    imageToastDefaults().set(pinnedDefaultsKey, m_isPinned);
    applyPinState();
}

void ImageToastController::suppressAutoClose(double seconds)
{
    const QDateTime limit = Scheduler::shared().now().addMSecs(qint64(seconds * 1000));
    if (limit > m_autoCloseSuppressedUntil) m_autoCloseSuppressedUntil = limit;
}

void ImageToastController::showFailureToast(const QString& message)
{
    // Through the installed presenter: an informational toast without a title, 2 s, top right.
    ToastPresenter::shared().showToast(ToastKind::info, std::nullopt, message, 2.0, NotificationPosition::topRight);
}

QString ImageToastController::defaultFileName(const QString& extension) const
{
    return QStringLiteral("quivyx-image-") + Scheduler::shared().now().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QLatin1Char('.') + extension;
}

QImage ImageToastController::exportImage() const
{
    if (m_originalImageData) {
        QImage decoded = QImage::fromData(*m_originalImageData);
        if (!decoded.isNull()) return decoded;
    }
    return m_image;
}

void ImageToastController::writeImage(const QString& path, std::function<void(std::optional<QString>)> completion)
{
    if (!m_hasRenderedImage) return completion(localized("ImageToast_Error_NoGeneratedImage"));
    const std::optional<QByteArray> data = m_originalImageData;
    const QImage image = m_image;
    imageToastIoQueue().async([path, data, image, completion] {
        std::optional<QString> error;
        QByteArray bytes;
        if (data) {
            bytes = *data;
        } else {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!image.save(&buffer, "PNG")) error = localized("ImageToast_Error_EncodePNG");
        }
        if (!error) {
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                error = file.errorString();
        }
        MainQueue::async([completion, error] { completion(error); });
    });
}

void ImageToastController::saveImage()
{
    if (!m_panel || !m_hasRenderedImage) return;
    suppressAutoClose(0.75);
    const QString extension = m_originalImageType.value_or(QStringLiteral("png"));
    const std::optional<QString> path = ResultSavePanel::current()(m_panel, defaultFileName(extension), {extension});
    if (path) {
        QPointer<ImageToastController> self(this);
        writeImage(*path, [self](std::optional<QString> error) {
            if (self && error) self->showFailureToast(QStringLiteral("Failed to save image: ") + *error);
        });
    }
    closeIfNeeded();
}

void ImageToastController::copyImage()
{
    if (!m_hasRenderedImage) return;
    QByteArray bytes;
    QString type = QStringLiteral("png");
    if (m_originalImageData) {
        bytes = *m_originalImageData;
        type = m_originalImageType.value_or(type);
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!m_image.save(&buffer, "PNG")) return;
    }
    PasteboardImageWriter::writeImageFileToPasteboard(bytes, QStringLiteral("image/") + type, defaultFileName(type));
}

void ImageToastController::openInPreview()
{
    if (!m_hasRenderedImage) return;
    const QString path = QDir::temp().filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') +
                                               m_originalImageType.value_or(QStringLiteral("png")));
    QPointer<ImageToastController> self(this);
    writeImage(path, [self, path](std::optional<QString> error) {
        if (error) {
            ToastPresenter::shared().showToast(ToastKind::info, std::nullopt,
                                               localizedFormat("ImageToast_Error_PreparePreview", {*error}), 2.0,
                                               NotificationPosition::topRight);
            return;
        }
        if (Workspace* workspace = Platform::current().workspace) workspace->openURL(QUrl::fromLocalFile(path));
        if (self && self->m_panel) self->m_panel->close();
    });
}

std::optional<QByteArray> ImageToastController::renderSharePoster() const
{
    if (!m_hasRenderedImage) return std::nullopt;
    ImageToastPoster::Inputs inputs;
    QString headline = m_promptTextView ? m_promptTextView->toPlainText().trimmed() : QString();
    if (headline.isEmpty()) headline = promptText();
    inputs.headline = headline;
    inputs.image = m_image;
    inputs.chips = ImageToastRecords::metadataChips(m_session ? m_session->posterFooterText : std::nullopt);
    inputs.generatedAt = QLocale(QLocale::C).toString(m_generatedAt, QStringLiteral("yyyy.MM.dd HH:mm"));
    return ImageToastPoster::render(inputs);
}

void ImageToastController::exportSharePoster()
{
    if (!m_panel || !m_hasRenderedImage) return;
    const std::optional<QByteArray> poster = renderSharePoster();
    if (!poster) return showFailureToast(localized("ImageToast_Error_GeneratePoster"));
    suppressAutoClose(0.75);
    const QString name = QStringLiteral("quivyx-image-") +
                         Scheduler::shared().now().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                         QStringLiteral("-share-poster.png");
    if (const std::optional<QString> path = ResultSavePanel::current()(m_panel, name, {QStringLiteral("png")})) {
        QSaveFile file(*path);
        if (!file.open(QIODevice::WriteOnly) || file.write(*poster) != poster->size() || !file.commit())
            showFailureToast(localizedFormat("ImageToast_Error_SavePosterFailed", {file.errorString()}));
    }
    closeIfNeeded();
}

void ImageToastController::regenerateImage()
{
    if (!m_session || !m_session->onRegenerate) return;
    const QString prompt = m_promptTextView ? m_promptTextView->toPlainText().trimmed() : promptText();
    if (prompt.isEmpty()) return showFailureToast(localized("ImageToast_Error_EnterPrompt"));
    ImageToastSession working = *m_session;
    working.prompt = prompt;
    working.isGenerating = true;
    working.statusMessage = localized("ImageToast_Generating_Short");
    m_session = working;
    showPendingState(prompt, working, true);
    QPointer<ImageToastController> self(this);
    const auto handler = working.onRegenerate;
    handler(prompt, [self, working, prompt](std::variant<ImageToastUpdate, std::exception_ptr> result) mutable {
        MainQueue::async([self, working, prompt, result]() mutable {
            if (!self) return;
            if (auto* error = std::get_if<std::exception_ptr>(&result)) {
                QString description;
                try {
                    if (*error) std::rethrow_exception(*error);
                } catch (const std::exception& e) {
                    description = QString::fromUtf8(e.what());
                } catch (...) {}
                working.statusMessage = QStringLiteral("Failed to regenerate image: ") + description;
                working.isGenerating = false;
                self->m_session = working;
                self->refreshState();
                return;
            }
            const ImageToastUpdate& update = std::get<ImageToastUpdate>(result);
            working.prompt = update.prompt ? update.prompt : std::optional<QString>(prompt);
            working.posterFooterText = update.posterFooterText;
            working.statusMessage.reset();
            working.isGenerating = false;
            self->m_session = working;
            self->apply(update, working, false);
        });
    });
}
