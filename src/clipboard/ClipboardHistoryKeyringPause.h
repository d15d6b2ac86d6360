#pragma once

#include "foundation/Scheduler.h"

#include <QString>

#include <functional>
#include <memory>

struct UserNotificationRequest;

// Posted on the main thread when the history pauses for a locked keyring or resumes.
inline const QString clipboardHistoryKeyringPauseDidChangeNotification =
    QStringLiteral("com.Quivyx.clipboardHistoryKeyringPauseDidChange");

// While the keyring is locked the history has no key: nothing can be sealed, so copies are not
// recorded and nothing is written in the clear; the stored history and its key stay as they are.
// The pause is told once per session, shown in the status menu, and ends by itself: the keyring is
// asked again at every copy and every probeInterval while paused. Main thread only.
class ClipboardHistoryKeyringPause {
public:
    struct Environment {
        // Asks the keyring off the main thread; answers on the main thread whether it is locked.
        std::function<void(std::function<void(bool locked)>)> probe;
        std::function<void(const UserNotificationRequest&)> notify;
        static Environment standard();
    };
    static constexpr Duration probeInterval = std::chrono::seconds(10);

    static ClipboardHistoryKeyringPause& shared();
    explicit ClipboardHistoryKeyringPause(Environment environment);
    ~ClipboardHistoryKeyringPause();
    ClipboardHistoryKeyringPause(const ClipboardHistoryKeyringPause&) = delete;
    ClipboardHistoryKeyringPause& operator=(const ClipboardHistoryKeyringPause&) = delete;

    bool isPaused() const { return m_paused; }
    // What a capture learned from the keyring: locked, or it answered with the key.
    void noteKeyringAnswer(bool locked);

    static QString menuTitle();

private:
    void scheduleProbe();

    Environment m_environment;
    bool m_paused = false;
    bool m_told = false;
    Scheduler::Handle m_probe = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
