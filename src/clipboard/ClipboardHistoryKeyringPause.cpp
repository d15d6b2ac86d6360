#include "clipboard/ClipboardHistoryKeyringPause.h"

#include "clipboard/ClipboardHistoryKeys.h"
#include "diagnostics/LogManager.h"
#include "foundation/Localization.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Queues.h"
#include "platform/Platform.h"
#include "platform/UserNotifications.h"

ClipboardHistoryKeyringPause::Environment ClipboardHistoryKeyringPause::Environment::standard()
{
    Environment environment;
    environment.probe = [](std::function<void(bool)> answer) {
        // Keyring calls wait on D-Bus: never on the main thread.
        static SerialQueue probeQueue(QStringLiteral("com.quivyx.clipboard-history.keyring-probe"));
        probeQueue.async([answer] {
            const bool locked = !ClipboardHistoryKeySet::derive() && clipboardHistoryKeyringLocked();
            MainQueue::async([answer, locked] { answer(locked); });
        });
    };
    environment.notify = [](const UserNotificationRequest& request) {
        if (UserNotifications* notifications = Platform::current().notifications) notifications->add(request);
    };
    return environment;
}

ClipboardHistoryKeyringPause& ClipboardHistoryKeyringPause::shared()
{
    static auto* pause = new ClipboardHistoryKeyringPause(Environment::standard());
    return *pause;
}

ClipboardHistoryKeyringPause::ClipboardHistoryKeyringPause(Environment environment)
    : m_environment(std::move(environment))
{}

ClipboardHistoryKeyringPause::~ClipboardHistoryKeyringPause()
{
    *m_alive = false;
    if (m_probe) Scheduler::shared().cancel(m_probe);
}

QString ClipboardHistoryKeyringPause::menuTitle()
{
    return localized("Clipboard History Paused: Keyring Locked");
}

void ClipboardHistoryKeyringPause::noteKeyringAnswer(bool locked)
{
    if (locked == m_paused) return;
    m_paused = locked;
    LogManager::logDiagnostic(locked ? QStringLiteral("HISTORY paused: the keyring is locked")
                                     : QStringLiteral("HISTORY resumed: the keyring answered"),
                              QStringLiteral("ClipboardHistoryMonitor"), std::nullopt, true);
    if (locked) {
        if (!m_told && m_environment.notify) {
            m_told = true;
            UserNotificationRequest request;
            request.identifier = QStringLiteral("cn.corvane.quivyx.clipboardHistoryKeyringLocked");
            request.title = localized("Clipboard History Paused");
            request.body = localized("Clipboard history is paused until the keyring is unlocked.");
            m_environment.notify(request);
        }
        scheduleProbe();
    } else if (m_probe) {
        Scheduler::shared().cancel(std::exchange(m_probe, 0));
    }
    NotificationCenter::defaultCenter().post(clipboardHistoryKeyringPauseDidChangeNotification, nullptr, {});
}

void ClipboardHistoryKeyringPause::scheduleProbe()
{
    if (m_probe || !m_environment.probe) return;
    std::weak_ptr<bool> alive = m_alive;
    m_probe = Scheduler::shared().after(probeInterval, [this, alive] {
        if (!alive.lock()) return;
        m_probe = 0;
        m_environment.probe([this, alive](bool locked) {
            if (!alive.lock()) return;
            noteKeyringAnswer(locked);
            if (m_paused) scheduleProbe();
        });
    });
}
