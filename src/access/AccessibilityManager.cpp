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

bool AccessibilityManager::platformTrusted()
{
    AccessibilityService* ax = Platform::current().accessibility;
    return ax && ax->isProcessTrusted(false);
}

AccessibilityManager::AccessibilityManager() : m_isTrusted(platformTrusted())
{
    m_timer = Scheduler::shared().every(pollInterval, [this] { refreshTrust(); });
}

AccessibilityManager::~AccessibilityManager()
{
    Scheduler::shared().cancel(m_timer);
}

void AccessibilityManager::refreshTrust()
{
    const bool trusted = platformTrusted();
    if (trusted == m_isTrusted) return;
    MainQueue::async([this, trusted] {
        m_isTrusted = trusted;
        NotificationCenter::defaultCenter().post(permissionDidChangeNotification);
    });
}
