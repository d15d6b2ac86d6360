#include "foundation/NotificationCenter.h"

#include <atomic>

struct NotificationCenter::Entry {
    Token token;
    QString name;
    const void* object;
    Observer fn;
    std::atomic<bool> removed{false};
};

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: observers may still be removed while statics are torn down.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, Observer fn, const void* object)
{
    std::lock_guard lock(m_mutex);
    auto entry = std::make_shared<Entry>();
    entry->token = m_nextToken++;
    entry->name = name;
    entry->object = object;
    entry->fn = std::move(fn);
    m_entries.push_back(entry);
    return entry->token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if ((*it)->token == token) {
            (*it)->removed = true;
            m_entries.erase(it);
            return;
        }
    }
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo)
{
    post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const Notification& notification)
{
    // Observers run outside the lock, from a snapshot: they may add, remove and post freely.
    std::vector<std::shared_ptr<Entry>> snapshot;
    {
        std::lock_guard lock(m_mutex);
        snapshot.reserve(m_entries.size());
        for (const auto& e : m_entries) {
            if (!e->name.isEmpty() && e->name != notification.name) continue;
            if (e->object && e->object != notification.object) continue;
            snapshot.push_back(e);
        }
    }
    for (const auto& e : snapshot) {
        if (!e->removed && e->fn) e->fn(notification);
    }
}

NotificationObservation& NotificationObservation::operator=(NotificationObservation&& other) noexcept
{
    if (this != &other) {
        reset();
        m_center = std::exchange(other.m_center, nullptr);
        m_token = std::exchange(other.m_token, 0);
    }
    return *this;
}

void NotificationObservation::reset()
{
    if (m_center && m_token) m_center->removeObserver(m_token);
    m_center = nullptr;
    m_token = 0;
}
