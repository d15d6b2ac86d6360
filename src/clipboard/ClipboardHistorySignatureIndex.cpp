#include "clipboard/ClipboardHistorySignatureIndex.h"

#include <algorithm>

bool ClipboardHistorySignatureIndex::olderThan(const OrderKey& a, const OrderKey& b)
{
    if (a.updatedAt != b.updatedAt) return a.updatedAt < b.updatedAt;
    if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
    return a.id > b.id;
}

void ClipboardHistorySignatureIndex::upsert(const Entry& entry)
{
    remove(entry.id);
    m_byID.insert(entry.id, entry);
    if (!entry.digest.isEmpty()) m_byDigest[entry.digest].insert(entry.id);
    const OrderKey key{entry.updatedAt, entry.createdAt, entry.id};
    m_order.insert(std::upper_bound(m_order.begin(), m_order.end(), key, olderThan), key);
}

QStringList ClipboardHistorySignatureIndex::idsInHistoryOrder(qint64 offset, qint64 limit) const
{
    QStringList ids;
    const qint64 size = qint64(m_order.size());
    for (qint64 position = offset; position < size && position < offset + limit; ++position)
        ids << m_order[size_t(size - 1 - position)].id;
    return ids;
}

void ClipboardHistorySignatureIndex::remove(const QString& id)
{
    const auto it = m_byID.find(id);
    if (it == m_byID.end()) return;
    if (!it->digest.isEmpty()) {
        auto ids = m_byDigest.find(it->digest);
        if (ids != m_byDigest.end()) {
            ids->remove(id);
            if (ids->isEmpty()) m_byDigest.erase(ids);
        }
    }
    const OrderKey key{it->updatedAt, it->createdAt, id};
    const auto place = std::lower_bound(m_order.begin(), m_order.end(), key, olderThan);
    if (place != m_order.end() && place->id == id) m_order.erase(place);
    m_byID.erase(it);
}

void ClipboardHistorySignatureIndex::clear()
{
    m_byID.clear();
    m_byDigest.clear();
    m_order.clear();
    complete = false;
    nextRowID = 0;
}

std::optional<QString> ClipboardHistorySignatureIndex::findEquivalent(const QByteArray& digest,
                                                                      const QString& excludingID,
                                                                      const QString& excludingRawHash) const
{
    const auto ids = m_byDigest.find(digest);
    if (ids == m_byDigest.end()) return std::nullopt;
    const Entry* best = nullptr;
    for (const QString& id : *ids) {
        const auto found = m_byID.constFind(id);
        if (found == m_byID.constEnd()) continue;
        const Entry& entry = *found;
        if (entry.id == excludingID || entry.rawContentHash == excludingRawHash) continue;
        // History order: updated_at desc, created_at desc, id asc.
        const bool better =
            !best || entry.updatedAt > best->updatedAt ||
            (entry.updatedAt == best->updatedAt &&
             (entry.createdAt > best->createdAt || (entry.createdAt == best->createdAt && entry.id < best->id)));
        if (better) best = &entry;
    }
    if (!best) return std::nullopt;
    return best->id;
}
