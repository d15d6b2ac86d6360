#pragma once

#include "platform/UserNotifications.h"

#include <QHash>
#include <QObject>

#include <optional>

// Notification bubbles through org.freedesktop.Notifications on the session bus. Authorization
// means a notification server answers; every call is asynchronous and answers on the main thread.
class DBusUserNotifications : public QObject, public UserNotifications {
    Q_OBJECT
public:
    explicit DBusUserNotifications(const QString& applicationName = QStringLiteral("Quivyx"),
                                   const QString& applicationIcon = QStringLiteral("cn.corvane.quivyx"));

    UserNotificationAuthorization authorizationStatus() override;
    void requestAuthorization(std::function<void(bool, const QString&)> completion) override;
    void add(const UserNotificationRequest& request, std::function<void(const QString&)> completion = {}) override;
    void removeDelivered(const QString& identifier) override;

private:
    bool serverAvailable();
    bool bodyMarkup();

    QString m_applicationName;
    QString m_applicationIcon;
    QHash<QString, quint32> m_delivered;  // our identifier → server id, for replacing and closing
    std::optional<bool> m_markup;
};
