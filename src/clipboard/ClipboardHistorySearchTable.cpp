#include "clipboard/ClipboardHistorySearchTable.h"

#include <algorithm>
#include <cstring>

namespace {

// Each query byte found after the previous one, as the entry's own narrow match does.
bool searchTableSubsequence(const char* in, size_t length, const QByteArray& query)
{
    const char* const end = in + length;
    for (const char c : query) {
        in = static_cast<const char*>(std::memchr(in, c, size_t(end - in)));
        if (!in) return false;
        ++in;
    }
    return true;
}

}  // namespace

bool ClipboardHistorySearchTable::olderThan(const ClipboardHistorySearchEntry& a, const ClipboardHistorySearchEntry& b)
{
    if (a.updatedAt != b.updatedAt) return a.updatedAt < b.updatedAt;
    if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
    return a.id > b.id;
}

std::vector<ClipboardHistorySearchTable::Slot>::iterator ClipboardHistorySearchTable::slotOf(
    const ClipboardHistorySearchEntry& entry)
{
    const auto place = std::lower_bound(m_order.begin(), m_order.end(), entry,
                                        [](const Slot& slot, const auto& e) { return olderThan(*slot.entry, e); });
    return place != m_order.end() && place->entry == &entry ? place : m_order.end();
}

void ClipboardHistorySearchTable::insert(ClipboardHistorySearchEntry entry)
{
    const QString id = entry.id;
    remove(id);
    auto owned = std::make_unique<ClipboardHistorySearchEntry>(std::move(entry));
    const ClipboardHistorySearchEntry* stored = owned.get();
    m_entries.emplace(id, std::move(owned));

    Slot slot{stored->characterMask, 0, 0, 0, stored};
    if (stored->hasSearchableText) slot.flags |= searchable;
    if (stored->hasFileContent) slot.flags |= files;
    if (stored->isFavorite) slot.flags |= favorite;
    if (!stored->tagIDs.isEmpty()) slot.flags |= tagged;
    if (stored->narrowKeys.size() == 1 && stored->wideKeys.isEmpty()) {
        const QByteArray& key = stored->narrowKeys.constFirst();
        slot.flags |= singleNarrowKey;
        slot.keyOffset = m_keys.size();
        slot.keyLength = quint32(key.size());
        m_keys.insert(m_keys.end(), key.begin(), key.end());
    }
    // A new capture is the newest: appended without moving the rest.
    const auto place =
        m_order.empty() || olderThan(*m_order.back().entry, *stored)
            ? m_order.end()
            : std::upper_bound(m_order.begin(), m_order.end(), *stored,
                               [](const auto& e, const Slot& other) { return olderThan(e, *other.entry); });
    m_order.insert(place, slot);
}

void ClipboardHistorySearchTable::remove(const QString& id)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end()) return;
    const auto slot = slotOf(*found->second);
    if (slot != m_order.end()) {
        m_unusedKeyBytes += slot->keyLength;
        m_order.erase(slot);
    }
    m_entries.erase(found);
    if (m_unusedKeyBytes > 4096 && m_unusedKeyBytes > m_keys.size() / 2) compactKeys();
}

void ClipboardHistorySearchTable::compactKeys()
{
    std::vector<char> keys;
    keys.reserve(m_keys.size() - m_unusedKeyBytes);
    for (Slot& slot : m_order) {
        if (!(slot.flags & singleNarrowKey)) continue;
        const quint64 offset = keys.size();
        keys.insert(keys.end(), m_keys.begin() + qsizetype(slot.keyOffset),
                    m_keys.begin() + qsizetype(slot.keyOffset + slot.keyLength));
        slot.keyOffset = offset;
    }
    m_keys = std::move(keys);
    m_unusedKeyBytes = 0;
}

QStringList ClipboardHistorySearchTable::removeTagged()
{
    QStringList ids;
    for (const Slot& slot : m_order)
        if (slot.entry->hasTags) ids << slot.entry->id;
    for (const QString& id : ids) remove(id);
    return ids;
}

ClipboardHistorySearchTable::Matches ClipboardHistorySearchTable::matches(
    const ClipboardHistoryQuery& query, const ClipboardHistoryEntryQuery& text,
    const QSet<ClipboardHistoryTypeSearchFilter>& typeFilters, qint64 offset, qint64 limit) const
{
    quint32 required = 0;
    switch (query.filter) {
    case ClipboardHistoryQueryFilter::all: break;
    case ClipboardHistoryQueryFilter::text: required = searchable; break;
    case ClipboardHistoryQueryFilter::files: required = files; break;
    case ClipboardHistoryQueryFilter::favorites: required = favorite; break;
    }
    const bool byTag = query.tagFilter.kind == ClipboardHistoryTagQueryFilter::Case::tag;
    const bool untagged = query.tagFilter.kind == ClipboardHistoryTagQueryFilter::Case::untagged;
    const QString tagID = query.tagFilter.tagID.toUpper();
    const bool hasText = !text.text.isEmpty();
    const ClipboardHistoryEntryQuery noText{QString()};

    Matches found;
    const qint64 end = limit > 0 ? offset + limit : offset;
    const char* const keys = m_keys.data();
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
        const Slot& slot = *it;
        if ((slot.flags & required) != required) continue;
        if (untagged && (slot.flags & tagged)) continue;
        if (hasText && (slot.mask & text.mask) != text.mask) continue;
        if (byTag && !slot.entry->tagIDs.contains(tagID)) continue;
        if (slot.flags & singleNarrowKey) {
            // Its one key is Latin-1: a query with anything beyond cannot be in it.
            if (hasText &&
                (!text.isNarrow || !searchTableSubsequence(keys + slot.keyOffset, slot.keyLength, text.narrow)))
                continue;
            if (!typeFilters.isEmpty() && !clipboardHistoryEntryMatches(*slot.entry, noText, typeFilters)) continue;
        } else if (!clipboardHistoryEntryMatches(*slot.entry, text, typeFilters)) {
            continue;
        }
        if (found.total >= offset && found.total < end) found.ids << slot.entry->id;
        ++found.total;
    }
    return found;
}
