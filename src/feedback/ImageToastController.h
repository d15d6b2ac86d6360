#pragma once

#include "feedback/ImageToastSession.h"
#include "feedback/ResultWindowController.h"

#include <QDateTime>
#include <QImage>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

class FloatingGlassPanel;
class ImageToastButtonPair;
class ImageToastIconButton;
class ImageToastMetadataChipView;
class ImageToastPillButton;
class ImageToastPosterBackgroundView;
class ImageToastPosterImageView;
class QLabel;
class AdaptiveGlassEffectView;
class LayerWidget;
class LiquidGlassLoadingSpinnerView;
class QHBoxLayout;
class QTextEdit;
class QWidget;

// The floating card of one generated image: its source, the prompt with a regenerate button, the
// preview with a status capsule, metadata chips, the generation time and the save, share and
// poster commands. Main thread only.
class ImageToastController : public FloatingResultWindowController {
    Q_OBJECT
public:
    static inline const QString pinnedDefaultsKey = QStringLiteral("imageToastWindowIsPinned");

    ImageToastController(const QImage& image, const std::optional<QString>& titleText,
                         const std::optional<QByteArray>& imageData, const std::optional<ImageToastSession>& session,
                         bool isPending);
    ~ImageToastController() override;

    void applyPinState() override;
    void showPendingState(const std::optional<QString>& prompt, const std::optional<ImageToastSession>& session,
                          bool resetImage);
    void apply(const ImageToastUpdate& update, const std::optional<ImageToastSession>& session, bool isPending);
    void setSession(const ImageToastSession& session);
    void refreshState();
    // Sizes the preview and the window to the image and the screen; a presented window may glide.
    void updatePreviewSize(bool animated);

    // Commands.
    void saveImage();
    void copyImage();
    void openInPreview();
    void exportSharePoster();
    void togglePin();
    void regenerateImage();
    std::optional<QByteArray> renderSharePoster() const;

    // Auto-close.
    void suppressAutoClose(double seconds);

    // State, for the presenter and tests.
    const std::optional<ImageToastSession>& session() const { return m_session; }
    bool hasRenderedImage() const { return m_hasRenderedImage; }
    std::optional<QString> promptFallbackText() const { return m_promptFallbackText; }
    std::optional<QByteArray> originalImageData() const { return m_originalImageData; }
    std::optional<QString> originalImageType() const { return m_originalImageType; }  // "png", "jpeg", …
    QString promptText() const;
    QString statusText() const;
    QString posterButtonTitle() const;
    QDateTime generatedAt() const { return m_generatedAt; }
    QSize previewSize() const;

    ImageToastPosterBackgroundView* chromeView() const { return m_chromeView; }
    QTextEdit* promptTextView() const { return m_promptTextView; }
    QWidget* promptSection() const { return m_promptSection; }
    LayerWidget* promptEditorContainerView() const { return m_promptEditorContainerView; }
    AdaptiveGlassEffectView* promptEditorBackgroundView() const { return m_promptEditorBackgroundView; }
    AdaptiveGlassEffectView* previewContainerView() const { return m_previewContainer; }
    LayerWidget* dividerView() const { return m_dividerView; }
    QLabel* generatedValueLabel() const { return m_generatedValueLabel; }
    QLabel* generatedCaptionLabel() const { return m_generatedCaptionLabel; }
    QLabel* previewStatusLabel() const { return m_previewStatusLabel; }
    QWidget* previewOverlayView() const { return m_previewOverlayView; }
    LayerWidget* previewOverlayStack() const { return m_previewOverlayStack; }
    AdaptiveGlassEffectView* previewOverlayBackgroundView() const { return m_previewOverlayBackgroundView; }
    LiquidGlassLoadingSpinnerView* previewSpinner() const { return m_previewSpinner; }
    QLabel* sourceTitleLabel() const { return m_sourceTitleLabel; }
    ImageToastIconButton* pinButton() const { return m_pinButton; }
    ImageToastIconButton* regenerateButton() const { return m_regenerateButton; }
    ImageToastPillButton* saveImageButton() const { return m_saveImageButton; }
    ImageToastPillButton* shareImageButton() const { return m_shareImageButton; }
    ImageToastPillButton* posterButton() const { return m_posterButton; }
    ImageToastPillButton* sharePosterButton() const { return m_sharePosterButton; }
    ImageToastButtonPair* imageButtonPair() const { return m_imageButtonPair; }
    ImageToastButtonPair* posterButtonPair() const { return m_posterButtonPair; }
    QList<ImageToastMetadataChipView*> metadataChipViews() const { return m_metadataChipViews; }
    QWidget* metadataRow() const { return m_metadataRow; }
    ImageToastPosterImageView* imageView() const { return m_imageView; }

