#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "settings/FileExtensionToolbarActionsSettings.h"
#include "settings/OpenFileWithAppSettings.h"
#include "settings/ShortcutRecord.h"

// The shared-settings and file-drag lines of the configuration snapshot written when a recording
// starts, and the summary texts inside them. The configuration store fills the inputs from its
// records; every line names the program as source.
class ConfigurationSnapshotDiagnostics {
public:
    // One direction of a drag trigger configuration, as the summary reads it.
    struct DirectionMapping {
        int slotIndex = 0;
        std::optional<QString> extensionID;
        std::optional<QString> mode;  // raw value of the mapping's own mode
        std::optional<ShortcutRecord> shortcut;
        bool isEnabled = false;
    };
    // A drag trigger configuration with its derived lists.
    struct DragTrigger {
        QString mode;  // "shortcutThenDrag" or "dragThenShortcut"
        double angleSpacing = 0;
        std::optional<ShortcutRecord> shortcut;
        bool usesSharedShortcut = false;
        QList<int> effectiveToolbarDirectionSlotIndices;
        double minimumDragDistance = 0;
        QList<DirectionMapping> activeDirectionMappings;    // with a target and enabled, stored order
        QList<DirectionMapping> assignedDirectionMappings;  // with a target, stored order
    };
    struct OcrSettings {
        bool enabled = false;
        bool slideSelectionEnabled = false;
        std::optional<ShortcutRecord> shortcut;
        QStringList responseKinds;  // raw values
        bool autoShowToolbar = false;
        bool autoTranslate = false;
        std::optional<QStringList> toolbarActionIDs;
    };
    struct FileDrag {
        bool globalTriggerEnabled = false;
        bool globalCustomActionsEnabled = false;
        bool shouldMonitor = false;
        bool effectiveTriggerEnabled = false;
        bool effectiveCustomActionsEnabled = false;
        std::optional<ShortcutRecord> legacyToolbarShortcut;
        bool legacyToolbarShortcutCleared = false;
        bool hasConfig = false;                      // a configuration was given
        bool inheritsFileDragTriggerConfig = false;  // of the given configuration
        DragTrigger configuredGlobal;
        std::optional<DragTrigger> custom;  // the given configuration's own drag trigger
        DragTrigger effective;
    };

    // "[a,b]" of the trimmed non-empty elements, the first 16 and ",…+N" for the rest.
    static QString listText(const QStringList& elements);
    static QString toolbarRulesText(const QList<FileExtensionToolbarActionRule>& rules);
    static QString openWithRulesText(const QList<OpenFileWithAppRule>& rules);
    static QString ocrText(const OcrSettings& settings);
    static QString dragTriggerText(const DragTrigger& config);
    static QString directionMappingText(const DirectionMapping& mapping, const DragTrigger& config);
    static QString fileDragText(const FileDrag& fileDrag);

    static void sharedFileExtensionToolbarActions(const QList<FileExtensionToolbarActionRule>& rules);
    static void sharedOpenFileWithApp(const QList<OpenFileWithAppRule>& rules);
    static void sharedOcr(const OcrSettings& settings);
    // scope: "global" or "frontmost".
    static void fileDragLine(const QString& scope, const QString& bundle, const FileDrag& fileDrag);
    static void frontmostNoEffectiveConfig(const QString& bundle);
    static void frontmostNoBundle();
};
