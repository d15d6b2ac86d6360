#pragma once

#include "platform/LoginItem.h"

// A login item whose state and failures the test sets.
class FakeLoginItem : public LoginItem {
public:
    LoginItemStatus status() override { return status_; }
    bool registerItem(QString* error = nullptr) override {
        ++registerCalls_;
        if (failure_.isEmpty()) status_ = LoginItemStatus::enabled;
        else if (error) *error = failure_;
        return failure_.isEmpty();
    }
    bool unregisterItem(QString* error = nullptr) override {
        ++unregisterCalls_;
        if (failure_.isEmpty()) status_ = LoginItemStatus::notRegistered;
        else if (error) *error = failure_;
        return failure_.isEmpty();
    }

    void setStatus(LoginItemStatus status) { status_ = status; }
    // A non-empty text makes register and unregister fail with it.
    void setFailure(const QString& failure) { failure_ = failure; }
    int registerCalls() const { return registerCalls_; }
    int unregisterCalls() const { return unregisterCalls_; }

private:
    LoginItemStatus status_ = LoginItemStatus::notRegistered;
    QString failure_;
    int registerCalls_ = 0;
    int unregisterCalls_ = 0;
};
