#include "access/AccessibilityManager.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Queues.h"
#include "platform/AccessibilityService.h"
#include "platform/Platform.h"

AccessibilityManager& AccessibilityManager::shared()
{
    static AccessibilityManager manager;
    return manager;
}

bool AccessibilityManager::platformTrustIsFixed()
{
    AccessibilityService* ax = Platform::current().accessibility;
    return ax && !ax->canTrustChange();
}

bool AccessibilityManager::platformTrusted()
{
    AccessibilityService* ax = Platform::current().accessibility;
    return ax && ax->isProcessTrusted(false);
}

AccessibilityManager::AccessibilityManager() : m_isTrusted(platformTrusted())
{
    // Nothing to watch when the answer cannot change: an idle process stays asleep.
    if (!platformTrustIsFixed()) m_timer = Scheduler::shared().every(fromSeconds(pollInterval), [this] { refreshTrust(); });
}

AccessibilityManager::~AccessibilityManager()
{
    if (m_timer) Scheduler::shared().cancel(m_timer);
}

void AccessibilityManager::refreshTrust()
{
    const bool trusted = platformTrusted();
    // A platform installed after the first poll may settle the answer for good.
    if (m_timer && platformTrustIsFixed()) {
        Scheduler::shared().cancel(m_timer);
        m_timer = 0;
    }
    if (trusted == m_isTrusted) return;
    MainQueue::async([this, trusted] {
        m_isTrusted = trusted;
        NotificationCenter::defaultCenter().post(permissionDidChangeNotification);
    });
}
