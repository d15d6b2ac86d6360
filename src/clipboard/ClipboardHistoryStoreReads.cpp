#include "clipboard/ClipboardHistoryContentSignature.h"
#include "clipboard/ClipboardHistoryDatabase.h"
#include "clipboard/ClipboardHistoryPayloadCache.h"
#include "clipboard/ClipboardHistoryStore.h"
#include "clipboard/ClipboardHistoryStoreAccess.h"
#include "diagnostics/LogManager.h"
#include "foundation/Crypto.h"
#include "foundation/Queues.h"
#include "foundation/Uuid.h"

#include <cmath>

namespace {

void storeReadsLog(const QString& message)
{
    LogManager::logDiagnostic(message, QStringLiteral("ClipboardHistoryStore"), std::nullopt, true);
}

std::vector<SqliteValue> storeReadsArguments(const QList<QString>& arguments)
{
    return std::vector<SqliteValue>(arguments.begin(), arguments.end());
}

// The sealed document keeps whole seconds; the columns keep the exact time. Taking the column's
// value when it is the same second keeps the order of two copies made within one second when
// the item is written again unchanged.
double storeReadsExactDate(double documentDate, double columnDate)
{
    return std::floor(columnDate) == documentDate ? columnDate : documentDate;
}

}  // namespace

// MARK: - Rows

QList<ClipboardHistoryItem> ClipboardHistoryStore::fetchItems(Access& access, const QString& whereClause,
                                                              const QList<QString>& arguments,
                                                              std::optional<std::pair<qint64, qint64>> limitAndOffset)
{
    QString sql = QStringLiteral("SELECT id, payload, updated_at, created_at\nFROM clipboard_history_items\n") +
                  whereClause + QStringLiteral("\nORDER BY updated_at DESC, created_at DESC, id ASC");
    std::vector<SqliteValue> values = storeReadsArguments(arguments);
    if (limitAndOffset) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        values.emplace_back(limitAndOffset->first);
        values.emplace_back(limitAndOffset->second);
    }
    SqliteStatement statement = access.db.prepare(sql);
    statement.bindAll(values);
    QList<ClipboardHistoryItem> items;
    while (statement.step()) {
        if (statement.isNull(0)) throw StoreError::databaseError(ClipboardHistoryStoreMessages::itemIdMissing);
        if (statement.isNull(1)) throw StoreError::databaseError(ClipboardHistoryStoreMessages::itemPayloadMissing);
        const QString id = statement.text(0);
        const auto& keys = access.keys();
        if (!keys) throw StoreError::databaseError(ClipboardHistoryStoreMessages::encryptionKeyUnavailable);
        try {
            ClipboardHistoryItem item = openClipboardHistoryItemPayload(statement.blob(1), id, keys);
            item.updatedAt = storeReadsExactDate(item.updatedAt, statement.real(2));
            item.createdAt = storeReadsExactDate(item.createdAt, statement.real(3));
            items.append(std::move(item));
        } catch (const std::exception& error) {
            // One damaged row must not hide the whole history; it stays until the user deletes it.
            storeReadsLog(
                QStringLiteral("STORE skipped unreadable item %1: %2").arg(id, QString::fromUtf8(error.what())));
        }
    }
    return attachTags(access, std::move(items));
}

std::optional<ClipboardHistoryItem> ClipboardHistoryStore::fetchItem(Access& access, const QString& itemID)
{
    const auto items = fetchItems(access, QStringLiteral("WHERE id = ?"), {itemID.toUpper()}, std::make_pair(1, 0));
    if (items.isEmpty()) return std::nullopt;
    return items.first();
}

QList<ClipboardHistoryTag> ClipboardHistoryStore::fetchTagsForItem(Access& access, const QString& itemID)
{
    SqliteStatement statement = access.db.prepare(
        QStringLiteral("SELECT tags.id AS tag_id,\n"
                       "       tags.name AS tag_name,\n"
                       "       tags.color_index AS tag_color_index,\n"
                       "       tags.sort_order AS tag_sort_order,\n"
                       "       tags.created_at AS tag_created_at,\n"
                       "       tags.updated_at AS tag_updated_at\n"
                       "FROM clipboard_history_item_tags item_tags\n"
                       "JOIN clipboard_history_tags tags ON tags.id = item_tags.tag_id\n"
                       "WHERE item_tags.item_id = ?\n"
                       "ORDER BY tags.sort_order ASC, tags.created_at ASC, tags.name COLLATE NOCASE ASC"));
    statement.bindAll({itemID.toUpper()});
    QList<ClipboardHistoryTag> tags;
    while (statement.step())
        if (auto tag = ClipboardHistoryDatabase::decodeTagRow(statement)) tags.append(*tag);
    return tags;
}

