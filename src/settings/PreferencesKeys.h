#pragma once

#include <QString>

// Every key of the settings suite that the settings store owns. Components that read the suite
// directly use these constants, never a string of their own.
namespace PreferencesKey {
inline const QString isQuivyxEnabled = QStringLiteral("isQuivyxEnabled");
inline const QString appAppearanceMode = QStringLiteral("appAppearanceMode");
inline const QString toolbarPosition = QStringLiteral("toolbarPosition");
inline const QString toolbarOffsetX = QStringLiteral("toolbarOffsetX");
inline const QString toolbarOffsetY = QStringLiteral("toolbarOffsetY");
inline const QString toolbarOrientation = QStringLiteral("toolbarOrientation");
inline const QString toolbarShowIcon = QStringLiteral("toolbarShowIcon");
inline const QString toolbarShowText = QStringLiteral("toolbarShowText");
inline const QString toolbarShowShortcut = QStringLiteral("toolbarShowShortcut");
inline const QString toolbarDelay = QStringLiteral("toolbarDelay");
inline const QString toolbarSizeMode = QStringLiteral("toolbarSizeMode");
inline const QString toolbarIconAnimationMode = QStringLiteral("toolbarIconAnimationMode");
inline const QString toolbarTriggerKey = QStringLiteral("toolbarTriggerKey");
inline const QString toolbarAccentColor = QStringLiteral("toolbarAccentColor");
inline const QString toolbarBackgroundColor = QStringLiteral("toolbarBackgroundColor");
inline const QString toolbarBackgroundOpacity = QStringLiteral("toolbarBackgroundOpacity");
inline const QString toolbarUsesMaterialBackground = QStringLiteral("toolbarUsesMaterialBackground");
inline const QString toolbarUsesSolidBackground = QStringLiteral("toolbarUsesSolidBackground");
inline const QString toolbarTextColor = QStringLiteral("toolbarTextColor");
inline const QString isHotkeyTriggerEnabled = QStringLiteral("isHotkeyTriggerEnabled");
inline const QString isClipboardTriggerEnabled = QStringLiteral("isClipboardTriggerEnabled");
inline const QString selectionModifierResponseMode = QStringLiteral("selectionModifierResponseMode");
inline const QString selectionModifierCompatibilityDelay = QStringLiteral("selectionModifierCompatibilityDelay");
inline const QString isServicesTriggerEnabled = QStringLiteral("isServicesTriggerEnabled");
inline const QString isOCRTriggerEnabled = QStringLiteral("isOCRTriggerEnabled");
inline const QString isOCRSlideSelectionTriggerEnabled = QStringLiteral("isOCRSlideSelectionTriggerEnabled");
inline const QString isFileDragTriggerEnabled = QStringLiteral("isFileDragTriggerEnabled");
inline const QString isFileDragCustomActionsEnabled = QStringLiteral("isFileDragCustomActionsEnabled");
inline const QString copyOCRRecognizedTextToClipboardByDefault =
    QStringLiteral("copyOCRRecognizedTextToClipboardByDefault");
inline const QString isOCRAutoShowToolbarEnabled = QStringLiteral("isOCRAutoShowToolbarEnabled");
inline const QString showsOCRRecognizedTextPanelByDefault = QStringLiteral("showsOCRRecognizedTextPanelByDefault");
inline const QString showsOCRTextOverlayByDefault = QStringLiteral("showsOCRTextOverlayByDefault");
inline const QString isOCRAutoTranslateEnabled = QStringLiteral("isOCRAutoTranslateEnabled");
inline const QString showsOCRTranslationOverlayByDefault = QStringLiteral("showsOCRTranslationOverlayByDefault");
inline const QString showsOCRTranslationPanelByDefault = QStringLiteral("showsOCRTranslationPanelByDefault");
inline const QString clipboardHistoryCombinedPasteOrder = QStringLiteral("clipboardHistoryCombinedPasteOrder");
inline const QString clipboardHistoryClickCombinedPasteOrder =
    QStringLiteral("clipboardHistoryClickCombinedPasteOrder");
inline const QString clipboardHistoryCombinedPasteSeparator = QStringLiteral("clipboardHistoryCombinedPasteSeparator");
inline const QString clipboardHistoryMixedCombinedPasteFileMode =
    QStringLiteral("clipboardHistoryMixedCombinedPasteFileMode");
inline const QString clipboardHistoryAutoFavoriteFrequentCopies =
    QStringLiteral("clipboardHistoryAutoFavoriteFrequentCopies");
inline const QString clipboardHistoryAutoFavoriteCopyThreshold =
    QStringLiteral("clipboardHistoryAutoFavoriteCopyThreshold");
inline const QString clipboardHistoryStorageLimit = QStringLiteral("clipboardHistoryStorageLimit");
inline const QString clipboardHistorySourceFileAssetSyncLimitsEnabled =
    QStringLiteral("clipboardHistorySourceFileAssetSyncLimitsEnabled");
inline const QString clipboardHistoryFollowsMouse = QStringLiteral("clipboardHistoryFollowsMouse");
inline const QString clipboardHistoryWindowPinned = QStringLiteral("clipboardHistoryWindowPinned");
inline const QString clipboardHistoryImageClickAction = QStringLiteral("clipboardHistoryImageClickAction");
inline const QString clipboardHistoryContentClickAction = QStringLiteral("clipboardHistoryContentClickAction");
inline const QString clipboardHistoryTimestampClickAction = QStringLiteral("clipboardHistoryTimestampClickAction");
inline const QString clipboardHistoryIgnoredPasteboardTypes = QStringLiteral("clipboardHistoryIgnoredPasteboardTypes");
inline const QString clipboardHistoryPasteAsPlainText = QStringLiteral("clipboardHistoryPasteAsPlainText");
inline const QString cloudSyncEnabled = QStringLiteral("cloudSyncEnabled");
inline const QString cloudSyncClipboardHistoryEnabled = QStringLiteral("cloudSyncClipboardHistoryEnabled");
inline const QString cloudSyncAppSettingsEnabled = QStringLiteral("cloudSyncAppSettingsEnabled");
inline const QString cloudSyncSecureConfigurationsEnabled = QStringLiteral("cloudSyncSecureConfigurationsEnabled");
inline const QString cloudSyncLocalPluginPackagesEnabled = QStringLiteral("cloudSyncLocalPluginPackagesEnabled");
inline const QString toolbarCornerStyle = QStringLiteral("toolbarCornerStyle");
inline const QString keyboardShortcutRelayShortcut = QStringLiteral("keyboardShortcutRelayShortcut");
inline const QString keyboardShortcutRelayActions = QStringLiteral("keyboardShortcutRelayActions");
inline const QString pinnedPlugins = QStringLiteral("pinnedPlugins");
inline const QString disabledPlugins = QStringLiteral("disabledPlugins");
inline const QString defaultPinnedPreferenceMenuItemsVersion =
    QStringLiteral("defaultPinnedPreferenceMenuItemsVersion");
inline const QString extensionShortcuts = QStringLiteral("extensionShortcuts");
inline const QString actionSections = QStringLiteral("actionSections");
inline const QString builtInActionIconCustomizations = QStringLiteral("builtInActionIconCustomizations");
inline const QString builtInActionClones = QStringLiteral("builtInActionClones");
inline const QString builtInActionSortOrder = QStringLiteral("builtInActionSortOrder");
inline const QString builtInTextActionSortOrder = QStringLiteral("builtInTextActionSortOrder");
inline const QString builtInFileActionSortOrder = QStringLiteral("builtInFileActionSortOrder");
inline const QString builtInShortcutActionSortOrder = QStringLiteral("builtInShortcutActionSortOrder");
inline const QString pluginSources = QStringLiteral("pluginSources");
inline const QString installedPluginSortMode = QStringLiteral("installedPluginSortMode");
inline const QString clipboardHistoryCombinedPasteActions = QStringLiteral("clipboardHistoryCombinedPasteActions");
inline const QString clipboardHistoryCombinedPasteAppRules = QStringLiteral("clipboardHistoryCombinedPasteAppRules");
inline const QString clipboardHistoryCombinedPasteModifier = QStringLiteral("clipboardHistoryCombinedPasteModifier");
inline const QString isClipboardHistoryCombinedPasteModifierCleared =
    QStringLiteral("isClipboardHistoryCombinedPasteModifierCleared");
inline const QString clipboardHistoryCombinedPasteFormat = QStringLiteral("clipboardHistoryCombinedPasteFormat");
inline const QString availableSearchEngines = QStringLiteral("availableSearchEngines");
inline const QString selectedSearchEngineIDs = QStringLiteral("selectedSearchEngineIDs");
inline const QString selectedSearchEngine = QStringLiteral("selectedSearchEngine");
inline const QString translateSourceLanguage = QStringLiteral("translateSourceLanguage");
inline const QString translateTargetLanguage = QStringLiteral("translateTargetLanguage");
inline const QString translateGlobalShortcutUsesClipboard = QStringLiteral("translateGlobalShortcutUsesClipboard");
inline const QString imageCompressionSettings = QStringLiteral("imageCompressionSettings");
inline const QString imageFormatConversionSettings = QStringLiteral("imageFormatConversionSettings");
inline const QString videoCompressionSettings = QStringLiteral("videoCompressionSettings");
inline const QString openFileWithAppSettings = QStringLiteral("openFileWithAppSettings");
inline const QString downloadFileDestinationDirectoryPath = QStringLiteral("downloadFileDestinationDirectoryPath");
inline const QString pluginConfigurations = QStringLiteral("pluginConfigurations");
inline const QString pluginConfigurationSchemaHashes = QStringLiteral("pluginConfigurationSchemaHashes");
inline const QString pluginConfigurationSchemaInvalidatedIdentifiers =
    QStringLiteral("pluginConfigurationSchemaInvalidatedIdentifiers");
inline const QString fileDragTriggerShortcut = QStringLiteral("fileDragTriggerShortcut");
inline const QString isFileDragTriggerShortcutCleared = QStringLiteral("isFileDragTriggerShortcutCleared");
inline const QString gestureConflictAppRules = QStringLiteral("gestureConflictAppRules");
inline const QString isLaunchAtLoginEnabled = QStringLiteral("isLaunchAtLoginEnabled");
inline const QString appLanguageIdentifier = QStringLiteral("appLanguageIdentifier");
inline const QString pauseToggleShortcut = QStringLiteral("pauseToggleShortcut");
inline const QString clipboardHistoryShowShortcut = QStringLiteral("clipboardHistoryShowShortcut");
inline const QString isClipboardHistoryShowShortcutCleared = QStringLiteral("isClipboardHistoryShowShortcutCleared");
inline const QString clipboardHistoryQuickPasteModifier = QStringLiteral("clipboardHistoryQuickPasteModifier");
inline const QString isClipboardHistoryQuickPasteModifierCleared =
    QStringLiteral("isClipboardHistoryQuickPasteModifierCleared");
inline const QString clipboardTriggerShortcut = QStringLiteral("clipboardTriggerShortcut");
inline const QString basicPanelTriggerShortcut = QStringLiteral("basicPanelTriggerShortcut");
inline const QString triggerBypassHoldShortcut = QStringLiteral("triggerBypassHoldShortcut");
inline const QString appRules = QStringLiteral("appRules");
inline const QString globalDragTriggerConfig = QStringLiteral("globalDragTriggerConfig");
inline const QString clipboardHistoryPinnedWindowOriginX = QStringLiteral("clipboardHistoryPinnedWindowOriginX");
inline const QString clipboardHistoryPinnedWindowOriginY = QStringLiteral("clipboardHistoryPinnedWindowOriginY");
inline const QString ocrTriggerShortcut = QStringLiteral("ocrTriggerShortcut");
inline const QString ocrRecognitionLanguagePriority = QStringLiteral("ocrRecognitionLanguagePriority");
inline const QString ocrTranslateSourceLanguage = QStringLiteral("ocrTranslateSourceLanguage");
inline const QString ocrTranslateTargetLanguage = QStringLiteral("ocrTranslateTargetLanguage");
inline const QString ocrTriggerResponseKinds = QStringLiteral("ocrTriggerResponseKinds");
inline const QString ocrToolbarActionIDs = QStringLiteral("ocrToolbarActionIDs");
inline const QString edgeLauncherConfiguration = QStringLiteral("edgeLauncherConfiguration");
inline const QString fileExtensionToolbarActionsSettings = QStringLiteral("fileExtensionToolbarActionsSettings");
inline const QString triggerHotkey = QStringLiteral("triggerHotkey");
inline const QString isTranslateShortcutInstalled = QStringLiteral("isTranslateShortcutInstalled");
// Kept in the standard defaults: the authorized folders of sandboxed file access.
inline const QString sandboxAuthorizedLocations = QStringLiteral("sandboxAuthorizedLocations");
// Kept in the standard defaults by the language override.
inline const QString AppleLanguages = QStringLiteral("AppleLanguages");
}  // namespace PreferencesKey

