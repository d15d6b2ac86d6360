#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// In memory only: for every stored item, the keyed digest of its content signature, so that a new
// capture finds its equivalent without opening the whole history. Digests are HMACs under the
// content-hash key; nothing readable is kept.
class ClipboardHistorySignatureIndex {
public:
    struct Entry {
        QString id;
        QString rawContentHash;
        QByteArray digest;  // empty: the item has no signature
        double updatedAt = 0;
        double createdAt = 0;
    };

    void upsert(const Entry& entry);
    void remove(const QString& id);
    void clear();
    bool contains(const QString& id) const { return m_byID.contains(id); }
    qsizetype size() const { return m_byID.size(); }

    // The ids at positions [offset, offset + limit) of the history order (newest first: updated
    // desc, created desc, id asc), as a page read without a filter would list them.
    QStringList idsInHistoryOrder(qint64 offset, qint64 limit) const;

    // The newest entry (history order) with this digest, another id and another raw hash.
    std::optional<QString> findEquivalent(const QByteArray& digest, const QString& excludingID,
                                          const QString& excludingRawHash) const;

    // Filled in slices; complete once every stored row was read.
    bool complete = false;
    qint64 nextRowID = 0;

private:
    struct OrderKey {
        double updatedAt;
        double createdAt;
        QString id;
    };
    // Oldest first, so a new capture goes to the end.
    static bool olderThan(const OrderKey& a, const OrderKey& b);
    std::vector<OrderKey> m_order;
    QHash<QString, Entry> m_byID;
    QHash<QByteArray, QSet<QString>> m_byDigest;
};