    // Preview size for a source size and the visible frame: preview width and height, content width.
    struct PreviewGeometry {
        int previewWidth = 0;
        int previewHeight = 0;
        int contentWidth = 0;
    };
    static PreviewGeometry previewGeometry(QSizeF sourceSize, QSizeF visibleSize);
    static std::optional<QString> imageTypeOfData(const QByteArray& data);

private:
    void endDisplacedSession(const ImageToastSession& incoming);
    void buildWindow();
    void refreshSourceIdentity();
    void refreshMetadataChips();
    void updatePreviewOverlay(bool generating);
    void refreshAppearance();
    void refreshPromptEditorAppearance();
    void stylePromptEditorBackground();
    void applyPromptTextAttributes();
    void styleSourceIcon();
    int minimumPromptEditorHeight() const;
    int measurePromptTextHeight(int width);
    int maximumPromptEditorHeight() const;
    int chromeFittingHeight() const;
    void layoutPromptEditor();
    void resizeWindow(QSize contentSize, bool animated);
    void promptTextDidChange();
    void showFailureToast(const QString& message);
    void writeImage(const QString& path, std::function<void(std::optional<QString> error)> completion);
    QString defaultFileName(const QString& extension) const;
    QImage exportImage() const;
    bool isGenerating() const { return m_session && m_session->isGenerating; }

    QImage m_image;
    std::optional<QByteArray> m_originalImageData;
    std::optional<QString> m_originalImageType;
    QString m_title;
    std::optional<QString> m_promptFallbackText;
    std::optional<ImageToastSession> m_session;
    QDateTime m_generatedAt;
    bool m_hasRenderedImage = false;
    bool m_closedNotified = false;

    ImageToastPosterBackgroundView* m_chromeView = nullptr;
    QWidget* m_promptSection = nullptr;
    LayerWidget* m_promptEditorContainerView = nullptr;
    AdaptiveGlassEffectView* m_promptEditorBackgroundView = nullptr;
    QLabel* m_promptTitleLabel = nullptr;
    QHBoxLayout* m_promptEditorRow = nullptr;
    QTextEdit* m_promptTextView = nullptr;
    int m_promptEditorHeight = 0;
    bool m_applyingPromptAttributes = false;
    ImageToastPosterImageView* m_imageView = nullptr;
    AdaptiveGlassEffectView* m_previewContainer = nullptr;
    QWidget* m_previewOverlayView = nullptr;
    LayerWidget* m_previewOverlayStack = nullptr;
    AdaptiveGlassEffectView* m_previewOverlayBackgroundView = nullptr;
    LiquidGlassLoadingSpinnerView* m_previewSpinner = nullptr;
    QLabel* m_previewStatusLabel = nullptr;
    QLabel* m_sourceIconImageView = nullptr;
    QLabel* m_sourceTitleLabel = nullptr;
    QWidget* m_sourceIdentityView = nullptr;
    QWidget* m_metadataRow = nullptr;
    QList<ImageToastMetadataChipView*> m_metadataChipViews;
    LayerWidget* m_dividerView = nullptr;
    QLabel* m_generatedCaptionLabel = nullptr;
    QLabel* m_generatedValueLabel = nullptr;
    QLabel* m_brandCaptionLabel = nullptr;
    QLabel* m_brandValueLabel = nullptr;
    ImageToastIconButton* m_pinButton = nullptr;
    ImageToastIconButton* m_regenerateButton = nullptr;
    ImageToastPillButton* m_saveImageButton = nullptr;
    ImageToastPillButton* m_shareImageButton = nullptr;
    ImageToastPillButton* m_posterButton = nullptr;
    ImageToastPillButton* m_sharePosterButton = nullptr;
    ImageToastButtonPair* m_imageButtonPair = nullptr;
    ImageToastButtonPair* m_posterButtonPair = nullptr;
    QSize m_previewSize{344, 344};
    QPointer<QObject> m_resizeAnimationContext;
};