QList<ClipboardHistoryItem> ClipboardHistoryStore::attachTags(Access& access, QList<ClipboardHistoryItem> items)
{
    if (items.isEmpty()) return items;
    QHash<QString, QList<ClipboardHistoryTag>> groups;
    // SQLite allows 32766 parameters; larger reads go in chunks with the same order.
    constexpr qsizetype chunk = 30000;
    for (qsizetype start = 0; start < items.size(); start += chunk) {
        const qsizetype count = std::min(chunk, items.size() - start);
        QStringList placeholders;
        std::vector<SqliteValue> values;
        for (qsizetype i = 0; i < count; ++i) {
            placeholders << QStringLiteral("?");
            values.emplace_back(items[start + i].id.toUpper());
        }
        SqliteStatement statement = access.db.prepare(
            QStringLiteral("SELECT item_tags.item_id AS item_id,\n"
                           "       tags.id AS tag_id,\n"
                           "       tags.name AS tag_name,\n"
                           "       tags.color_index AS tag_color_index,\n"
                           "       tags.sort_order AS tag_sort_order,\n"
                           "       tags.created_at AS tag_created_at,\n"
                           "       tags.updated_at AS tag_updated_at\n"
                           "FROM clipboard_history_item_tags item_tags\n"
                           "JOIN clipboard_history_tags tags ON tags.id = item_tags.tag_id\n"
                           "WHERE item_tags.item_id IN (") +
            placeholders.join(QStringLiteral(", ")) +
            QStringLiteral(")\nORDER BY tags.sort_order ASC, tags.created_at ASC, tags.name COLLATE NOCASE ASC"));
        statement.bindAll(values);
        while (statement.step()) {
            if (statement.isNull(0)) continue;
            const QString itemID = statement.text(0);
            if (!Uuid::isValid(itemID)) continue;
            if (auto tag = ClipboardHistoryDatabase::decodeTagRow(statement)) groups[itemID.toUpper()].append(*tag);
        }
    }
    for (ClipboardHistoryItem& item : items) item.tags = groups.value(item.id.toUpper());
    return items;
}

std::optional<ClipboardHistoryItem> ClipboardHistoryStore::fetchItemByContentHash(Access& access,
                                                                                  const QString& rawHash)
{
    const QString keyed = access.keyedHash(rawHash);
    auto items = fetchItems(access, QStringLiteral("WHERE content_hash = ?"), {keyed}, std::make_pair(1, 0));
    if (items.isEmpty() && keyed != rawHash)
        items = fetchItems(access, QStringLiteral("WHERE content_hash = ?"), {rawHash}, std::make_pair(1, 0));
    if (items.isEmpty()) return std::nullopt;
    return items.first();
}

std::optional<ClipboardHistoryItem> ClipboardHistoryStore::findEquivalentItem(Access& access,
                                                                              const ClipboardHistoryItem& item)
{
    const auto signature = clipboardHistoryContentSignature(item);
    if (!signature) return std::nullopt;
    const auto& keys = access.keys();
    if (!keys) throw StoreError::databaseError(ClipboardHistoryStoreMessages::encryptionKeyUnavailable);
    // The index answers as reading the whole history newest first would; a capture that comes
    // before the background build has finished completes it here, once.
    while (!m_signatureIndex.complete) runIndexSlice(access, 1024);
    const auto id =
        m_signatureIndex.findEquivalent(access.signatureDigest(*signature), item.id.toUpper(), item.contentHash);
    if (!id) return std::nullopt;
    return fetchItem(access, *id);
}

