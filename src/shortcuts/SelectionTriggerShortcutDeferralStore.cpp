#include "shortcuts/SelectionTriggerShortcutDeferralStore.h"

#include "appconfig/ShortcutMatching.h"

void SelectionTriggerShortcutDeferralStore::removeExpired(const QDateTime& now)
{
    entries.removeIf([&](const SelectionTriggerShortcutDeferral& d) { return d.expiresAt <= now; });
}

std::optional<SelectionTriggerShortcutDeferral> SelectionTriggerShortcutDeferralStore::takeMatching(
    const ShortcutRecord& shortcut, const QDateTime& now)
{
    removeExpired(now);
    std::optional<SelectionTriggerShortcutDeferral> first;
    for (const auto& entry : std::as_const(entries)) {
        if (shortcutRecordsMatch(entry.shortcut, shortcut)) {
            first = entry;
            break;
        }
    }
    if (first)
        entries.removeIf(
            [&](const SelectionTriggerShortcutDeferral& d) { return shortcutRecordsMatch(d.shortcut, shortcut); });
    return first;
}

void SelectionTriggerShortcutDeferralStore::claim(const ShortcutRecord& shortcut, const QString& reason,
                                                  const QDateTime& now)
{
    removeExpired(now);
    entries.removeIf(
        [&](const SelectionTriggerShortcutDeferral& d) { return shortcutRecordsMatch(d.shortcut, shortcut); });
    entries.append({shortcut, reason, now.addMSecs(qint64(lifetime * 1000))});
}
