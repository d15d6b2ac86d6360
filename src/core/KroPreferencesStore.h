#pragma once

#include "core/KroRecentRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

class UserDefaults;

namespace QuivyxCore {

// Pinned actions, recent results and the switch that allows keeping results, in a defaults
// suite the host chooses. Unreadable stored values read as empty; nothing reports errors.
class KroPreferencesStore {
public:
    static const QString pinnedActionsKey;    // "kro.actions.pinned.v1"
    static const QString recentResultsKey;    // "kro.results.recent.v1"
    static const QString resultRetentionKey;  // "kro.results.retention.enabled"

    explicit KroPreferencesStore(UserDefaults& defaults);

    QStringList pinnedActionIdentifiers() const;
    // Stores the list without repeats (first occurrences, in order).
    void setPinnedActionIdentifiers(const QStringList& identifiers);
    // Removes the identifier when pinned, else appends it.
    void togglePinnedAction(const QString& identifier);

    // True unless a boolean false is stored.
    bool isResultRetentionEnabled() const;
    void setResultRetentionEnabled(bool enabled);

    // Newest first by createdAt (stable), at most max(limit, 0).
    QList<KroRecentRecord> recentResults(qint64 limit) const;
    // Puts the record first (replacing one with the same id) and keeps max(limit, 1) records.
    void saveRecentResult(const KroRecentRecord& record, bool retentionAllowed, qint64 limit);
    void clearRecentResults();

private:
    QStringList readPinnedLocked() const;
    void writePinnedLocked(const QStringList& identifiers);
    QList<KroRecentRecord> readRecentLocked() const;

    UserDefaults* m_defaults;
    mutable std::mutex m_lock;
};

}  // namespace QuivyxCore
