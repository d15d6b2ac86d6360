#include "diagnostics/DiagnosticRecording.h"

#include "diagnostics/InMemoryLogStore.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Uuid.h"

DiagnosticRecording& DiagnosticRecording::shared()
{
    static DiagnosticRecording* instance = new DiagnosticRecording();
    return *instance;
}

std::optional<QString> DiagnosticRecording::activeSessionID() const
{
    std::lock_guard guard(m_lock);
    return m_activeSessionID;
}

std::optional<QString> DiagnosticRecording::lastSessionID() const
{
    std::lock_guard guard(m_lock);
    return m_lastSessionID;
}

QString DiagnosticRecording::start()
{
    // The store is emptied before the lock is taken: the lock and the store's guard are never held together.
    InMemoryLogStore::shared().clearSynchronously();
    const QString identifier = Uuid::make();
    {
        std::lock_guard guard(m_lock);
        m_activeSessionID = identifier;
        m_lastSessionID = identifier;
        m_active.store(true, std::memory_order_release);
    }
    NotificationCenter::defaultCenter().post(
        didChangeNotification, this,
        {{QStringLiteral("isRecording"), true}, {QStringLiteral("sessionID"), identifier}});
    return identifier;
}

void DiagnosticRecording::stop()
{
    bool wasActive = false;
    {
        std::lock_guard guard(m_lock);
        wasActive = m_activeSessionID.has_value();
        m_activeSessionID.reset();
        m_active.store(false, std::memory_order_release);
    }
    if (wasActive) {
        NotificationCenter::defaultCenter().post(didChangeNotification, this, {{QStringLiteral("isRecording"), false}});
    }
}
