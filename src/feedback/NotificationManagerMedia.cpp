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

namespace notification_manager_media {
// Updates the visible window of the controller's kind in place, or closes the unpinned windows
// and opens a new one. setMedia puts the clip into the update; create opens the new window.
template <class Controller, class SetMedia, class Create>
Controller* showSessionMediaToast(NotificationManager& manager, const std::optional<QString>& titlePrefix,
                                  const std::optional<typename Controller::Session>& session, bool isPending,
                                  NotificationPosition position, SetMedia setMedia, Create create)
{
    if (LoadingIndicatorController* indicator = manager.loadingIndicator()) indicator->hide();
    auto* current = qobject_cast<Controller*>(manager.currentToast());
    if (current && current->window() && current->window()->isVisible()) {
        const QPointF origin = manager.toastOrigin(position, current->window());
        typename Controller::Update update;
        update.titlePrefix = titlePrefix;
        if (isPending) {
            update.prompt = session ? session->prompt : std::nullopt;
        } else {
            setMedia(update);
            update.prompt = session && session->prompt ? session->prompt : titlePrefix;
            if (session) update.posterFooterText = session->posterFooterText;
        }
        current->apply(update, session);
        if (isPending && session) current->setSession(*session);
        current->moveAndFocus(origin);
        manager.addActiveMediaToast(current);
        return current;
    }
    manager.closeUnpinnedMediaToasts();
    Controller* controller = create();
    manager.setCurrentToast(controller);
    manager.addActiveMediaToast(controller);
    controller->present(manager.toastOrigin(position, controller->window()));
    return controller;
}
}  // namespace notification_manager_media

VideoToastController* NotificationManager::showVideoToast(const std::optional<QUrl>& videoURL,
                                                          const std::optional<QString>& titlePrefix,
                                                          const std::optional<VideoToastSession>& session,
                                                          bool isPending, NotificationPosition position)
{
    return notification_manager_media::showSessionMediaToast<VideoToastController>(
        *this, titlePrefix, session, isPending, position, [&](VideoToastUpdate& update) { update.videoURL = videoURL; },
        [&] { return new VideoToastController(videoURL, titlePrefix, session, isPending); });
}

AudioToastController* NotificationManager::showAudioToast(const std::optional<QUrl>& audioURL,
                                                          const std::optional<QByteArray>& audioData,
                                                          const std::optional<QString>& titlePrefix,
                                                          const std::optional<AudioToastSession>& session,
                                                          bool isPending, NotificationPosition position)
{
    return notification_manager_media::showSessionMediaToast<AudioToastController>(
        *this, titlePrefix, session, isPending, position,
        [&](AudioToastUpdate& update) {
            update.audioURL = audioURL;
            update.audioData = audioData;
        },
        [&] { return new AudioToastController(audioURL, audioData, titlePrefix, session, isPending); });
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
