#include "feedback/AudioToastController.h"
#include "feedback/ImageToastController.h"
#include "feedback/VideoToastController.h"
#include "feedback/NotificationManager.h"
#include "ui/LoadingIndicatorController.h"

#include <QWidget>

ImageToastController* NotificationManager::showImageToast(const QImage& image, const std::optional<QString>& title,
                                                          const std::optional<QByteArray>& imageData,
                                                          const std::optional<ImageToastSession>& session,
                                                          bool isPending, NotificationPosition position)
{
    if (m_loadingIndicator) m_loadingIndicator->hide();
    auto* current = qobject_cast<ImageToastController*>(m_currentToast.data());
    if (current && current->window() && current->window()->isVisible()) {
        const QPointF origin = toastOrigin(position, current->window());
        if (isPending) {
            current->showPendingState(title, session, true);
        } else {
            ImageToastUpdate update;
            update.image = image;
            update.titlePrefix = title;
            update.imageData = imageData;
            update.prompt = session && session->prompt ? session->prompt : title;
            if (session) update.posterFooterText = session->posterFooterText;
            current->apply(update, session, false);
        }
        current->moveAndFocus(origin);
        addActiveMediaToast(current);
        return current;
    }
    closeUnpinnedMediaToasts();
    auto* controller = new ImageToastController(image, title, imageData, session, isPending);
    m_currentToast = controller;
    addActiveMediaToast(controller);
    controller->present(toastOrigin(position, controller->window()));
    return controller;
}

void NotificationManager::updateImageToastSession(ImageToastController* controller, const ImageToastSession& session)
{
    if (controller) controller->setSession(session);
}

void NotificationManager::applyImageToastUpdate(ImageToastController* controller, const ImageToastUpdate& update,
                                                const std::optional<ImageToastSession>& session, bool isPending)
{
    if (controller) controller->apply(update, session, isPending);
}

VideoToastController* NotificationManager::showVideoToast(const std::optional<QUrl>& videoURL,
                                                          const std::optional<QString>& titlePrefix,
                                                          const std::optional<VideoToastSession>& session,
                                                          bool isPending, NotificationPosition position)
{
    if (m_loadingIndicator) m_loadingIndicator->hide();
    auto* current = qobject_cast<VideoToastController*>(m_currentToast.data());
    if (current && current->window() && current->window()->isVisible()) {
        const QPointF origin = toastOrigin(position, current->window());
        VideoToastUpdate update;
        update.titlePrefix = titlePrefix;
        if (isPending) {
            update.prompt = session ? session->prompt : std::nullopt;
        } else {
            update.videoURL = videoURL;
            update.prompt = session && session->prompt ? session->prompt : titlePrefix;
            if (session) update.posterFooterText = session->posterFooterText;
        }
        current->apply(update, session);
        if (isPending && session) current->setSession(*session);
        current->moveAndFocus(origin);
        addActiveMediaToast(current);
        return current;
    }
    closeUnpinnedMediaToasts();
    auto* controller = new VideoToastController(videoURL, titlePrefix, session, isPending);
    m_currentToast = controller;
    addActiveMediaToast(controller);
    controller->present(toastOrigin(position, controller->window()));
    return controller;
}

AudioToastController* NotificationManager::showAudioToast(const std::optional<QUrl>& audioURL,
                                                          const std::optional<QByteArray>& audioData,
                                                          const std::optional<QString>& titlePrefix,
                                                          const std::optional<AudioToastSession>& session,
                                                          bool isPending, NotificationPosition position)
{
    if (m_loadingIndicator) m_loadingIndicator->hide();
    auto* current = qobject_cast<AudioToastController*>(m_currentToast.data());
    if (current && current->window() && current->window()->isVisible()) {
        const QPointF origin = toastOrigin(position, current->window());
        AudioToastUpdate update;
        update.titlePrefix = titlePrefix;
        if (isPending) {
            update.prompt = session ? session->prompt : std::nullopt;
        } else {
            update.audioURL = audioURL;
            update.audioData = audioData;
            update.prompt = session && session->prompt ? session->prompt : titlePrefix;
            if (session) update.posterFooterText = session->posterFooterText;
        }
        current->apply(update, session);
        if (isPending && session) current->setSession(*session);
        current->moveAndFocus(origin);
        addActiveMediaToast(current);
        return current;
    }
    closeUnpinnedMediaToasts();
    auto* controller = new AudioToastController(audioURL, audioData, titlePrefix, session, isPending);
    m_currentToast = controller;
    addActiveMediaToast(controller);
    controller->present(toastOrigin(position, controller->window()));
    return controller;
}

void NotificationManager::updateVideoToastSession(VideoToastController* controller, const VideoToastSession& session)
{
    if (controller) controller->setSession(session);
}

void NotificationManager::applyVideoToastUpdate(VideoToastController* controller, const VideoToastUpdate& update,
                                                const std::optional<VideoToastSession>& session)
{
    if (controller) controller->apply(update, session);
}

void NotificationManager::updateAudioToastSession(AudioToastController* controller, const AudioToastSession& session)
{
    if (controller) controller->setSession(session);
}

void NotificationManager::applyAudioToastUpdate(AudioToastController* controller, const AudioToastUpdate& update,
                                                const std::optional<AudioToastSession>& session)
{
    if (controller) controller->apply(update, session);
}
