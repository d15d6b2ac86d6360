#pragma once

#include "clipboard/ClipboardHistoryKeys.h"
#include "clipboard/ClipboardHistorySignatureIndex.h"
#include "clipboard/ClipboardHistoryStore.h"
#include "diagnostics/LogManager.h"
#include "foundation/Crypto.h"
#include "foundation/Queues.h"
#include "foundation/SqliteDatabase.h"

#include <QDateTime>
#include <QHash>

#include <functional>
#include <vector>

// One store operation's hold on the database queue: the connection, the keys (derived at most
// once for the operation, wiped with it), and what must wait for the commit: cache files are
// removed and the in-memory index changed only once the rows are gone for good.
class ClipboardHistoryStore::Access {
public:
    explicit Access(SqliteDatabase& database) : db(database) {}

    SqliteDatabase& db;
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;

    const std::optional<ClipboardHistoryKeySet>& keys()
    {
        if (!m_keys) m_keys.emplace(ClipboardHistoryKeySet::derive());
        return *m_keys;
    }
    // Tests and the index builder hand in keys they already hold.
    void setKeys(std::optional<ClipboardHistoryKeySet> keys) { m_keys.emplace(std::move(keys)); }

    // One capture asks for the same keyed hash and signature digest several times: each is
    // computed once per operation. Throws as keyedContentHash does.
    QString keyedHash(const QString& rawHash)
    {
        auto it = m_keyedHashes.constFind(rawHash);
        if (it == m_keyedHashes.constEnd()) it = m_keyedHashes.insert(rawHash, keyedContentHash(rawHash, keys()));
        return *it;
    }
    // The item's sync record name, as clipboardHistoryItemRecordName gives it.
    QString recordName(const ClipboardHistoryItem& item)
    {
        if (item.contentHash.startsWith(clipboardHistoryKeyedHashPrefix) || !keys())
            return clipboardHistoryItemRecordName(item, keys());
        return QStringLiteral("item_") + keyedHash(item.contentHash).mid(clipboardHistoryKeyedHashPrefix.size());
    }
    // The keyed digest of a content signature; empty without keys.
    QByteArray signatureDigest(const QString& signature)
    {
        auto it = m_signatureDigests.constFind(signature);
        if (it == m_signatureDigests.constEnd())
            it = m_signatureDigests.insert(
                signature, keys() ? Crypto::hmacSha256(keys()->contentHashKey(), signature.toUtf8()) : QByteArray());
        return *it;
    }

    // Item rows this operation added (negative: removed), not yet committed.
    qint64 rowDelta = 0;

    void afterCommit(std::function<void()> action) { m_afterCommit.push_back(std::move(action)); }
    void runAfterCommit()
    {
        for (auto& action : m_afterCommit) action();
        m_afterCommit.clear();
    }

private:
    std::optional<std::optional<ClipboardHistoryKeySet>> m_keys;
    QHash<QString, QString> m_keyedHashes;
    QHash<QString, QByteArray> m_signatureDigests;
    std::vector<std::function<void()>> m_afterCommit;
};

template <class R>
std::optional<R> ClipboardHistoryStore::perform(bool transaction, const std::function<R(Access&)>& work)
{
    if (!m_database) return std::nullopt;
    std::optional<R> result;
    m_queue->sync([&] {
        Access access(*m_database);
        try {
            if (transaction)
                result = m_database->write([&] { return work(access); });
            else
                result = m_database->read([&] { return work(access); });
            access.runAfterCommit();
        } catch (const std::exception& error) {
            result.reset();
            m_rowCount.reset();
            LogManager::logDiagnostic(QStringLiteral("STORE operation failed: %1").arg(QString::fromUtf8(error.what())),
                                      QStringLiteral("ClipboardHistoryStore"), std::nullopt, true);
        }
    });
    return result;
}