// Names of the notifications the settings store posts (no object, no user info unless stated).
namespace SettingsNotification {
inline const QString tarnelStateDidChange = QStringLiteral("com.Quivyx.tarnelStateDidChange");
inline const QString pluginSortOrderDidChange = QStringLiteral("com.Quivyx.pluginSortOrderDidChange");
inline const QString actionPreferencesDidChange = QStringLiteral("com.Quivyx.actionPreferencesDidChange");
inline const QString disabledAppRulesDidChange = QStringLiteral("com.Quivyx.disabledAppRulesDidChange");
inline const QString toolbarThemeDidChange = QStringLiteral("com.Quivyx.toolbarThemeDidChange");
inline const QString toolbarLayoutDidChange = QStringLiteral("com.tarnel.notification.toolbarLayoutDidChange");
inline const QString appAppearanceModeDidChange = QStringLiteral("com.Quivyx.appAppearanceModeDidChange");
inline const QString appLanguageDidChange = QStringLiteral("com.Quivyx.appLanguageDidChange");
inline const QString translatePreferencesDidChange = QStringLiteral("com.Quivyx.translatePreferencesDidChange");
inline const QString extensionShortcutsDidChange = QStringLiteral("com.Quivyx.extensionShortcutsDidChange");
inline const QString pauseToggleShortcutDidChange = QStringLiteral("com.Quivyx.pauseToggleShortcutDidChange");
inline const QString pluginPinStateDidChange = QStringLiteral("com.Quivyx.pluginPinStateDidChange");
inline const QString triggerSettingsDidChange = QStringLiteral("com.Quivyx.triggerSettingsDidChange");
inline const QString keyboardShortcutRelayDidChange = QStringLiteral("com.Quivyx.keyboardShortcutRelayDidChange");
inline const QString sandboxAuthorizedLocationsDidChange =
    QStringLiteral("com.Quivyx.sandboxAuthorizedLocationsDidChange");
inline const QString pluginConfigurationStatusDidChange =
    QStringLiteral("com.Quivyx.pluginConfigurationStatusDidChange");
inline const QString clipboardHistoryClickActionsDidChange =
    QStringLiteral("com.Quivyx.clipboardHistoryClickActionsDidChange");
inline const QString clipboardHistoryStorageLimitDidChange =
    QStringLiteral("com.Quivyx.clipboardHistoryStorageLimitDidChange");
inline const QString cloudSyncPreferenceDidChange = QStringLiteral("com.Quivyx.cloudSyncPreferenceDidChange");
inline const QString clipboardHistoryPasteboardPreferencesDidChange =
    QStringLiteral("com.Quivyx.clipboardHistoryPasteboardPreferencesDidChange");
inline const QString edgeLauncherConfigurationDidChange =
    QStringLiteral("com.Quivyx.edgeLauncherConfigurationDidChange");
inline const QString pluginsDidChange = QStringLiteral("com.Quivyx.pluginsDidChange");
inline const QString appConfigDidChange = QStringLiteral("com.Quivyx.appConfigDidChange");
inline const QString builtInActionSortOrderDidChange = QStringLiteral("com.Quivyx.builtInActionSortOrderDidChange");
}  // namespace SettingsNotification
