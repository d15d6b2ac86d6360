#include "clipboard/ClipboardHistoryContentSignature.h"
#include "clipboard/ClipboardHistoryStore.h"
#include "clipboard/ClipboardHistoryStoreAccess.h"
#include "diagnostics/LogManager.h"
#include "foundation/Uuid.h"

namespace {

void storeRemoteLog(const QString& message)
{
    LogManager::logDiagnostic(message, QStringLiteral("ClipboardHistoryStore"), std::nullopt, true);
}

std::optional<double> storeRemoteLatestDate(std::optional<double> a, std::optional<double> b)
{
    if (!a) return b;
    if (!b) return a;
    return std::max(*a, *b);
}

QStringList storeRemoteUnion(const QStringList& first, const QStringList& second)
{
    QStringList result;
    for (const QString& value : first + second)
        if (!result.contains(value)) result << value;
    return result;
}

QList<ClipboardHistoryTag> storeRemoteTagsAdding(const QList<ClipboardHistoryTag>& local,
                                                 const QList<ClipboardHistoryTag>& remote)
{
    QList<ClipboardHistoryTag> tags = local;
    for (const auto& tag : remote) {
        const bool known = std::any_of(local.begin(), local.end(), [&](const auto& t) { return t.id == tag.id; });
        if (!known) tags << tag;
    }
    return tags;
}

QSet<QString> storeRemoteTagIDs(const QList<ClipboardHistoryTag>& tags)
{
    QSet<QString> ids;
    for (const auto& tag : tags) ids.insert(tag.id.toUpper());
    return ids;
}

}  // namespace

ClipboardHistoryItem ClipboardHistoryStore::mergeEquivalentItem(const ClipboardHistoryItem& local,
                                                                const ClipboardHistoryItem& remote, double now)
{
    ClipboardHistoryItem merged = local;
    merged.contentHash = remote.contentHash;
    if (merged.preview.isEmpty()) merged.preview = remote.preview;
    if (!merged.fullText) merged.fullText = remote.fullText;
    if (merged.localFilePaths.isEmpty()) merged.localFilePaths = remote.localFilePaths;
    if (merged.localFileBookmarkDataBase64s.isEmpty())
        merged.localFileBookmarkDataBase64s = remote.localFileBookmarkDataBase64s;
    merged.localDirectoryPaths.clear();
    merged.remoteURLStrings = storeRemoteUnion(local.remoteURLStrings, remote.remoteURLStrings);
    if (remote.sourceAppBundleID) merged.sourceAppBundleID = remote.sourceAppBundleID;
    if (remote.sourceAppName) merged.sourceAppName = remote.sourceAppName;
    merged.typeIdentifiers = storeRemoteUnion(local.typeIdentifiers, remote.typeIdentifiers);
    if (!merged.previewImageDataBase64) merged.previewImageDataBase64 = remote.previewImageDataBase64;
    if (!merged.previewImageTypeIdentifier) merged.previewImageTypeIdentifier = remote.previewImageTypeIdentifier;
    merged.itemCount = std::max(local.itemCount, remote.itemCount);
    merged.byteCount = std::max(local.byteCount, remote.byteCount);
    if (merged.payloads.isEmpty()) merged.payloads = remote.payloads;
    merged.createdAt = std::min(local.createdAt, remote.createdAt);
    merged.updatedAt = now;
    merged.lastPastedAt = storeRemoteLatestDate(local.lastPastedAt, remote.lastPastedAt);
    merged.copyCount = std::max(local.copyCount, remote.copyCount);
    merged.pasteCount = std::max(local.pasteCount, remote.pasteCount);
    merged.isFavorite = local.isFavorite || remote.isFavorite;
    merged.tags = normalizedTagList(storeRemoteTagsAdding(local.tags, remote.tags));
    return merged;
}

void ClipboardHistoryStore::clearRecordName(Access& access, const QString& recordName)
{
    access.db.execute(QStringLiteral("DELETE FROM clipboard_history_sync_tombstones WHERE record_name = ?"),
                      {recordName});
    access.db.execute(QStringLiteral("DELETE FROM clipboard_history_sync_outbox WHERE record_name = ?"), {recordName});
}

QList<ClipboardHistoryTag> ClipboardHistoryStore::replaceItemTagsExactly(Access& access, const QString& itemID,
                                                                         const QList<ClipboardHistoryTag>& tags)
{
    access.db.execute(QStringLiteral("DELETE FROM clipboard_history_item_tags WHERE item_id = ?"), {itemID.toUpper()});
    QList<ClipboardHistoryTag> usable;
    for (const ClipboardHistoryTag& tag : normalizedTagList(tags)) {
        if (auto known = fetchTag(access, tag.id)) {
            usable << *known;
            continue;
        }
        try {
            access.db.write([&] { insertTag(access, tag); });
            usable << tag;
        } catch (const SqliteError& error) {
            storeRemoteLog(
                QStringLiteral("SYNC skipped tag %1 of item %2: %3").arg(tag.id, itemID.toUpper(), error.description));
        }
    }
    return usable;
}