QStringList ClipboardHistoryStore::oldestItemIDs(Access& access, const QString& whereClause,
                                                 const QList<QString>& arguments, std::optional<qint64> limit)
{
    QString sql = QStringLiteral("SELECT id\nFROM clipboard_history_items\n") + whereClause +
                  QStringLiteral("\nORDER BY updated_at ASC, created_at ASC, id ASC");
    std::vector<SqliteValue> values = storeReadsArguments(arguments);
    if (limit) {
        sql += QStringLiteral(" LIMIT ?");
        values.emplace_back(*limit);
    }
    SqliteStatement statement = access.db.prepare(sql);
    statement.bindAll(values);
    QStringList ids;
    while (statement.step()) {
        if (statement.isNull(0)) continue;
        const QString id = statement.text(0);
        if (Uuid::isValid(id)) ids << id.toUpper();
    }
    return ids;
}

qint64 ClipboardHistoryStore::countRows(Access& access, const QString& whereClause, const QList<QString>& arguments)
{
    SqliteStatement statement =
        access.db.prepare(QStringLiteral("SELECT COUNT(*)\nFROM clipboard_history_items\n") + whereClause);
    statement.bindAll(storeReadsArguments(arguments));
    return statement.step() && !statement.isNull(0) ? statement.integer(0) : 0;
}

