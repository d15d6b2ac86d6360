#pragma once

#include "clipboard/model/ClipboardHistoryItem.h"

#include <QList>
#include <QString>

enum class ClipboardHistoryQueryFilter { all, text, files, favorites };

// `tag` carries the tag's id.
struct ClipboardHistoryTagQueryFilter {
    enum class Case { tag, all, untagged };
    Case kind = Case::all;
    QString tagID;
    static ClipboardHistoryTagQueryFilter all() { return {}; }
    static ClipboardHistoryTagQueryFilter untagged() { return {Case::untagged, {}}; }
    static ClipboardHistoryTagQueryFilter tag(const QString& id) { return {Case::tag, id}; }
    bool operator==(const ClipboardHistoryTagQueryFilter&) const = default;
};

struct ClipboardHistoryQuery {
    ClipboardHistoryQueryFilter filter = ClipboardHistoryQueryFilter::all;
    ClipboardHistoryTagQueryFilter tagFilter;
    QString searchText;
    qint64 limit = 50;
    qint64 offset = 0;
    bool operator==(const ClipboardHistoryQuery&) const = default;
};

struct ClipboardHistoryPage {
    QList<ClipboardHistoryItem> items;
    qint64 totalCount = 0;
    qint64 offset = 0;
    bool operator==(const ClipboardHistoryPage&) const = default;
};

struct ClipboardHistoryStorageUsage {
    qint64 totalCount = 0;
    qint64 favoriteCount = 0;
    qint64 nonFavoriteCount = 0;
    qint64 limit = 0;
    bool operator==(const ClipboardHistoryStorageUsage&) const = default;
};
