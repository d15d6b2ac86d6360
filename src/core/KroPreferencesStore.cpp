#include "core/KroPreferencesStore.h"

#include "foundation/UserDefaults.h"

#include <QSet>

#include <algorithm>

namespace QuivyxCore {

const QString KroPreferencesStore::pinnedActionsKey = QStringLiteral("kro.actions.pinned.v1");
const QString KroPreferencesStore::recentResultsKey = QStringLiteral("kro.results.recent.v1");
const QString KroPreferencesStore::resultRetentionKey = QStringLiteral("kro.results.retention.enabled");

KroPreferencesStore::KroPreferencesStore(UserDefaults& defaults) : m_defaults(&defaults) {}

QStringList KroPreferencesStore::readPinnedLocked() const
{
    return m_defaults->stringArrayForKey(pinnedActionsKey);
}

void KroPreferencesStore::writePinnedLocked(const QStringList& identifiers)
{
    QStringList unique;
    QSet<QString> seen;
    for (const auto& identifier : identifiers) {
        if (!seen.contains(identifier)) {
            seen.insert(identifier);
            unique.append(identifier);
        }
    }
    m_defaults->set(pinnedActionsKey, QVariant(unique));
}

QStringList KroPreferencesStore::pinnedActionIdentifiers() const
{
    std::lock_guard lock(m_lock);
    return readPinnedLocked();
}

void KroPreferencesStore::setPinnedActionIdentifiers(const QStringList& identifiers)
{
    std::lock_guard lock(m_lock);
    writePinnedLocked(identifiers);
}

void KroPreferencesStore::togglePinnedAction(const QString& identifier)
{
    std::lock_guard lock(m_lock);
    QStringList pinned = readPinnedLocked();
    const qsizetype index = pinned.indexOf(identifier);
    if (index >= 0)
        pinned.removeAt(index);
    else
        pinned.append(identifier);
    writePinnedLocked(pinned);
}

bool KroPreferencesStore::isResultRetentionEnabled() const
{
    const QVariant value = m_defaults->object(resultRetentionKey);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    return true;
}

void KroPreferencesStore::setResultRetentionEnabled(bool enabled)
{
    m_defaults->set(resultRetentionKey, enabled);
}

QList<KroRecentRecord> KroPreferencesStore::readRecentLocked() const
{
    const QVariant value = m_defaults->object(recentResultsKey);
    if (value.typeId() != QMetaType::QByteArray) return {};
    const auto json = JsonCoding::parse(value.toByteArray());
    if (!json || !json->is_array()) return {};
    QList<KroRecentRecord> records;
    try {
        for (const auto& element : *json) records.append(KroRecentRecord::fromJson(element));
    } catch (const ::DecodingError&) {
        return {};
    }
    return records;
}

QList<KroRecentRecord> KroPreferencesStore::recentResults(qint64 limit) const
{
    QList<KroRecentRecord> records;
    {
        std::lock_guard lock(m_lock);
        records = readRecentLocked();
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const KroRecentRecord& a, const KroRecentRecord& b) { return a.createdAt > b.createdAt; });
    const qint64 count = std::clamp<qint64>(limit, 0, records.size());
    return records.mid(0, qsizetype(count));
}

void KroPreferencesStore::saveRecentResult(const KroRecentRecord& record, bool retentionAllowed, qint64 limit)
{
    if (!isResultRetentionEnabled() || !retentionAllowed) return;
    std::lock_guard lock(m_lock);
    QList<KroRecentRecord> records = readRecentLocked();
    records.removeIf([&](const KroRecentRecord& r) { return r.id == record.id; });
    records.prepend(record);
    const qint64 keep = std::max<qint64>(limit, 1);
    if (records.size() > keep) records.resize(qsizetype(keep));
    Json array = Json::array();
    for (const auto& r : records) array.push_back(r.toJson());
    std::string encoded;
    try {
        encoded = array.dump();
    } catch (const Json::exception&) {
        return;  // an unencodable list is not written; the stored value stays
    }
    m_defaults->set(recentResultsKey, QByteArray::fromStdString(encoded));
}

void KroPreferencesStore::clearRecentResults()
{
    std::lock_guard lock(m_lock);
    m_defaults->remove(recentResultsKey);
}

}  // namespace QuivyxCore
