#pragma once

#include "access/ToastPresenter.h"
#include "feedback/ImageToastSession.h"
#include "feedback/MediaToastSession.h"
#include "feedback/ResultWindowController.h"
#include "platform/WindowServer.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class AudioToastController;
class ImageToastController;
class VideoToastController;
class LoadingIndicatorController;
class ToastController;
class QWidget;

// Where a floating feedback window goes, computed from the desktop as it is: screens in the
// system's order (the first is the main screen), the pointer, and the progress panels to keep
// clear of. All rectangles in Cocoa screen coordinates.
struct FeedbackPlacementInput {
    QList<ScreenInfo> screens;
    std::optional<QPointF> mouseLocation;
    QSizeF windowSize;                  // zero without a window
    std::optional<QRectF> windowFrame;  // the placed window's current frame, for its screen
    std::optional<QRectF> hostFrame;    // windowTopTrailing's host window, when it still exists
    QList<QRectF> progressPanelFrames;  // the visible progress panels
};
QPointF feedbackPlacementOrigin(const NotificationPosition& position, const FeedbackPlacementInput& input);

// The one place through which the application tells the user how something went: feedback
// requests become alerts or text toasts; it shows the loading badge, keeps the floating media
// result windows and places all of them clear of the progress panels. Installs itself as the
// toast presenter when made.
class NotificationManager : public QObject, public ToastPresenter {
    Q_OBJECT
public:
    enum class FeedbackSeverity { success, info, warning, error };
    enum class FeedbackPresentation { automatic, toast, alert };
    enum class AlertStyle { informational, warning, critical };

    struct FeedbackRequest {
        std::optional<QString> title;
        QString message;
        FeedbackSeverity severity = FeedbackSeverity::info;
        FeedbackPresentation presentation = FeedbackPresentation::automatic;
        std::optional<NotificationPosition> position;
        QPointer<QWidget> sourceWindow;
        std::optional<double> duration;
    };

    // What an alert shows; run as a sheet on `sheetWindow` when set, else modally.
    struct Alert {
        QString messageText;
        std::optional<QString> informativeText;
        AlertStyle style = AlertStyle::informational;
        QString buttonTitle;
        QPointer<QWidget> sheetWindow;
    };

    static NotificationManager& shared();
    NotificationManager();
    ~NotificationManager() override;

    // Any thread; decided and shown on the main queue.
    void presentFeedback(const FeedbackRequest& request);
    // Any thread; shown on the main queue. A newer toast replaces the older at once.
    void showToast(const std::optional<QString>& title, const QString& message,
                   AlertStyle alertStyle = AlertStyle::informational,
                   std::optional<FeedbackSeverity> severity = std::nullopt, double duration = 2.0,
                   NotificationPosition position = NotificationPosition::topRight);
    void showToast(ToastKind kind, const std::optional<QString>& title, const QString& message, double duration,
                   NotificationPosition position) override;
    void showLoadingIndicator(NotificationPosition position, std::function<void()> onCancel = {});
    void hideLoadingIndicator();

    // Main thread: the bottom-left origin for the window at the position.
    QPointF toastOrigin(const NotificationPosition& position, QWidget* window) const;

    static std::optional<FeedbackSeverity> parseFeedbackSeverity(const QVariant& value);
    static FeedbackSeverity resolveFeedbackSeverity(const std::optional<QString>& title,
                                                    const std::optional<QString>& message, const QVariant& value);
    // The alert's informative text: trimmed, without a leading repetition of the title.
    static QString cleanedAlertMessage(const QString& message, const QString& title);
    static double defaultToastDuration(FeedbackSeverity severity);
    static AlertStyle alertStyle(FeedbackSeverity severity);
    static QString symbolName(std::optional<FeedbackSeverity> severity, AlertStyle style);

    ToastController* currentTextToast() const { return m_currentTextToast.get(); }
    LoadingIndicatorController* loadingIndicator() const { return m_loadingIndicator.get(); }
    ResultWindowController* currentToast() const { return m_currentToast; }
    QList<ResultWindowController*> activeMediaToasts() const;

    // Tests replace the alert runner (a modal alert would block them).
    std::function<void(const Alert&)> alertRunner;

    // The media result windows (NotificationManagerMedia.cpp): the current window of the same kind
    // is updated in place while visible; otherwise unpinned windows close and a new one opens.
    ImageToastController* showImageToast(const QImage& image, const std::optional<QString>& title,
                                         const std::optional<QByteArray>& imageData,
                                         const std::optional<ImageToastSession>& session, bool isPending,
                                         NotificationPosition position = NotificationPosition::topRight);
    VideoToastController* showVideoToast(const std::optional<QUrl>& videoURL, const std::optional<QString>& titlePrefix,
                                         const std::optional<VideoToastSession>& session, bool isPending,
                                         NotificationPosition position = NotificationPosition::topRight);
    AudioToastController* showAudioToast(const std::optional<QUrl>& audioURL,
                                         const std::optional<QByteArray>& audioData,
                                         const std::optional<QString>& titlePrefix,
                                         const std::optional<AudioToastSession>& session, bool isPending,
                                         NotificationPosition position = NotificationPosition::topRight);
    void updateVideoToastSession(VideoToastController* controller, const VideoToastSession& session);
    void applyVideoToastUpdate(VideoToastController* controller, const VideoToastUpdate& update,
                               const std::optional<VideoToastSession>& session);
    void updateAudioToastSession(AudioToastController* controller, const AudioToastSession& session);
    void applyAudioToastUpdate(AudioToastController* controller, const AudioToastUpdate& update,
                               const std::optional<AudioToastSession>& session);
    void updateImageToastSession(ImageToastController* controller, const ImageToastSession& session);
    void applyImageToastUpdate(ImageToastController* controller, const ImageToastUpdate& update,
                               const std::optional<ImageToastSession>& session, bool isPending);

    void addActiveMediaToast(ResultWindowController* controller);
    void setCurrentToast(ResultWindowController* controller) { m_currentToast = controller; }
    void closeUnpinnedMediaToasts();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void routeFeedback(const FeedbackRequest& request);
    void presentAlert(const FeedbackRequest& request, const QString& title);
    void presentToastNow(const std::optional<QString>& title, const QString& message, AlertStyle style,
                         std::optional<FeedbackSeverity> severity, double duration, NotificationPosition position);
    void closeCurrentTextToast();
    void handleWindowWillClose(QWidget* window);

    QPointer<ResultWindowController> m_currentToast;
    std::unique_ptr<ToastController> m_currentTextToast;
    QList<QPointer<ResultWindowController>> m_activeMediaToasts;
    std::unique_ptr<LoadingIndicatorController> m_loadingIndicator;
};
