#pragma once

#include "platform/UserNotifications.h"

#include <QList>

// Records the notifications shown; the authorization answer is set by the test.
class FakeUserNotifications : public UserNotifications {
public:
    UserNotificationAuthorization authorizationStatus() override { return status_; }
    void requestAuthorization(std::function<void(bool, const QString&)> completion) override {
        ++authorizationRequests_;
        if (status_ == UserNotificationAuthorization::notDetermined) status_ = grant_ ? UserNotificationAuthorization::authorized : UserNotificationAuthorization::denied;
        if (completion) completion(status_ == UserNotificationAuthorization::authorized, QString());
    }
    void add(const UserNotificationRequest& request, std::function<void(const QString&)> completion = {}) override {
        delivered_.removeIf([&](const UserNotificationRequest& r) { return r.identifier == request.identifier; });
        delivered_.append(request);
        if (completion) completion(QString());
    }
    void removeDelivered(const QString& identifier) override {
        delivered_.removeIf([&](const UserNotificationRequest& r) { return r.identifier == identifier; });
    }

    void setAuthorization(UserNotificationAuthorization status) { status_ = status; }
    void setGrantOnRequest(bool grant) { grant_ = grant; }
    QList<UserNotificationRequest> delivered() const { return delivered_; }
    int authorizationRequests() const { return authorizationRequests_; }

private:
    UserNotificationAuthorization status_ = UserNotificationAuthorization::notDetermined;
    bool grant_ = true;
    QList<UserNotificationRequest> delivered_;
    int authorizationRequests_ = 0;
};
