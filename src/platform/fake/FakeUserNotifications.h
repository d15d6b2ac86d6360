#pragma once

#include "platform/UserNotifications.h"

#include <QList>

// Records the notifications shown; the authorization answer is set by the test.
class FakeUserNotifications : public UserNotifications {
public:
    UserNotificationAuthorization authorizationStatus() override { return m_status; }
    void requestAuthorization(std::function<void(bool, const QString&)> completion) override
    {
        ++m_authorizationRequests;
        if (m_status == UserNotificationAuthorization::notDetermined)
            m_status = m_grant ? UserNotificationAuthorization::authorized : UserNotificationAuthorization::denied;
        if (completion) completion(m_status == UserNotificationAuthorization::authorized, QString());
    }
    void add(const UserNotificationRequest& request, std::function<void(const QString&)> completion = {}) override
    {
        m_delivered.removeIf([&](const UserNotificationRequest& r) { return r.identifier == request.identifier; });
        m_delivered.append(request);
        if (completion) completion(QString());
    }
    void removeDelivered(const QString& identifier) override
    {
        m_delivered.removeIf([&](const UserNotificationRequest& r) { return r.identifier == identifier; });
    }

    void setAuthorization(UserNotificationAuthorization status) { m_status = status; }
    void setGrantOnRequest(bool grant) { m_grant = grant; }
    QList<UserNotificationRequest> delivered() const { return m_delivered; }
    int authorizationRequests() const { return m_authorizationRequests; }

private:
    UserNotificationAuthorization m_status = UserNotificationAuthorization::notDetermined;
    bool m_grant = true;
    QList<UserNotificationRequest> m_delivered;
    int m_authorizationRequests = 0;
};
