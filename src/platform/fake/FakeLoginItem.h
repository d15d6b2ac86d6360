#pragma once

#include "platform/LoginItem.h"

// A login item whose state and failures the test sets.
class FakeLoginItem : public LoginItem {
public:
    LoginItemStatus status() override { return m_status; }
    bool registerItem(QString* error = nullptr) override
    {
        ++m_registerCalls;
        if (m_failure.isEmpty())
            m_status = LoginItemStatus::enabled;
        else if (error)
            *error = m_failure;
        return m_failure.isEmpty();
    }
    bool unregisterItem(QString* error = nullptr) override
    {
        ++m_unregisterCalls;
        if (m_failure.isEmpty())
            m_status = LoginItemStatus::notRegistered;
        else if (error)
            *error = m_failure;
        return m_failure.isEmpty();
    }

    void setStatus(LoginItemStatus status) { m_status = status; }
    // A non-empty text makes register and unregister fail with it.
    void setFailure(const QString& failure) { m_failure = failure; }
    int registerCalls() const { return m_registerCalls; }
    int unregisterCalls() const { return m_unregisterCalls; }

private:
    LoginItemStatus m_status = LoginItemStatus::notRegistered;
    QString m_failure;
    int m_registerCalls = 0;
    int m_unregisterCalls = 0;
};
