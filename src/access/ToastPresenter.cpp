#include "access/ToastPresenter.h"

#include "foundation/Queues.h"
#include "platform/Platform.h"
#include "platform/UserNotifications.h"

namespace {
ToastPresenter*& installed()
{
    static ToastPresenter* current = nullptr;
    return current;
}
}  // namespace

ToastPresenter& ToastPresenter::shared()
{
    static ToastPresenter fallback;
    return installed() ? *installed() : fallback;
}

void ToastPresenter::install(ToastPresenter* presenter)
{
    installed() = presenter;
}

void ToastPresenter::showToast(ToastKind, const std::optional<QString>& title, const QString& message, double,
                               NotificationPosition)
{
    UserNotifications* notifications = Platform::current().notifications;
    if (!notifications) return;
    UserNotificationRequest request;
    request.identifier = QStringLiteral("quivyx-toast");
    request.title = title.value_or(QStringLiteral("Quivyx"));
    request.body = message;
    notifications->add(request);
}

void showBasicModeNotice(const QString& message)
{
    MainQueue::async([message] {
        ToastPresenter::shared().showToast(ToastKind::info, std::nullopt, message, 2.0, NotificationPosition::topRight);
    });
}
