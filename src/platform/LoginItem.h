#pragma once

#include <QString>

enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

// Starting the application when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;
    // The real state, read afresh on every call.
    virtual LoginItemStatus status() = 0;
    // False with the reason in `error` when the entry could not be written or removed.
    virtual bool registerItem(QString* error = nullptr) = 0;
    virtual bool unregisterItem(QString* error = nullptr) = 0;
};
