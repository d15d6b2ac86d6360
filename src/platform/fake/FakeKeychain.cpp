#include "platform/fake/FakeKeychain.h"

namespace {
bool matches(const KeychainQuery& query, const KeychainItem& item) {
    if (item.service != query.service) return false;
    if (query.account && *query.account != item.account) return false;
    if (query.accessGroup && *query.accessGroup != item.accessGroup.value_or(QString())) return false;
    if (query.synchronizable && *query.synchronizable != item.synchronizable) return false;
    return true;
}

bool sameIdentity(const KeychainItem& a, const KeychainItem& b) {
    return a.service == b.service && a.account == b.account &&
           a.accessGroup.value_or(QString()) == b.accessGroup.value_or(QString()) && a.synchronizable == b.synchronizable;
}

KeychainResult status(qint32 code) {
    KeychainResult result;
    result.status = code;
    if (code != KeychainStatus::success) result.message = KeychainStatus::message(code);
    return result;
}

QString subject(const QString& service, const std::optional<QString>& account) {
    return service + QLatin1Char('/') + account.value_or(QStringLiteral("*"));
}
}  // namespace

std::optional<KeychainResult> FakeKeychain::scriptedFailure(const QString& operation, const QString& what) {
    log_.append(operation + QLatin1Char(' ') + what);
    if (failure_ != KeychainStatus::success) return status(failure_);
    if (failNext_.contains(operation)) return status(failNext_.take(operation));
    return std::nullopt;
}

KeychainResult FakeKeychain::add(const KeychainItem& item) {
    std::lock_guard lock(mutex_);
    if (auto failed = scriptedFailure(QStringLiteral("add"), subject(item.service, item.account))) return *failed;
    if (item.service.isEmpty()) return status(KeychainStatus::param);
    for (const auto& existing : items_) {
        if (sameIdentity(existing, item)) return status(KeychainStatus::duplicateItem);
    }
    KeychainItem stored = item;
    if (!stored.data) stored.data = QByteArray();
    items_.append(stored);
    return {};
}

KeychainResult FakeKeychain::update(const KeychainQuery& query, const KeychainChanges& changes) {
    std::lock_guard lock(mutex_);
    if (auto failed = scriptedFailure(QStringLiteral("update"), subject(query.service, query.account))) return *failed;
    bool any = false;
    for (auto& item : items_) {
        if (!matches(query, item)) continue;
        any = true;
        if (changes.data) item.data = changes.data;
        if (changes.label) item.label = *changes.label;
        if (changes.comment) item.comment = *changes.comment;
        if (changes.accessible) item.accessible = *changes.accessible;
    }
    return any ? KeychainResult{} : status(KeychainStatus::itemNotFound);
}

KeychainResult FakeKeychain::findOne(const KeychainQuery& query) {
    KeychainResult result = findAll(query);
    if (result.items.size() > 1) result.items = result.items.mid(0, 1);
    return result;
}

KeychainResult FakeKeychain::findAll(const KeychainQuery& query) {
    std::lock_guard lock(mutex_);
    if (auto failed = scriptedFailure(QStringLiteral("find"), subject(query.service, query.account))) return *failed;
    KeychainResult result;
    for (const auto& item : items_) {
        if (!matches(query, item)) continue;
        KeychainItem found = item;
        if (!query.returnData) found.data.reset();
        result.items.append(found);
    }
    if (result.items.isEmpty()) return status(KeychainStatus::itemNotFound);
    return result;
}

KeychainResult FakeKeychain::remove(const KeychainQuery& query) {
    std::lock_guard lock(mutex_);
    if (auto failed = scriptedFailure(QStringLiteral("remove"), subject(query.service, query.account))) return *failed;
    qsizetype removed = items_.removeIf([&](const KeychainItem& item) { return matches(query, item); });
    return removed ? KeychainResult{} : status(KeychainStatus::itemNotFound);
}

void FakeKeychain::setFailure(qint32 code) {
    std::lock_guard lock(mutex_);
    failure_ = code;
}

void FakeKeychain::failNext(const QString& operation, qint32 code) {
    std::lock_guard lock(mutex_);
    failNext_[operation] = code;
}

QList<KeychainItem> FakeKeychain::items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

void FakeKeychain::setItems(const QList<KeychainItem>& items) {
    std::lock_guard lock(mutex_);
    items_ = items;
}

QStringList FakeKeychain::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void FakeKeychain::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}
