#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "foundation/Json.h"
#include "settings/ShortcutRecord.h"
#include "settings/StoredEnum.h"

// Order of shortcut and drag of a file-drag trigger.
enum class DragTriggerMode { shortcutThenDrag, dragThenShortcut };
QUIVYX_STORED_ENUM(DragTriggerMode, {DragTriggerMode::shortcutThenDrag, "shortcutThenDrag"},
                   {DragTriggerMode::dragThenShortcut, "dragThenShortcut"});

// A file action bound to one drag direction.
struct DragDirectionMapping {
    int slotIndex = 0;
    std::optional<QString> extensionID;
    std::optional<QString> displayName;
    std::optional<DragTriggerMode> mode;
    std::optional<ShortcutRecord> shortcut;
    bool isEnabled = true;

    QString identity() const { return QString::number(slotIndex); }
    bool operator==(const DragDirectionMapping&) const = default;
    Json toJson() const;
    static std::optional<DragDirectionMapping> fromJson(const Json& json);
};

// One file-drag trigger: its order, direction layout, shortcut and direction actions.
struct DragTriggerConfig {
    DragTriggerMode mode = DragTriggerMode::dragThenShortcut;
    double angleSpacing = 45;
    std::optional<ShortcutRecord> shortcut;
    bool usesSharedShortcut = true;
    QSet<int> toolbarDirectionSlotIndices = {0, 1, 2, 3, 4, 5, 6, 7};
    double minimumDragDistance = 8.0;
    QList<DragDirectionMapping> directionMappings;

    bool operator==(const DragTriggerConfig&) const = default;

    static const DragTriggerConfig& defaultConfiguration();

    int directionCount() const;
    bool isValidSlotIndex(int slot) const { return slot >= 0 && slot < directionCount(); }
    QSet<int> effectiveToolbarDirectionSlotIndices() const;
    QList<DragDirectionMapping> activeDirectionMappings() const;
    QList<DragDirectionMapping> assignedDirectionMappings() const;
    DragTriggerConfig withAngleSpacing(double spacing) const;

    Json toJson() const;
    // Lenient: missing keys take their defaults; legacy layouts are re-mapped; a wrong type, an
    // unknown mode or a mapping without a slot fails the whole configuration.
    static std::optional<DragTriggerConfig> fromJson(const Json& json);
    static std::optional<DragTriggerConfig> decode(const QByteArray& data);
};

// 45 or 90 within 1e-9 stay; anything else becomes 45.
double normalizedDragAngleSpacing(double spacing);
// The slot of spacing `to` that holds the centre of slot `slot` of spacing `from`.
int remapDragSlotIndex(int slot, double from, double to);
