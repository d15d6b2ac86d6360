#pragma once

#include "foundation/Scheduler.h"

#include <QString>

// Whether this process may watch global input and post keys on this desktop (the "trusted"
// state); false is basic mode. Polled every second while the platform says it may change; each
// change is announced.
class AccessibilityManager {
public:
    static inline const QString permissionDidChangeNotification = QStringLiteral("accessibilityPermissionDidChange");
    static constexpr double pollInterval = 1.0;

    static AccessibilityManager& shared();
    AccessibilityManager();
    ~AccessibilityManager();

    bool isTrusted() const { return m_isTrusted; }
    // One poll: on a change, the new value is taken and the notification posted on the main queue.
    void refreshTrust();

private:
    static bool platformTrusted();
    static bool platformTrustIsFixed();
    bool m_isTrusted = false;
    Scheduler::Handle m_timer = 0;
};
