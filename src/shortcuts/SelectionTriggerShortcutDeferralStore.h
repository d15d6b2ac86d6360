#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "settings/ShortcutRecord.h"

// A shortcut that a selection trigger claimed for a short while.
struct SelectionTriggerShortcutDeferral {
    ShortcutRecord shortcut;
    QString reason;
    QDateTime expiresAt;
    bool operator==(const SelectionTriggerShortcutDeferral&) const = default;
};

// The claims of selection triggers, in insertion order; expired ones are dropped lazily.
struct SelectionTriggerShortcutDeferralStore {
    static constexpr double lifetime = 0.8;

    QList<SelectionTriggerShortcutDeferral> entries;

    // Takes the first live claim of the same physical shortcut, removing every such claim.
    std::optional<SelectionTriggerShortcutDeferral> takeMatching(const ShortcutRecord& shortcut, const QDateTime& now);
    // Replaces the claims of the same physical shortcut by a new one that lives 0.8 s.
    void claim(const ShortcutRecord& shortcut, const QString& reason, const QDateTime& now);
    void removeExpired(const QDateTime& now);
};
