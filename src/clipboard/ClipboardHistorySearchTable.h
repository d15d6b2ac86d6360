#pragma once

#include "clipboard/ClipboardHistoryQuery.h"
#include "clipboard/ClipboardHistorySearch.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_map>
#include <vector>

// The search entries of the stored items, kept in history order as they change, so that a query
// neither sorts the history nor chases each entry's keys through the heap: one pass over a
// compact table and one buffer of the keys of Latin-1 text. In memory only; touched on the
// store's queue.
class ClipboardHistorySearchTable {
public:
    bool contains(const QString& id) const { return m_entries.count(id) != 0; }
    const ClipboardHistorySearchEntry* find(const QString& id) const
    {
        const auto found = m_entries.find(id);
        return found == m_entries.end() ? nullptr : found->second.get();
    }
    qsizetype size() const { return qsizetype(m_entries.size()); }
    // Adds the entry, replacing the one of the same id.
    void insert(ClipboardHistorySearchEntry entry);
    void remove(const QString& id);
    // Drops the entries of tagged items (a tag changed); returns their ids.
    QStringList removeTagged();

    struct Matches {
        qsizetype total = 0;
        QStringList ids;  // those at [offset, offset + limit) of the matches
    };
    // The entries that pass the query's filter and tag filter and match the search, newest first:
    // all counted, the ids of the asked range kept.
    Matches matches(const ClipboardHistoryQuery& query, const ClipboardHistoryEntryQuery& text,
                    const QSet<ClipboardHistoryTypeSearchFilter>& typeFilters, qint64 offset, qint64 limit) const;

private:
    enum Flag : quint32 {
        searchable = 1,
        files = 2,
        favorite = 4,
        tagged = 8,
        // Its only key is in the key buffer; otherwise the entry's own keys are matched.
        singleNarrowKey = 16,
    };
    struct Slot {
        quint64 mask;
        quint64 keyOffset;
        quint32 keyLength;
        quint32 flags;
        const ClipboardHistorySearchEntry* entry;
    };
    // History order is newest first; the table holds it oldest first, so captures append.
    static bool olderThan(const ClipboardHistorySearchEntry& a, const ClipboardHistorySearchEntry& b);
    std::vector<Slot>::iterator slotOf(const ClipboardHistorySearchEntry& entry);
    void compactKeys();

    std::unordered_map<QString, std::unique_ptr<ClipboardHistorySearchEntry>> m_entries;
    std::vector<Slot> m_order;
    std::vector<char> m_keys;
    size_t m_unusedKeyBytes = 0;
};
