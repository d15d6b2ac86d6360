#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

// The switch that turns diagnostics on. While a session runs, every diagnostic event becomes a
// record stamped with the session's identifier; otherwise an event costs one atomic load.
class DiagnosticRecording {
public:
    static inline const QString didChangeNotification = QStringLiteral("com.Quivyx.diagnosticRecordingDidChange");

    static DiagnosticRecording& shared();

    // One atomic load: the hot-path test every diagnostic event makes first.
    bool isActive() const { return m_active.load(std::memory_order_acquire); }
    // Identifiers are upper-case UUID texts, read under the recording's lock.
    std::optional<QString> activeSessionID() const;
    std::optional<QString> lastSessionID() const;

    // Empties the in-memory store, makes a new session (replacing a running one) and announces it.
    QString start();
    // Ends the running session, if any; the last identifier and the store's records stay.
    void stop();

private:
    DiagnosticRecording() = default;

    mutable std::mutex m_lock;
    std::optional<QString> m_activeSessionID;
    std::optional<QString> m_lastSessionID;
    // Mirrors whether m_activeSessionID is set; written only under m_lock.
    std::atomic<bool> m_active{false};
};
