#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

class UserDefaults;

namespace QuivyxCore {

// A short first-in first-out queue of texts waiting to be relayed, at most 20, oldest first.
class KroRelayRequestStore {
public:
    static const QString pendingTextKey;  // "kro.relay.pending-text.v1"
    static constexpr int maximumCount = 20;

    explicit KroRelayRequestStore(UserDefaults& defaults);

    // Trims the text; blank texts are ignored. Keeps the newest 20.
    void enqueuePendingText(const QString& text);
    // The queue, oldest first; the queue is emptied.
    QStringList takePendingTexts();

private:
    UserDefaults* m_defaults;
    std::mutex m_lock;
};

}  // namespace QuivyxCore
