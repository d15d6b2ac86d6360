#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <nlohmann/json_fwd.hpp>

#include <optional>

// A user's label on history entries.
struct ClipboardHistoryTag {
    QString id;  // upper-case UUID text; never changes
    QString name;
    qint64 colorIndex = 0;
    qint64 sortOrder = 0;
    double createdAt = 0;  // seconds since 1970
    double updatedAt = 0;

    bool operator==(const ClipboardHistoryTag&) const = default;
    nlohmann::json toJson() const;
    // Every key required; throws DecodingError.
    static ClipboardHistoryTag fromJson(const nlohmann::json& json);
};

struct ClipboardHistoryTagSummary {
    ClipboardHistoryTag tag;
    qint64 itemCount = 0;
    bool operator==(const ClipboardHistoryTagSummary&) const = default;
};

// Tag order: sortOrder, then createdAt, then name (localized, ignoring case), then id.
bool clipboardHistoryTagPrecedes(const ClipboardHistoryTag& a, const ClipboardHistoryTag& b);
void sortInTagOrder(QList<ClipboardHistoryTag>& tags);
// The first tag of each id, in tag order.
QList<ClipboardHistoryTag> normalizedTagList(const QList<ClipboardHistoryTag>& tags);

// Where a history change was made.
enum class ClipboardHistoryChangeSource { local, remote };
QString toString(ClipboardHistoryChangeSource source);
// Coalesced changes count as remote when either was; nothing pending counts as local.
ClipboardHistoryChangeSource mergingClipboardHistoryChangeSources(std::optional<ClipboardHistoryChangeSource> pending,
                                                                  ClipboardHistoryChangeSource next);

inline const QString clipboardHistoryDidChangeNotification = QStringLiteral("com.Quivyx.clipboardHistoryDidChange");
inline const QString clipboardHistoryChangeSourceKey = QStringLiteral("ClipboardHistoryChangeSource");
// True only for the exact string "remote" under the source key.
bool isRemoteHistoryChange(const QVariantMap& userInfo);