std::pair<QString, QList<QString>> ClipboardHistoryStore::whereClause(const ClipboardHistoryQuery& query)
{
    QStringList conditions;
    QList<QString> arguments;
    switch (query.filter) {
    case ClipboardHistoryQueryFilter::all: break;
    case ClipboardHistoryQueryFilter::text: conditions << QStringLiteral("has_searchable_text = 1"); break;
    case ClipboardHistoryQueryFilter::files: conditions << QStringLiteral("has_file_content = 1"); break;
    case ClipboardHistoryQueryFilter::favorites: conditions << QStringLiteral("is_favorite = 1"); break;
    }
    switch (query.tagFilter.kind) {
    case ClipboardHistoryTagQueryFilter::Case::tag:
        conditions << QStringLiteral("EXISTS (SELECT 1 FROM clipboard_history_item_tags WHERE item_id = "
                                     "clipboard_history_items.id AND tag_id = ?)");
        arguments << query.tagFilter.tagID.toUpper();
        break;
    case ClipboardHistoryTagQueryFilter::Case::all: break;
    case ClipboardHistoryTagQueryFilter::Case::untagged:
        conditions << QStringLiteral("NOT EXISTS (SELECT 1 FROM clipboard_history_item_tags WHERE item_id = "
                                     "clipboard_history_items.id)");
        break;
    }
    if (conditions.isEmpty()) return {};
    return {QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND ")), arguments};
}

// MARK: - Index

bool ClipboardHistoryStore::runIndexSlice(Access& access, int rows)
{
    if (m_signatureIndex.complete) return false;
    const auto& keys = access.keys();
    if (!keys) throw StoreError::databaseError(ClipboardHistoryStoreMessages::encryptionKeyUnavailable);
    SqliteStatement statement = access.db.prepare(
        QStringLiteral("SELECT rowid, id, payload, updated_at, created_at FROM clipboard_history_items "
                       "WHERE rowid >= ? ORDER BY rowid LIMIT ?"));
    statement.bindAll({m_signatureIndex.nextRowID, qint64(rows)});
    int read = 0;
    QList<ClipboardHistoryItem> opened;
    while (statement.step()) {
        ++read;
        m_signatureIndex.nextRowID = statement.integer(0) + 1;
        if (statement.isNull(1) || statement.isNull(2)) continue;
        const QString id = statement.text(1).toUpper();
        ClipboardHistorySignatureIndex::Entry entry{id, QString(), QByteArray(), statement.real(3), statement.real(4)};
        try {
            const ClipboardHistoryItem item =
                openClipboardHistoryItemPayload(statement.blob(2), statement.text(1), keys);
            entry.rawContentHash = item.contentHash;
            ClipboardHistoryItem exact = item;
            exact.updatedAt = statement.real(3);
            exact.createdAt = statement.real(4);
            opened.append(exact);
            if (const auto signature = clipboardHistoryContentSignature(item))
                entry.digest = Crypto::hmacSha256(keys->contentHashKey(), signature->toUtf8());
        } catch (const std::exception&) {
            // Unreadable rows never match, as a full read would skip them.
        }
        m_signatureIndex.upsert(entry);
    }
    statement.reset();
    for (const ClipboardHistoryItem& item : attachTags(access, opened))
        if (!m_searchEntries.contains(item.id.toUpper()) && !m_staleSearchEntries.contains(item.id.toUpper())) {
            m_searchEntries.insert(ClipboardHistorySearchEntry::fromItem(item));
        }
    if (read < rows) m_signatureIndex.complete = true;
    return !m_signatureIndex.complete;
}

void ClipboardHistoryStore::scheduleIndexSlice()
{
    // One slice per turn of the queue, so captures and page reads interleave with the build.
    m_queue->async([this] {
        if (!m_database || m_signatureIndex.complete) return;
        Access access(*m_database);
        bool more = false;
        try {
            more = m_database->read([&] { return runIndexSlice(access, 512); });
        } catch (const std::exception& error) {
            storeReadsLog(QStringLiteral("STORE index build paused: %1").arg(QString::fromUtf8(error.what())));
            return;  // no key now: findEquivalentItem builds it when a key is there
        }
        if (more) scheduleIndexSlice();
    });
}

void ClipboardHistoryStore::completeIndexes()
{
    perform<bool>(false, [&](Access& access) {
        while (runIndexSlice(access, 1024)) {}
        return true;
    });
}

bool ClipboardHistoryStore::isSignatureIndexComplete()
{
    if (!m_database) return false;
    bool complete = false;
    m_queue->sync([&] { complete = m_signatureIndex.complete; });
    return complete;
}

// MARK: - Public reads

ClipboardHistoryPage ClipboardHistoryStore::fetchPage(const ClipboardHistoryQuery& query)
{
    const qint64 limit = std::max<qint64>(0, query.limit);
    const qint64 offset = std::max<qint64>(0, query.offset);
    const auto search = ClipboardHistoryParsedSearch::parse(query.searchText.trimmed());
    const auto work = [&](Access& access) {
        ClipboardHistoryPage page;
        page.offset = offset;
        if (!search.isEmpty()) {
            const auto matches = searchMatches(access, query, search, offset, limit);
            page.totalCount = matches.total;
            page.items = fetchItemsByID(access, matches.ids);
            return page;
        }
        const auto [where, arguments] = whereClause(query);
        if (where.isEmpty() && m_signatureIndex.complete) {
            // The whole history: the index holds every row in order, so the page's rows are
            // found without stepping over the offset's rows.
            page.totalCount = m_signatureIndex.size();
            page.items = fetchItemsByID(access, m_signatureIndex.idsInHistoryOrder(offset, limit));
            return page;
        }
        page.totalCount = countRows(access, where, arguments);
        page.items = fetchItems(access, where, arguments, std::make_pair(limit, offset));
        return page;
    };
    return perform<ClipboardHistoryPage>(false, work).value_or(ClipboardHistoryPage{});
}

void ClipboardHistoryStore::fetchPageAsync(const ClipboardHistoryQuery& query,
                                           std::function<void(ClipboardHistoryPage)> completion)
{
    if (!m_database) {
        MainQueue::async([completion = std::move(completion)] { completion(ClipboardHistoryPage{}); });
        return;
    }
    m_queue->async([this, query, completion = std::move(completion)]() mutable {
        continueFetchPage(query, std::move(completion));
    });
}

void ClipboardHistoryStore::continueFetchPage(const ClipboardHistoryQuery& query,
                                              std::function<void(ClipboardHistoryPage)> completion)
{
    // Only a search needs the keys; one slice a turn lets captures and page reads in between.
    if (!ClipboardHistoryParsedSearch::parse(query.searchText.trimmed()).isEmpty() && !m_signatureIndex.complete) {
        Access access(*m_database);
        bool more = false;
        try {
            more = m_database->read([&] { return runIndexSlice(access, 512); });
        } catch (const std::exception&) {
            // No key now: the page read below fails as the blocking one does.
        }
        if (more) {
            m_queue->async([this, query, completion = std::move(completion)]() mutable {
                continueFetchPage(query, std::move(completion));
            });
            return;
        }
    }
    ClipboardHistoryPage page = fetchPage(query);
    MainQueue::async([completion = std::move(completion), page = std::move(page)] { completion(page); });
}

qint64 ClipboardHistoryStore::countItems(const ClipboardHistoryQuery& query)
{
    const auto search = ClipboardHistoryParsedSearch::parse(query.searchText.trimmed());
    const auto work = [&](Access& access) -> qint64 {
        if (!search.isEmpty()) return qint64(searchMatches(access, query, search, 0, 0).total);
        const auto [where, arguments] = whereClause(query);
        return countRows(access, where, arguments);
    };
    return perform<qint64>(false, work).value_or(0);
}

void ClipboardHistoryStore::refreshSearchEntries(Access& access)
{
    if (m_staleSearchEntries.isEmpty()) return;
    const QStringList stale(m_staleSearchEntries.begin(), m_staleSearchEntries.end());
    m_staleSearchEntries.clear();
    // Rows that are gone or do not open simply get no entry, as a full read would skip them.
    for (const ClipboardHistoryItem& item : fetchItemsByID(access, stale))
        m_searchEntries.insert(ClipboardHistorySearchEntry::fromItem(item));
}

ClipboardHistorySearchTable::Matches ClipboardHistoryStore::searchMatches(Access& access,
                                                                          const ClipboardHistoryQuery& query,
                                                                          const ClipboardHistoryParsedSearch& search,
                                                                          qint64 offset, qint64 limit)
{
    const ClipboardHistoryEntryQuery normalizedQuery(normalizedSearchKey(search.text));
    if (m_signatureIndex.complete) {
        // Warm: every readable row has its entry, in history order; filter and match without SQL.
        refreshSearchEntries(access);
        return m_searchEntries.matches(query, normalizedQuery, search.typeFilters, offset, limit);
    }
    // Cold: the rows of the filter from SQL, entries made for those not seen yet.
    const auto [where, arguments] = whereClause(query);
    SqliteStatement statement =
        access.db.prepare(QStringLiteral("SELECT id\nFROM clipboard_history_items\n") + where +
                          QStringLiteral("\nORDER BY updated_at DESC, created_at DESC, id ASC"));
    statement.bindAll(std::vector<SqliteValue>(arguments.begin(), arguments.end()));
    QStringList ids;
    QStringList missing;
    while (statement.step()) {
        if (statement.isNull(0)) continue;
        const QString id = statement.text(0).toUpper();
        ids << id;
        if (!m_searchEntries.contains(id)) missing << id;
    }
    statement.reset();
    for (const ClipboardHistoryItem& item : fetchItemsByID(access, missing)) {
        m_searchEntries.insert(ClipboardHistorySearchEntry::fromItem(item));
        m_staleSearchEntries.remove(item.id.toUpper());
    }
    ClipboardHistorySearchTable::Matches matches;
    for (const QString& id : ids) {
        const ClipboardHistorySearchEntry* entry = m_searchEntries.find(id);
        if (!entry || !clipboardHistoryEntryMatches(*entry, normalizedQuery, search.typeFilters)) continue;
        if (matches.total >= offset && matches.total < offset + limit) matches.ids << id;
        ++matches.total;
    }
    return matches;
}

QList<ClipboardHistoryItem> ClipboardHistoryStore::fetchItemsByID(Access& access, const QStringList& ids)
{
    QList<ClipboardHistoryItem> items;
    constexpr qsizetype chunk = 30000;
    for (qsizetype start = 0; start < ids.size(); start += chunk) {
        const QStringList part = ids.mid(start, chunk);
        QStringList placeholders;
        for (qsizetype i = 0; i < part.size(); ++i) placeholders << QStringLiteral("?");
        items += fetchItems(
            access, QStringLiteral("WHERE id IN (") + placeholders.join(QStringLiteral(", ")) + QLatin1Char(')'), part,
            std::nullopt);
    }
    // Back into the order asked for.
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < ids.size(); ++i) position.insert(ids[i], i);
    std::sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
        return position.value(a.id.toUpper()) < position.value(b.id.toUpper());
    });
    return items;
}

