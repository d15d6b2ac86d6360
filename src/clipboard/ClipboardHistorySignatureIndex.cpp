#include "clipboard/ClipboardHistorySignatureIndex.h"

void ClipboardHistorySignatureIndex::upsert(const Entry& entry)
{
    remove(entry.id);
    m_byID.insert(entry.id, entry);
    if (!entry.digest.isEmpty()) m_byDigest[entry.digest].insert(entry.id);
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
    m_byID.erase(it);
}

void ClipboardHistorySignatureIndex::clear()
{
    m_byID.clear();
    m_byDigest.clear();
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
