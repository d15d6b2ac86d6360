#include "settings/PreferencesRecordSettings.h"

#include <algorithm>

namespace RecordSettings {
namespace {

namespace K = PreferencesKey;
namespace N = SettingsNotification;

const QStringList trigger = {N::triggerSettingsDidChange};
const QStringList triggerThenTranslate = {N::triggerSettingsDidChange, N::translatePreferencesDidChange};
const QStringList actions = {N::actionPreferencesDidChange};

}  // namespace

const RecordSetting<QList<GestureConflictAppRule>> gestureConflictAppRules{.key = K::gestureConflictAppRules};
const RecordSetting<ToolbarCornerStyle> toolbarCornerStyle{
    .key = K::toolbarCornerStyle,
    .fallback = [] { return ToolbarCornerStyle::makePreset(ToolbarCornerStyle::Preset::rounded); },
    .notifications = {N::toolbarThemeDidChange}};

const RecordSetting<QMap<QString, ShortcutRecord>> extensionShortcuts{
    .key = K::extensionShortcuts, .notifications = {N::extensionShortcutsDidChange}};
// An absent shortcut is stored as JSON null, except the basic panel's, whose key is removed.
const RecordSetting<std::optional<ShortcutRecord>> pauseToggleShortcut{
    .key = K::pauseToggleShortcut, .notifications = {N::pauseToggleShortcutDidChange}};
const RecordSetting<std::optional<ShortcutRecord>> clipboardTriggerShortcut{.key = K::clipboardTriggerShortcut,
                                                                            .notifications = trigger};
const RecordSetting<std::optional<ShortcutRecord>> basicPanelTriggerShortcut{
    .key = K::basicPanelTriggerShortcut, .notifications = trigger, .removesWhenEmpty = true};
const RecordSetting<std::optional<ShortcutRecord>> triggerBypassHoldShortcut{.key = K::triggerBypassHoldShortcut,
                                                                             .notifications = trigger};
const RecordSetting<std::optional<ShortcutRecord>> triggerHotkey{.key = K::triggerHotkey};
const RecordSetting<std::optional<ShortcutRecord>> legacyKeyboardShortcutRelayShortcut{
    .key = K::keyboardShortcutRelayShortcut};
const RecordSetting<QList<AppRule>> appRules{.key = K::appRules, .notifications = {N::disabledAppRulesDidChange}};
const RecordSetting<DragTriggerConfig> globalDragTriggerConfig{
    .key = K::globalDragTriggerConfig,
    .fallback = [] { return DragTriggerConfig::defaultConfiguration(); },
    .notifications = trigger,
    .postsWhenUnwritten = true};

const RecordSetting<QList<ClipboardHistoryCombinedPasteAppRule>> clipboardHistoryCombinedPasteAppRules{
    .key = K::clipboardHistoryCombinedPasteAppRules,
    .notifications = trigger,
    .normalize = normalizeClipboardHistoryCombinedPasteAppRules};

const RecordSetting<ShortcutRecord> ocrTriggerShortcut{
    .key = K::ocrTriggerShortcut,
    .fallback = [] { return PreferencesManager::defaultOCRTriggerShortcut(); },
    .notifications = trigger};
const RecordSetting<QList<OCRRecognitionLanguage>> ocrRecognitionLanguagePriority{
    .key = K::ocrRecognitionLanguagePriority,
    .notifications = trigger,
    .normalize = OCRRecognitionLanguages::normalizePriority};
const RecordSetting<TranslationLanguage> ocrTranslateSourceLanguage{.key = K::ocrTranslateSourceLanguage,
                                                                    .fallback = TranslationLanguage::autoDetect,
                                                                    .notifications = triggerThenTranslate};
const RecordSetting<TranslationLanguage> ocrTranslateTargetLanguage{
    .key = K::ocrTranslateTargetLanguage,
    .fallback = [] { return TranslationLanguage{QStringLiteral("zh_CN")}; },
    .notifications = triggerThenTranslate};

const RecordSetting<QList<ActionSection>> actionSections{.key = K::actionSections, .notifications = actions};
const RecordSetting<QMap<QString, BuiltInActionIconCustomization>> builtInActionIconCustomizations{
    .key = K::builtInActionIconCustomizations,
    .notifications = {N::actionPreferencesDidChange, N::appConfigDidChange},
    .removesWhenEmpty = true,
    .postsWhenUnwritten = true};
// Written by its own setter (normalised entries, references of removed actions cleaned up).
const RecordSetting<QList<KeyboardShortcutRelayActionConfig>> keyboardShortcutRelayActions{
    .key = K::keyboardShortcutRelayActions, .normalize = [](const QList<KeyboardShortcutRelayActionConfig>& configs) {
        QList<KeyboardShortcutRelayActionConfig> sorted = configs;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
        return sorted;
    }};
// Read by its own accessor: a source that does not decode empties the list.
const RecordSetting<QList<QuivyxCore::PluginSource>> pluginSources{.key = K::pluginSources};

// Read by its own accessor, which appends built-in engines missing from the stored list.
const RecordSetting<QList<SearchEngine>> availableSearchEngines{
    .key = K::availableSearchEngines, .fallback = [] { return SearchEngine::builtInEngines(); }};
const RecordSetting<TranslationLanguage> translateSourceLanguage{.key = K::translateSourceLanguage,
                                                                 .fallback = TranslationLanguage::autoDetect,
                                                                 .notifications = {N::translatePreferencesDidChange}};
const RecordSetting<TranslationLanguage> translateTargetLanguage{
    .key = K::translateTargetLanguage,
    .fallback = [] { return TranslationLanguage{TranslationLanguage::defaultTargetLanguage()}; },
    .notifications = {N::translatePreferencesDidChange}};
const RecordSetting<ImageCompressionSettings> imageCompressionSettings{
    .key = K::imageCompressionSettings, .fallback = [] { return ImageCompressionSettings::defaultSettings(); }};
const RecordSetting<ImageFormatConversionSettings> imageFormatConversionSettings{.key =
                                                                                     K::imageFormatConversionSettings};
const RecordSetting<VideoCompressionSettings> videoCompressionSettings{
    .key = K::videoCompressionSettings, .fallback = [] { return VideoCompressionSettings::defaultSettings(); }};
const RecordSetting<OpenFileWithAppSettings> openFileWithAppSettings{
    .key = K::openFileWithAppSettings,
    .notifications = actions,
    .normalize = [](const OpenFileWithAppSettings& settings) {
        OpenFileWithAppSettings normalized = settings;
        normalized.rules = normalizeOpenFileWithAppRules(settings.rules);
        return normalized;
    }};
const RecordSetting<FileExtensionToolbarActionsSettings> fileExtensionToolbarActionsSettings{
    .key = K::fileExtensionToolbarActionsSettings,
    .notifications = actions,
    .normalize = [](const FileExtensionToolbarActionsSettings& settings) {
        FileExtensionToolbarActionsSettings normalized = settings;
        normalized.rules = normalizeFileExtensionToolbarActionRules(settings.rules);
        return normalized;
    }};
const RecordSetting<EdgeLauncherConfiguration> edgeLauncherConfiguration{
    .key = K::edgeLauncherConfiguration,
    .fallback = EdgeLauncherConfiguration::defaultConfiguration,
    .notifications = {N::edgeLauncherConfigurationDidChange}};

}  // namespace RecordSettings
