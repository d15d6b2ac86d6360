#include "clipboard/ClipboardHistoryDatabase.h"
#include "clipboard/ClipboardHistoryStore.h"
#include "clipboard/ClipboardHistoryStoreAccess.h"
#include "clipboard/ClipboardHistoryTagName.h"
#include "foundation/Uuid.h"

namespace {

const QString storeTagsColumns = QStringLiteral("SELECT id AS tag_id,\n"
                                                "       name AS tag_name,\n"
                                                "       color_index AS tag_color_index,\n"
                                                "       sort_order AS tag_sort_order,\n"
                                                "       created_at AS tag_created_at,\n"
                                                "       updated_at AS tag_updated_at\n"
                                                "FROM clipboard_history_tags\n");

std::optional<ClipboardHistoryTag> storeTagsFirst(SqliteStatement& statement)
{
    while (statement.step())
        if (auto tag = ClipboardHistoryDatabase::decodeTagRow(statement)) return tag;
    return std::nullopt;
}

qint64 storeTagsInteger(SqliteDatabase& db, const QString& sql)
{
    const SqliteValue value = db.scalar(sql);
    return std::holds_alternative<qint64>(value) ? std::get<qint64>(value) : 0;
}

}  // namespace

// MARK: - Primitives

std::optional<ClipboardHistoryTag> ClipboardHistoryStore::fetchTag(Access& access, const QString& tagID)
{
    SqliteStatement statement = access.db.prepare(storeTagsColumns + QStringLiteral("WHERE id = ?\nLIMIT 1"));
    statement.bindAll({tagID.toUpper()});
    return storeTagsFirst(statement);
}

std::optional<ClipboardHistoryTag> ClipboardHistoryStore::fetchTagByName(Access& access, const QString& name)
{
    SqliteStatement statement =
        access.db.prepare(storeTagsColumns + QStringLiteral("WHERE name = ? COLLATE NOCASE\nLIMIT 1"));
    statement.bindAll({name});
    return storeTagsFirst(statement);
}

QList<ClipboardHistoryTag> ClipboardHistoryStore::fetchAllTags(Access& access)
{
    SqliteStatement statement = access.db.prepare(
        storeTagsColumns + QStringLiteral("ORDER BY sort_order ASC, created_at ASC, name COLLATE NOCASE ASC"));
    QList<ClipboardHistoryTag> tags;
    while (statement.step())
        if (auto tag = ClipboardHistoryDatabase::decodeTagRow(statement)) tags.append(*tag);
    return tags;
}

void ClipboardHistoryStore::insertTag(Access& access, const ClipboardHistoryTag& tag)
{
    access.db.execute(QStringLiteral("INSERT INTO clipboard_history_tags (\n"
                                     "    id, name, color_index, sort_order, created_at, updated_at\n)\n"
                                     "VALUES (?, ?, ?, ?, ?, ?)"),
                      {tag.id.toUpper(), tag.name, tag.colorIndex, tag.sortOrder, tag.createdAt, tag.updatedAt});
}

void ClipboardHistoryStore::updateTag(Access& access, const ClipboardHistoryTag& tag)
{
    access.db.execute(QStringLiteral("UPDATE clipboard_history_tags\n"
                                     "SET name = ?,\n    color_index = ?,\n    sort_order = ?,\n    updated_at = ?\n"
                                     "WHERE id = ?"),
                      {tag.name, tag.colorIndex, tag.sortOrder, tag.updatedAt, tag.id.toUpper()});
}

// MARK: - Public operations

std::optional<ClipboardHistoryTag> ClipboardHistoryStore::createTag(const QString& name)
{
    const auto normalized = normalizedClipboardHistoryTagName(name);
    if (!normalized) return std::nullopt;
    bool created = false;
    auto tag = perform<std::optional<ClipboardHistoryTag>>(true, [&](Access& access) {
        if (auto existing = fetchTagByName(access, *normalized)) return existing;
        ClipboardHistoryTag tag;
        tag.id = Uuid::make();
        tag.name = *normalized;
        tag.colorIndex = storeTagsInteger(access.db, QStringLiteral("SELECT COUNT(*) FROM clipboard_history_tags")) % 8;
        tag.sortOrder = storeTagsInteger(
            access.db, QStringLiteral("SELECT COALESCE(MAX(sort_order), -1) + 1 FROM clipboard_history_tags"));
        tag.createdAt = tag.updatedAt = access.now;
        insertTag(access, tag);
        enqueueTagSyncUpsert(access, tag.id);
        created = true;
        return std::optional<ClipboardHistoryTag>(tag);
    });
    if (!tag) return std::nullopt;
    if (created) postHistoryDidChange(ClipboardHistoryChangeSource::local);
    return *tag;
}

bool ClipboardHistoryStore::renameTag(const QString& tagID, const QString& name)
{
    const auto normalized = normalizedClipboardHistoryTagName(name);
    if (!normalized) return false;
    const bool changed = performWrite([&](Access& access) {
        auto tag = fetchTag(access, tagID);
        if (!tag || tag->name == *normalized) return false;
        tag->name = *normalized;
        tag->updatedAt = access.now;
        updateTag(access, *tag);
        enqueueTagSyncUpsert(access, tag->id);
        return true;
    });
    if (changed) postHistoryDidChange(ClipboardHistoryChangeSource::local);
    return changed;
}

