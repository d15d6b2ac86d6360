#include "diagnostics/DiagnosticRecording.h"

#include "diagnostics/InMemoryLogStore.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Uuid.h"

DiagnosticRecording& DiagnosticRecording::shared() {
    static DiagnosticRecording* instance = new DiagnosticRecording();
    return *instance;
}

std::optional<QString> DiagnosticRecording::activeSessionID() const {
    std::lock_guard guard(lock_);
    return activeSessionID_;
}

std::optional<QString> DiagnosticRecording::lastSessionID() const {
    std::lock_guard guard(lock_);
    return lastSessionID_;
}

QString DiagnosticRecording::start() {
    // The store is emptied before the lock is taken: the lock and the store's guard are never held together.
    InMemoryLogStore::shared().clearSynchronously();
    const QString identifier = Uuid::make();
    {
        std::lock_guard guard(lock_);
        activeSessionID_ = identifier;
        lastSessionID_ = identifier;
        active_.store(true, std::memory_order_release);
    }
    NotificationCenter::defaultCenter().post(didChangeNotification, this,
                                             {{QStringLiteral("isRecording"), true},
                                              {QStringLiteral("sessionID"), identifier}});
    return identifier;
}

void DiagnosticRecording::stop() {
    bool wasActive = false;
    {
        std::lock_guard guard(lock_);
        wasActive = activeSessionID_.has_value();
        activeSessionID_.reset();
        active_.store(false, std::memory_order_release);
    }
    if (wasActive) {
        NotificationCenter::defaultCenter().post(didChangeNotification, this, {{QStringLiteral("isRecording"), false}});
    }
}