std::optional<ClipboardHistoryItem> ClipboardHistoryStore::itemAtIndex(qint64 index)
{
    if (index < 0) return std::nullopt;
    ClipboardHistoryQuery query;
    query.limit = 1;
    query.offset = index;
    const auto page = fetchPage(query);
    if (page.items.isEmpty()) return std::nullopt;
    return page.items.first();
}

std::optional<ClipboardHistoryItem> ClipboardHistoryStore::item(const QString& itemID)
{
    return perform<std::optional<ClipboardHistoryItem>>(false,
                                                        [&](Access& access) { return fetchItem(access, itemID); })
        .value_or(std::nullopt);
}

std::optional<ClipboardHistoryItem> ClipboardHistoryStore::itemWithCachedContent(const QString& itemID)
{
    return perform<std::optional<ClipboardHistoryItem>>(
               false,
               [&](Access& access) {
                   auto found = fetchItem(access, itemID);
                   if (!found) return found;
                   if (found->payloads.isEmpty()) {
                       const auto payloads = ClipboardHistoryPayloadCache::readPayloads(found->id, access.keys());
                       if (!payloads.isEmpty()) found->payloads = payloads;
                   }
                   if (!found->previewImageDataBase64) {
                       if (const auto preview = ClipboardHistoryPayloadCache::preview(found->id, access.keys())) {
                           found->previewImageDataBase64 = preview->first;
                           found->previewImageTypeIdentifier = preview->second;
                       }
                   }
                   return found;
               })
        .value_or(std::nullopt);
}

