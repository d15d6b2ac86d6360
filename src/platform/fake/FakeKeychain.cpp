#include "platform/fake/FakeKeychain.h"

namespace {
bool matches(const KeychainQuery& query, const KeychainItem& item)
{
    if (item.service != query.service) return false;
    if (query.account && *query.account != item.account) return false;
    if (query.accessGroup && *query.accessGroup != item.accessGroup.value_or(QString())) return false;
    if (query.synchronizable && *query.synchronizable != item.synchronizable) return false;
    return true;
}

bool sameIdentity(const KeychainItem& a, const KeychainItem& b)
{
    return a.service == b.service && a.account == b.account &&
           a.accessGroup.value_or(QString()) == b.accessGroup.value_or(QString()) &&
           a.synchronizable == b.synchronizable;
}

KeychainResult status(qint32 code)
{
    KeychainResult result;
    result.status = code;
    if (code != KeychainStatus::success) result.message = KeychainStatus::message(code);
    return result;
}

QString subject(const QString& service, const std::optional<QString>& account)
{
    return service + QLatin1Char('/') + account.value_or(QStringLiteral("*"));
}
}  // namespace

std::optional<KeychainResult> FakeKeychain::scriptedFailure(const QString& operation, const QString& what)
{
    m_log.append(operation + QLatin1Char(' ') + what);
    if (m_failure != KeychainStatus::success) return status(m_failure);
    if (m_failNext.contains(operation)) return status(m_failNext.take(operation));
    return std::nullopt;
}

KeychainResult FakeKeychain::add(const KeychainItem& item)
{
    std::lock_guard lock(m_mutex);
    if (auto failed = scriptedFailure(QStringLiteral("add"), subject(item.service, item.account))) return *failed;
    if (item.service.isEmpty()) return status(KeychainStatus::param);
    for (const auto& existing : m_items) {
        if (sameIdentity(existing, item)) return status(KeychainStatus::duplicateItem);
    }
    KeychainItem stored = item;
    if (!stored.data) stored.data = QByteArray();
    m_items.append(stored);
    return {};
}

KeychainResult FakeKeychain::update(const KeychainQuery& query, const KeychainChanges& changes)
{
    std::lock_guard lock(m_mutex);
    if (auto failed = scriptedFailure(QStringLiteral("update"), subject(query.service, query.account))) return *failed;
    bool any = false;
    for (auto& item : m_items) {
        if (!matches(query, item)) continue;
        any = true;
        if (changes.data) item.data = changes.data;
        if (changes.label) item.label = *changes.label;
        if (changes.comment) item.comment = *changes.comment;
        if (changes.accessible) item.accessible = *changes.accessible;
    }
    return any ? KeychainResult{} : status(KeychainStatus::itemNotFound);
}

KeychainResult FakeKeychain::findOne(const KeychainQuery& query)
{
    KeychainResult result = findAll(query);
    if (result.items.size() > 1) result.items = result.items.mid(0, 1);
    return result;
}

KeychainResult FakeKeychain::findAll(const KeychainQuery& query)
{
    std::lock_guard lock(m_mutex);
    if (auto failed = scriptedFailure(QStringLiteral("find"), subject(query.service, query.account))) return *failed;
    KeychainResult result;
    for (const auto& item : m_items) {
        if (!matches(query, item)) continue;
        KeychainItem found = item;
        if (!query.returnData) found.data.reset();
        result.items.append(found);
    }
    if (result.items.isEmpty()) return status(KeychainStatus::itemNotFound);
    return result;
}

KeychainResult FakeKeychain::remove(const KeychainQuery& query)
{
    std::lock_guard lock(m_mutex);
    if (auto failed = scriptedFailure(QStringLiteral("remove"), subject(query.service, query.account))) return *failed;
    qsizetype removed = m_items.removeIf([&](const KeychainItem& item) { return matches(query, item); });
    return removed ? KeychainResult{} : status(KeychainStatus::itemNotFound);
}

void FakeKeychain::setFailure(qint32 code)
{
    std::lock_guard lock(m_mutex);
    m_failure = code;
}

void FakeKeychain::failNext(const QString& operation, qint32 code)
{
    std::lock_guard lock(m_mutex);
    m_failNext[operation] = code;
}

QList<KeychainItem> FakeKeychain::items() const
{
    std::lock_guard lock(m_mutex);
    return m_items;
}

void FakeKeychain::setItems(const QList<KeychainItem>& items)
{
    std::lock_guard lock(m_mutex);
    m_items = items;
}

QStringList FakeKeychain::log() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

void FakeKeychain::clearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}
