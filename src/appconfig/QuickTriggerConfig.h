#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "appconfig/AppConfigEnums.h"
#include "foundation/Json.h"
#include "settings/ShortcutRecord.h"

// One quick trigger: a gesture and/or a shortcut that runs one target directly.
struct QuickTriggerConfig {
    QString id;
    QString displayName;
    QString extensionID;
    QuickTriggerTargetKind targetKind = QuickTriggerTargetKind::builtInAction;
    std::optional<ShortcutRecord> shortcut;
    std::optional<QuickTriggerTiming> timing;
    QList<QuickTriggerGesture> gestures;
    bool isEnabled = true;
    double createdAt = 0;  // seconds since 1970

    bool operator==(const QuickTriggerConfig&) const = default;

    Json toJson() const;
    // Strict: throws DecodingError. An absent timing reads as before, an absent createdAt as now;
    // gestures come from "gestures" (deduplicated, canonical order) or the legacy single "gesture".
    static QuickTriggerConfig fromJson(const Json& json);
};

// Creation order, then id; later duplicates of an id dropped.
QList<QuickTriggerConfig> orderQuickTriggersByCreation(const QList<QuickTriggerConfig>& triggers);
// Non-empty strings, each once, in first-seen order (no trimming).
QStringList deduplicateNonEmptyPreservingOrder(const QStringList& strings);
// Canonical gesture order: swipeRight, swipeLeft, doubleTap.
void sortQuickTriggerGestures(QList<QuickTriggerGesture>& gestures);
// Stable sort by creation time alone.
void sortQuickTriggersByCreatedAt(QList<QuickTriggerConfig>& triggers);
