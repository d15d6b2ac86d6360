#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "settings/ShortcutRecord.h"

// One other configured use of a shortcut.
struct ShortcutReuseConflict {
    QString usageIdentifier;
    QString title;
    bool operator==(const ShortcutReuseConflict&) const = default;
};

// The trigger catalogue's reuse search, reached from below through a registry. Until the catalogue
// fills it, every shortcut is free.
class ShortcutReuseConflictRegistry {
public:
    using Finder = std::function<QList<ShortcutReuseConflict>(
        const ShortcutRecord& shortcut, const QString& usageIdentifier, const QSet<QString>& ignoredUsageIdentifiers,
        bool includeQuickTriggerUsages, bool includeTriggerConfigurationUsages,
        const std::optional<QString>& applicationBundleIdentifier)>;
    using ReasonText = std::function<QString(const QList<ShortcutReuseConflict>&)>;

    static void install(Finder finder, ReasonText reasonText);
    static QList<ShortcutReuseConflict> findShortcutReuseConflicts(
        const ShortcutRecord& shortcut, const QString& usageIdentifier, const QSet<QString>& ignoredUsageIdentifiers,
        bool includeQuickTriggerUsages, bool includeTriggerConfigurationUsages,
        const std::optional<QString>& applicationBundleIdentifier);
    // Without an installed text: the titles of at most two conflicts.
    static QString shortcutReuseReasonText(const QList<ShortcutReuseConflict>& conflicts);
};
