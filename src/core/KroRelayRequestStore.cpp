#include "core/KroRelayRequestStore.h"

#include "foundation/UserDefaults.h"

namespace QuivyxCore {

const QString KroRelayRequestStore::pendingTextKey = QStringLiteral("kro.relay.pending-text.v1");

KroRelayRequestStore::KroRelayRequestStore(UserDefaults& defaults) : m_defaults(&defaults) {}

void KroRelayRequestStore::enqueuePendingText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return;
    std::lock_guard lock(m_lock);
    QStringList queue = m_defaults->stringArrayForKey(pendingTextKey);
    queue.append(trimmed);
    if (queue.size() > maximumCount) queue = queue.mid(queue.size() - maximumCount);
    m_defaults->set(pendingTextKey, QVariant(queue));
}

QStringList KroRelayRequestStore::takePendingTexts()
{
    std::lock_guard lock(m_lock);
    const QStringList queue = m_defaults->stringArrayForKey(pendingTextKey);
    m_defaults->remove(pendingTextKey);
    return queue;
}

}  // namespace QuivyxCore
