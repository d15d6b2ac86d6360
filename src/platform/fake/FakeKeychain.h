#pragma once

#include "platform/Keychain.h"

#include <QMap>
#include <QStringList>

#include <mutex>

// An in-memory keychain with the matching rules of the real one. Tests can make every call
// fail (an unavailable or locked keychain), fail the next call of one operation, and read
// the log of operations.
class FakeKeychain : public Keychain {
public:
    KeychainResult add(const KeychainItem& item) override;
    KeychainResult update(const KeychainQuery& query, const KeychainChanges& changes) override;
    KeychainResult findOne(const KeychainQuery& query) override;
    KeychainResult findAll(const KeychainQuery& query) override;
    KeychainResult remove(const KeychainQuery& query) override;

    // Every call answers `status` (success restores normal work).
    void setFailure(qint32 status);
    // The next call of `operation` ("add", "update", "find", "remove") answers `status`.
    void failNext(const QString& operation, qint32 status);
    // Every stored item, with data, in insertion order.
    QList<KeychainItem> items() const;
    void setItems(const QList<KeychainItem>& items);
    // "add service/account", "update ...", "find ...", "remove ..." in call order.
    QStringList log() const;
    void clearLog();

private:
    std::optional<KeychainResult> scriptedFailure(const QString& operation, const QString& subject);

    mutable std::mutex m_mutex;
    QList<KeychainItem> m_items;
    qint32 m_failure = KeychainStatus::success;
    QMap<QString, qint32> m_failNext;
    QStringList m_log;
};
