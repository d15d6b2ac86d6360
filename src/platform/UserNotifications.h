#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

struct UserNotificationRequest {
    QString identifier;
    QString title;
    QString subtitle;
    QString body;
    bool sound = false;
};

enum class UserNotificationAuthorization { notDetermined, denied, authorized };

// The desktop's notification bubbles.
class UserNotifications {
public:
    virtual ~UserNotifications() = default;
    virtual UserNotificationAuthorization authorizationStatus() = 0;
    // Answers on the main thread: granted, and the error text when the request failed.
    virtual void requestAuthorization(std::function<void(bool granted, const QString& error)> completion) = 0;
    // Shows a notification; a later request with the same identifier replaces it.
    virtual void add(const UserNotificationRequest& request,
                     std::function<void(const QString& error)> completion = {}) = 0;
    virtual void removeDelivered(const QString& identifier) = 0;
};