bool ClipboardHistoryStore::applyRemoteItem(const ClipboardHistoryItem& remote, const QString& recordName)
{
    return performWrite([&](Access& access) {
        std::optional<ClipboardHistoryItem> local = fetchItemByContentHash(access, remote.contentHash);
        if (!local) local = fetchItem(access, remote.id);
        // The links become exactly the item's tags: none when it has none.
        const auto writeRemote = [&](ClipboardHistoryItem item) {
            item.tags = replaceItemTagsExactly(access, item.id, item.tags);
            writeItem(access, item);
        };
        if (!local) {
            if (const auto equivalent = findEquivalentItem(access, remote)) {
                const QString equivalentName = clipboardHistoryItemRecordName(*equivalent, access.keys());
                writeRemote(mergeEquivalentItem(*equivalent, remote, access.now));
                clearRecordName(access, equivalentName);
            } else {
                writeRemote(remote);
            }
            clearRecordName(access, recordName);
            return true;
        }
        if (local->updatedAt > remote.updatedAt) {
            // The local change is newer: it keeps its content and its pending upload, and takes
            // what the other device added.
            ClipboardHistoryItem merged = *local;
            bool changed = false;
            if (remote.isFavorite && !local->isFavorite) merged.isFavorite = changed = true;
            if (storeRemoteTagIDs(local->tags) != storeRemoteTagIDs(remote.tags)) {
                merged.tags = normalizedTagList(storeRemoteTagsAdding(local->tags, remote.tags));
                changed = true;
            }
            if (local->copyCount < remote.copyCount) {
                merged.copyCount = remote.copyCount;
                changed = true;
            }
            if (remote.lastPastedAt && (!local->lastPastedAt || *remote.lastPastedAt > *local->lastPastedAt)) {
                merged.lastPastedAt = remote.lastPastedAt;
                merged.pasteCount = std::max(local->pasteCount, remote.pasteCount);
                changed = true;
            }
            if (!remote.localFilePaths.isEmpty() && remote.localFilePaths != local->localFilePaths) {
                merged = merged.replacingLocalFiles(remote.localFilePaths, remote.localFileBookmarkDataBase64s);
                changed = true;
            }
            if (!changed) return false;
            merged.updatedAt = access.now;
            writeRemote(merged);
            enqueueItemSyncUpsert(access, merged);
            return true;
        }
        ClipboardHistoryItem replacement = remote;
        if (replacement.id.toUpper() != local->id.toUpper()) {
            // The same content under another id: keep one row, the remote one.
            deleteItems(access, {local->id}, false);
        }
        writeRemote(replacement);
        clearRecordName(access, recordName);
        return true;
    });
}

bool ClipboardHistoryStore::applyRemoteTag(const ClipboardHistoryTag& remote, const QString& recordName)
{
    return performWrite([&](Access& access) {
        const auto local = fetchTag(access, remote.id);
        if (local && local->updatedAt > remote.updatedAt) return false;
        try {
            access.db.write([&] {
                if (local)
                    updateTag(access, remote);
                else
                    insertTag(access, remote);
            });
        } catch (const SqliteError& error) {
            storeRemoteLog(QStringLiteral("SYNC skipped tag %1: %2").arg(remote.id, error.description));
            return false;
        }
        clearRecordName(access, recordName);
        return true;
    });
}

std::optional<QString> ClipboardHistoryStore::itemIDForRecordName(Access& access, const QString& recordName)
{
    const bool prefixed = recordName.startsWith(QLatin1String("item_"));
    const QString rest = prefixed ? recordName.mid(5) : recordName;
    if (prefixed) {
        SqliteStatement statement = access.db.prepare(
            QStringLiteral("SELECT id\nFROM clipboard_history_items\nWHERE content_hash = ?\nLIMIT 1"));
        statement.bindAll({clipboardHistoryKeyedHashPrefix + rest});
        if (statement.step() && !statement.isNull(0) && Uuid::isValid(statement.text(0)))
            return statement.text(0).toUpper();
    }
    if (Uuid::isValid(rest)) return rest.toUpper();
    return std::nullopt;
}

bool ClipboardHistoryStore::applyRemoteDeletion(const QString& recordName)
{
    return performWrite([&](Access& access) {
        bool changed = false;
        if (recordName.startsWith(QLatin1String("item_"))) {
            if (const auto id = itemIDForRecordName(access, recordName)) changed = deleteItems(access, {*id}, false);
        } else if (recordName.startsWith(QLatin1String("tag_"))) {
            const QString id = recordName.mid(4);
            if (Uuid::isValid(id)) {
                access.db.execute(QStringLiteral("DELETE FROM clipboard_history_tags WHERE id = ?"), {id.toUpper()});
                changed = access.db.changes() > 0;
            }
        }
        access.db.execute(QStringLiteral("DELETE FROM clipboard_history_sync_outbox WHERE record_name = ?"),
                          {recordName});
        return changed;
    });
}