void ClipboardHistoryStore::reorderTags(const QStringList& tagIDs)
{
    const bool changed = performWrite([&](Access& access) {
        bool any = false;
        for (qsizetype position = 0; position < tagIDs.size(); ++position) {
            auto tag = fetchTag(access, tagIDs[position]);
            if (!tag || tag->sortOrder == position) continue;
            tag->sortOrder = position;
            tag->updatedAt = access.now;
            updateTag(access, *tag);
            enqueueTagSyncUpsert(access, tag->id);
            any = true;
        }
        return any;
    });
    if (changed) postHistoryDidChange(ClipboardHistoryChangeSource::local);
}

bool ClipboardHistoryStore::deleteTag(const QString& tagID)
{
    const bool deleted = performWrite([&](Access& access) {
        access.db.execute(QStringLiteral("DELETE FROM clipboard_history_tags WHERE id = ?"), {tagID.toUpper()});
        if (access.db.changes() < 1) return false;
        recordTagSyncDeletion(access, tagID.toUpper());
        return true;
    });
    if (deleted) postHistoryDidChange(ClipboardHistoryChangeSource::local);
    return deleted;
}

bool ClipboardHistoryStore::setTag(const QString& tagID, const QString& itemID, bool assigned)
{
    const bool changed = performWrite([&](Access& access) {
        const auto tag = fetchTag(access, tagID);
        auto item = fetchItem(access, itemID);
        if (!tag || !item) return false;
        if (assigned)
            access.db.execute(QStringLiteral("INSERT OR IGNORE INTO clipboard_history_item_tags (\n"
                                             "    item_id, tag_id, created_at\n)\nVALUES (?, ?, ?)"),
                              {item->id.toUpper(), tag->id, access.now});
        else
            access.db.execute(
                QStringLiteral("DELETE FROM clipboard_history_item_tags WHERE item_id = ? AND tag_id = ?"),
                {item->id.toUpper(), tag->id});
        if (access.db.changes() < 1) return false;
        item->updatedAt = access.now;
        item->tags = normalizedTagList(fetchTagsForItem(access, item->id));
        writeItem(access, *item);  // with no tag left, the (now empty) links are kept
        enqueueItemSyncUpsert(access, *item);
        return true;
    });
    if (changed) postHistoryDidChange(ClipboardHistoryChangeSource::local);
    return changed;
}

bool ClipboardHistoryStore::removeAllTags(const QString& itemID)
{
    const bool changed = performWrite([&](Access& access) {
        auto item = fetchItem(access, itemID);
        if (!item) return false;
        access.db.execute(QStringLiteral("DELETE FROM clipboard_history_item_tags WHERE item_id = ?"),
                          {item->id.toUpper()});
        if (access.db.changes() < 1) return false;
        item->updatedAt = access.now;
        item->tags.clear();
        writeItem(access, *item);  // no links left, so none are kept
        enqueueItemSyncUpsert(access, *item);
        return true;
    });
    if (changed) postHistoryDidChange(ClipboardHistoryChangeSource::local);
    return changed;
}

QList<ClipboardHistoryTagSummary> ClipboardHistoryStore::tagSummaries(ClipboardHistoryQueryFilter filter)
{
    return perform<QList<ClipboardHistoryTagSummary>>(
               false,
               [&](Access& access) {
                   QString condition = QStringLiteral("1 = 1");
                   if (filter == ClipboardHistoryQueryFilter::text)
                       condition = QStringLiteral("items.has_searchable_text = 1");
                   else if (filter == ClipboardHistoryQueryFilter::files)
                       condition = QStringLiteral("items.has_file_content = 1");
                   else if (filter == ClipboardHistoryQueryFilter::favorites)
                       condition = QStringLiteral("items.is_favorite = 1");
                   SqliteStatement statement = access.db.prepare(
                       QStringLiteral("SELECT tags.id AS tag_id,\n"
                                      "       tags.name AS tag_name,\n"
                                      "       tags.color_index AS tag_color_index,\n"
                                      "       tags.sort_order AS tag_sort_order,\n"
                                      "       tags.created_at AS tag_created_at,\n"
                                      "       tags.updated_at AS tag_updated_at,\n"
                                      "       COUNT(items.id) AS item_count\n"
                                      "FROM clipboard_history_tags tags\n"
                                      "LEFT JOIN clipboard_history_item_tags item_tags ON item_tags.tag_id = tags.id\n"
                                      "LEFT JOIN clipboard_history_items items\n"
                                      "    ON items.id = item_tags.item_id AND ") +
                       condition +
                       QStringLiteral(
                           "\nGROUP BY tags.id\nORDER BY tags.sort_order ASC, tags.created_at ASC, tags.name "
                           "COLLATE NOCASE ASC"));
                   const int countColumn = statement.columnIndex("item_count");
                   QList<ClipboardHistoryTagSummary> summaries;
                   while (statement.step())
                       if (auto tag = ClipboardHistoryDatabase::decodeTagRow(statement))
                           summaries.append({*tag, statement.isNull(countColumn) ? 0 : statement.integer(countColumn)});
                   return summaries;
               })
        .value_or(QList<ClipboardHistoryTagSummary>{});
}

QList<ClipboardHistoryTag> ClipboardHistoryStore::allTags()
{
    return perform<QList<ClipboardHistoryTag>>(false, [&](Access& access) { return fetchAllTags(access); })
        .value_or(QList<ClipboardHistoryTag>{});
}
