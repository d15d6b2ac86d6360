#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include "settings/PreferencesManager.h"

// The record-valued settings of the suite as one table, beside the plain ones of
// PreferencesSettings.h: each row names its key, the type its accessor answers (one record, an
// optional record, a list or a map of them, stored as JSON data), the value read when nothing
// decodable is stored and the notifications its setter posts. PreferencesManager::record /
// setRecord read and write them. Settings whose accessors do more (cleared flags, legacy
// fallbacks, repairs on read, clean-ups of other settings) keep their own code, on the row's key.
template <typename T>
struct RecordSetting {
    QString key;
    // Read when nothing decodable is stored; none reads the empty value (no record, no entries).
    T (*fallback)() = nullptr;
    // Posted by the setter, in order, after the write.
    QStringList notifications = {};
    // Applied to what is read (the fallback included) and to what is written.
    T (*normalize)(const T&) = nullptr;
    // An empty value (no record, no entries) removes the key instead of being stored.
    bool removesWhenEmpty = false;
    // A value that does not encode (a non-finite number) is never written; these rows still post.
    bool postsWhenUnwritten = false;
};

namespace RecordSettings {
// General and toolbar appearance
extern const RecordSetting<QList<GestureConflictAppRule>> gestureConflictAppRules;
extern const RecordSetting<ToolbarCornerStyle> toolbarCornerStyle;
// Shortcuts and triggers
extern const RecordSetting<QMap<QString, ShortcutRecord>> extensionShortcuts;
extern const RecordSetting<std::optional<ShortcutRecord>> pauseToggleShortcut;
// Read by its own accessor, which drops a stored value that is no shortcut.
extern const RecordSetting<std::optional<ShortcutRecord>> clipboardTriggerShortcut;
extern const RecordSetting<std::optional<ShortcutRecord>> basicPanelTriggerShortcut;
extern const RecordSetting<std::optional<ShortcutRecord>> triggerBypassHoldShortcut;
extern const RecordSetting<std::optional<ShortcutRecord>> triggerHotkey;
extern const RecordSetting<std::optional<ShortcutRecord>> legacyKeyboardShortcutRelayShortcut;
extern const RecordSetting<QList<AppRule>> appRules;
extern const RecordSetting<DragTriggerConfig> globalDragTriggerConfig;
// Clipboard history
extern const RecordSetting<QList<ClipboardHistoryCombinedPasteAppRule>> clipboardHistoryCombinedPasteAppRules;
// Text recognition
extern const RecordSetting<ShortcutRecord> ocrTriggerShortcut;
extern const RecordSetting<QList<OCRRecognitionLanguage>> ocrRecognitionLanguagePriority;
extern const RecordSetting<TranslationLanguage> ocrTranslateSourceLanguage;
extern const RecordSetting<TranslationLanguage> ocrTranslateTargetLanguage;
// Plug-ins and actions
extern const RecordSetting<QList<ActionSection>> actionSections;
extern const RecordSetting<QMap<QString, BuiltInActionIconCustomization>> builtInActionIconCustomizations;
extern const RecordSetting<QList<KeyboardShortcutRelayActionConfig>> keyboardShortcutRelayActions;
extern const RecordSetting<QList<QuivyxCore::PluginSource>> pluginSources;
// Built-in action settings
extern const RecordSetting<QList<SearchEngine>> availableSearchEngines;
extern const RecordSetting<TranslationLanguage> translateSourceLanguage;
extern const RecordSetting<TranslationLanguage> translateTargetLanguage;
extern const RecordSetting<ImageCompressionSettings> imageCompressionSettings;
extern const RecordSetting<ImageFormatConversionSettings> imageFormatConversionSettings;
extern const RecordSetting<VideoCompressionSettings> videoCompressionSettings;
extern const RecordSetting<OpenFileWithAppSettings> openFileWithAppSettings;
extern const RecordSetting<FileExtensionToolbarActionsSettings> fileExtensionToolbarActionsSettings;
extern const RecordSetting<EdgeLauncherConfiguration> edgeLauncherConfiguration;
}  // namespace RecordSettings
