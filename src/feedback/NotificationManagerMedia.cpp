#include "feedback/ImageToastController.h"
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