ClipboardHistoryStorageUsage ClipboardHistoryStore::storageUsage(qint64 limit)
{
    return perform<ClipboardHistoryStorageUsage>(false,
                                                 [&](Access& access) {
                                                     ClipboardHistoryStorageUsage usage;
                                                     usage.totalCount = countRows(access, QString(), {});
                                                     usage.favoriteCount =
                                                         countRows(access, QStringLiteral("WHERE is_favorite = 1"), {});
                                                     usage.nonFavoriteCount =
                                                         std::max<qint64>(0, usage.totalCount - usage.favoriteCount);
                                                     usage.limit = limit;
                                                     return usage;
                                                 })
        .value_or(ClipboardHistoryStorageUsage{0, 0, 0, limit});
}

namespace {

std::pair<QString, QList<QString>> storeReadsNonFavoriteScope(const ClipboardHistoryQuery& query)
{
    auto [where, arguments] = ClipboardHistoryStore::whereClause(query);
    where = where.isEmpty() ? QStringLiteral("WHERE is_favorite = 0") : where + QStringLiteral(" AND is_favorite = 0");
    return {where, arguments};
}

}  // namespace

qint64 ClipboardHistoryStore::countDeletableItems(const ClipboardHistoryQuery& query)
{
    return perform<qint64>(false,
                           [&](Access& access) {
                               const auto [where, arguments] = storeReadsNonFavoriteScope(query);
                               return countRows(access, where, arguments);
                           })
        .value_or(0);
}

bool ClipboardHistoryStore::deleteItemsMatching(const ClipboardHistoryQuery& query)
{
    const bool deleted = performWrite([&](Access& access) {
        const auto [where, arguments] = storeReadsNonFavoriteScope(query);
        return deleteItems(access, oldestItemIDs(access, where, arguments, std::nullopt), true);
    });
    if (deleted) postHistoryDidChange(ClipboardHistoryChangeSource::local);
    return deleted;
}

bool ClipboardHistoryStore::deleteFavoritesMatching(const ClipboardHistoryQuery& query)
{
    ClipboardHistoryQuery favorites = query;
    favorites.filter = ClipboardHistoryQueryFilter::favorites;
    const bool deleted = performWrite([&](Access& access) {
        const auto [where, arguments] = whereClause(favorites);
        return deleteItems(access, oldestItemIDs(access, where, arguments, std::nullopt), true);
    });
    if (deleted) postHistoryDidChange(ClipboardHistoryChangeSource::local);
    return deleted;
}

std::optional<QString> ClipboardHistoryStore::equivalentItemID(const ClipboardHistoryItem& item)
{
    return perform<std::optional<QString>>(false,
                                           [&](Access& access) -> std::optional<QString> {
                                               const auto found = findEquivalentItem(access, item);
                                               if (!found) return std::nullopt;
                                               return found->id;
                                           })
        .value_or(std::nullopt);
}
