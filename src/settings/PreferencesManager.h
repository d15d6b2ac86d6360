#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "actions/model/ActionSection.h"
#include "actions/model/BuiltInActionCategory.h"
#include "actions/model/BuiltInActionCloneConfig.h"
#include "actions/model/BuiltInActionConfiguration.h"
#include "actions/model/BuiltInActionIconCustomization.h"
#include "actions/model/KeyboardShortcutRelayActionConfig.h"
#include "clipboard/model/CombinedPasteRecords.h"
#include "edge/model/EdgeLauncherConfiguration.h"
#include "ocr/model/OCRTriggerResponseKind.h"
#include "core/PluginSource.h"
#include "settings/AppRules.h"
#include "settings/CompressionSettings.h"
#include "settings/FileExtensionToolbarActionsSettings.h"
#include "settings/OCRRecognitionLanguage.h"
#include "settings/OpenFileWithAppSettings.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesSettings.h"
#include "settings/SearchEngine.h"
#include "settings/ShortcutRecord.h"
#include "settings/ToolbarAppearanceTypes.h"
#include "settings/ToolbarCornerStyle.h"
#include "translation/model/TranslationLanguage.h"
#include "triggers/model/DragTriggerConfig.h"

class UserDefaults;
template <typename T>
struct RecordSetting;

enum class SelectionModifierResponseMode { instant, compatible };

// What the per-application configuration store (a higher folder) does for the settings store.
// Installed by the application; without it the settings store works on the global values alone.
class PreferencesAppConfigBridge {
public:
    // The per-application file-drag values of one application's resolved configuration.
    struct DragOverrides {
        std::optional<bool> isFileDragTriggerDisabled;
        std::optional<bool> isFileDragCustomActionsDisabled;
        std::optional<bool> inheritsFileDragTriggerConfig;
        std::optional<DragTriggerConfig> dragTriggerConfig;
    };

    virtual ~PreferencesAppConfigBridge() = default;
    virtual void updateGlobalToolbarActions(const QStringList& idsToAdd, const QSet<QString>& idsToRemove) = 0;
    virtual void updateToolbarActionsEverywhere(const QStringList& idsToAdd, const QSet<QString>& idsToRemove) = 0;
    virtual std::optional<DragOverrides> resolvedDragOverrides(const QString& bundleIdentifier) = 0;
    virtual bool anyApplicationEnablesFileDragTrigger() = 0;
    virtual bool anyApplicationEnablesFileDragCustomActions() = 0;
};

// The installed plug-in's localized name and the localized label of one configuration item.
struct PluginSecretLabels {
    std::optional<QString> pluginName;
    std::optional<QString> itemLabel;
};

// The one settings store: every user setting of the application group's suite, its registered
// defaults, start-up migrations, normalised accessors and change notifications. The plain
// settings are the table of PreferencesSettings.h, read and written through value / setValue;
// the record-valued ones are the rows of PreferencesRecordSettings.h, behind named accessors.
// Defined in one file per section (PreferencesManager*.cpp).
class PreferencesManager {
public:
    static inline const QString suiteName = QStringLiteral("group.cn.corvane.quivyx.shared");

    static PreferencesManager& shared();
    // Registers the defaults and runs the start-up migrations on the given suites.
    PreferencesManager(UserDefaults& userDefaults, UserDefaults& applicationUserDefaults);
    PreferencesManager(const PreferencesManager&) = delete;
    PreferencesManager& operator=(const PreferencesManager&) = delete;

    UserDefaults& userDefaults;
    UserDefaults& applicationUserDefaults;

    // MARK: Services of higher folders (registries filled by the application)
    static void setAppConfigBridge(PreferencesAppConfigBridge* bridge);
    using PluginLabelResolver =
        std::function<std::optional<PluginSecretLabels>(const QString& itemKey, const QString& pluginIdentifier)>;
    static void setPluginLabelResolver(PluginLabelResolver resolver);
    // Applies an appearance to the application: none follows the desktop.
    using AppearanceApplier = std::function<void(std::optional<AppAppearanceMode> explicitMode)>;
    static void setAppearanceApplier(AppearanceApplier applier);
    // The supported interface languages besides English (those with a shipped translation).
    static void setShippedTranslations(const QStringList& languageIdentifiers);

    // MARK: Plain settings
    template <typename T>
    T value(const Setting<T>& setting) const;
    template <typename T>
    void setValue(const Setting<T>& setting, const T& value);
    // The raw reading behind value(): the stored value when it has the setting's kind (normalised),
    // else the fallback.
    QVariant rawValue(const SettingSpec& spec) const;
    void setRawValue(const SettingSpec& spec, const QVariant& value);

    // MARK: Start-up (store creation)
    static const ShortcutRecord& defaultFileDragTriggerShortcut();
    static const ShortcutRecord& defaultOCRTriggerShortcut();
    static const ShortcutRecord& defaultClipboardHistoryQuickPasteModifier();
    static const ShortcutRecord& defaultClipboardHistoryShowShortcut();
    static QSet<OCRTriggerResponseKind> defaultOCRTriggerResponseKinds();
    std::optional<ShortcutRecord> legacyKeyboardShortcutRelayShortcut() const;
    bool savePinnedPlugins(const QStringList& identifiers, bool notify);

    // MARK: General (master switch, login, cloud sync, appearance, language)
    bool isLaunchAtLoginEnabled() const;
    void setLaunchAtLoginEnabled(bool enabled);
    void setCloudSyncEnabled(bool enabled);
    // Writes one cloud-sync content switch when it differs from `current`.
    void setCloudSyncOption(bool newValue, const Setting<bool>& option, bool current);
    void setAppAppearanceMode(AppAppearanceMode mode);
    void applyAppAppearance();
    void applyAppAppearanceMode(AppAppearanceMode mode);
    void applyStoredAppearanceAfterWrite();
    std::optional<QString> appLanguageIdentifier() const;
    void setAppLanguageIdentifier(const std::optional<QString>& identifier);
    static QStringList supportedLanguageIdentifiers();
    static void applyAppLanguageOverride(UserDefaults& settingsSuite, UserDefaults& standardDefaults);
    static QString languageDisplayName(const QString& identifier);
    QList<GestureConflictAppRule> gestureConflictAppRules() const;
    bool isGestureConflictRuleEnabled(const QString& bundleIdentifier) const;

    // MARK: Toolbar appearance
    ToolbarCornerStyle toolbarCornerStyle() const;
    void setToolbarCornerStyle(const ToolbarCornerStyle& style);

    // MARK: Shortcuts and triggers
    QMap<QString, ShortcutRecord> extensionShortcuts() const;
    void setExtensionShortcuts(const QMap<QString, ShortcutRecord>& shortcuts);
    void setExtensionShortcut(const ShortcutRecord& shortcut, const QString& identifier);
    std::optional<ShortcutRecord> pauseToggleShortcut() const;
    void setPauseToggleShortcut(const std::optional<ShortcutRecord>& shortcut);
    std::optional<ShortcutRecord> clipboardHistoryShowShortcut() const;
    void setClipboardHistoryShowShortcut(const std::optional<ShortcutRecord>& shortcut);
    std::optional<ShortcutRecord> clipboardHistoryQuickPasteModifier() const;
    void setClipboardHistoryQuickPasteModifier(const std::optional<ShortcutRecord>& shortcut);
    std::optional<ShortcutRecord> clipboardTriggerShortcut();
    void setClipboardTriggerShortcut(const std::optional<ShortcutRecord>& shortcut);
    std::optional<ShortcutRecord> basicPanelTriggerShortcut() const;
    void setBasicPanelTriggerShortcut(const std::optional<ShortcutRecord>& shortcut);
    std::optional<ShortcutRecord> triggerBypassHoldShortcut() const;
    void setTriggerBypassHoldShortcut(const std::optional<ShortcutRecord>& shortcut);
    std::optional<ShortcutRecord> triggerHotkey() const;
    QList<AppRule> appRules() const;
    void setAppRules(const QList<AppRule>& rules);
    DragTriggerConfig globalDragTriggerConfig() const;
    void setGlobalDragTriggerConfig(const DragTriggerConfig& config);
    DragTriggerConfig effectiveDragTriggerConfig(const std::optional<QString>& bundleIdentifier) const;
    DragTriggerConfig applyingSharedFileDragShortcut(const DragTriggerConfig& config) const;
    std::optional<ShortcutRecord> storedFileDragTriggerShortcut() const;
    std::optional<ShortcutRecord> fileDragTriggerShortcut() const;
    void setFileDragTriggerShortcut(const std::optional<ShortcutRecord>& shortcut);
    void clearFileDragTriggerShortcut();
    bool isFileDragTriggerEnabled(const std::optional<QString>& bundleIdentifier) const;
    bool isFileDragCustomActionsEnabled(const std::optional<QString>& bundleIdentifier) const;
    bool isAnyFileDragTriggerEnabled() const;
    SelectionModifierResponseMode selectionModifierResponseMode() const;
    void setSelectionModifierResponseMode(SelectionModifierResponseMode mode);

    // MARK: Clipboard history
    std::optional<QPointF> clipboardHistoryPinnedWindowOrigin() const;
    void setClipboardHistoryPinnedWindowOrigin(const std::optional<QPointF>& origin);
    QList<ClipboardHistoryCombinedPasteAction> clipboardHistoryCombinedPasteActions() const;
    void setClipboardHistoryCombinedPasteActions(const QList<ClipboardHistoryCombinedPasteAction>& actions);
    void storeClipboardHistoryCombinedPasteActions(const QList<ClipboardHistoryCombinedPasteAction>& actions);
    void syncLegacyCombinedPasteSettings(const QList<ClipboardHistoryCombinedPasteAction>& normalized);
    std::optional<ShortcutRecord> legacyClipboardHistoryCombinedPasteModifier() const;
    QList<ClipboardHistoryCombinedPasteAction> legacyClipboardHistoryCombinedPasteActions() const;
    ClipboardHistoryCombinedPasteFormat legacyClipboardHistoryCombinedPasteFormat() const;
    ClipboardHistoryCombinedPasteFormat clipboardHistoryCombinedPasteFormat() const;
    std::optional<ClipboardHistoryCombinedPasteFormat> clipboardHistoryCombinedPasteFormatForApp(
        const std::optional<QString>& bundleIdentifier) const;
    QList<ClipboardHistoryCombinedPasteAppRule> clipboardHistoryCombinedPasteAppRules() const;
    void setClipboardHistoryCombinedPasteAppRules(const QList<ClipboardHistoryCombinedPasteAppRule>& rules);
    void saveClipboardHistoryCombinedPasteAppRule(const ClipboardHistoryCombinedPasteAppRule& rule);
    void setClipboardHistoryClickAction(ClipboardHistoryClickAction action,
                                        const Setting<ClipboardHistoryClickAction>& key);

    // MARK: Text recognition
    ShortcutRecord ocrTriggerShortcut() const;
    void setOCRTriggerShortcut(const ShortcutRecord& shortcut);
    QList<OCRRecognitionLanguage> ocrRecognitionLanguagePriority() const;
    void setOCRRecognitionLanguagePriority(const QList<OCRRecognitionLanguage>& languages);
    TranslationLanguage ocrTranslateSourceLanguage() const;
    void setOCRTranslateSourceLanguage(const TranslationLanguage& language);
    TranslationLanguage ocrTranslateTargetLanguage() const;
    void setOCRTranslateTargetLanguage(const TranslationLanguage& language);
    QSet<OCRTriggerResponseKind> ocrTriggerResponseKinds() const;
    std::optional<QStringList> ocrToolbarActionIDs();
    void setOCRToolbarActionIDs(const std::optional<QStringList>& ids);

    // MARK: Plug-ins and actions
    QStringList pinnedPlugins() const;
    QStringList disabledPlugins() const;
    bool saveDisabledPlugins(const QStringList& identifiers, bool notify);
    void setPluginPinned(const QString& identifier, bool isPinned);
    void setPluginEnabled(const QString& pluginIdentifier, const QStringList& actionIdentifiers, bool isEnabled);
    void removePluginReferences(const QString& pluginIdentifier, const QStringList& actionIdentifiers);
    QList<ActionSection> actionSections() const;
    void setActionSections(const QList<ActionSection>& sections);
    QList<ActionPreference> allActionPreferences() const;
    bool isActionEnabled(const QString& actionIdentifier) const;
    void setActionEnabled(const QString& actionIdentifier, bool enabled);
    QStringList builtInActionSortOrderOfCategory(BuiltInActionCategory category) const;
    QStringList builtInActionSortOrder() const;
    void setBuiltInActionSortOrder(const QStringList& identifiers, bool notify);
    void setBuiltInActionSortOrderOfCategory(const QStringList& identifiers, BuiltInActionCategory category,
                                             bool notify);
    QList<BuiltInActionCloneConfig> builtInActionClones();
    void setBuiltInActionClones(const QList<BuiltInActionCloneConfig>& clones);
    bool setBuiltInActionCloneConfiguration(const std::optional<BuiltInActionConfiguration>& configuration,
                                            const QString& actionIdentifier);
    std::optional<BuiltInActionConfiguration> defaultBuiltInActionConfiguration(const QString& sourceActionIdentifier);
    static std::optional<BuiltInActionCloneConfig> normalizeBuiltInActionClone(const BuiltInActionCloneConfig& clone,
                                                                               QSet<QString>& takenIdentifiers);
    void removeClonedActionReferences(const QSet<QString>& identifiers);
    void removeKeyboardShortcutRelayActionReferences(const QSet<QString>& identifiers);
    QMap<QString, BuiltInActionIconCustomization> builtInActionIconCustomizations() const;
    void setBuiltInActionIconCustomizations(const QMap<QString, BuiltInActionIconCustomization>& customizations);
    std::optional<BuiltInActionIconCustomization> builtInActionIconCustomization(const QString& actionIdentifier) const;
    void setBuiltInActionIconCustomization(const std::optional<BuiltInActionIconCustomization>& customization,
                                           const QString& actionIdentifier);
    QList<KeyboardShortcutRelayActionConfig> keyboardShortcutRelayActions() const;
    void setKeyboardShortcutRelayActions(const QList<KeyboardShortcutRelayActionConfig>& configs);
    QList<QuivyxCore::PluginSource> pluginSources() const;
    void setPluginSources(const QList<QuivyxCore::PluginSource>& sources);
    void setInstalledPluginSortMode(InstalledPluginSortMode mode, bool notify);

    // MARK: Built-in action settings (search, translation, media, files)
    QList<SearchEngine> availableSearchEngines();
    void setAvailableSearchEngines(const QList<SearchEngine>& engines);
    QSet<QString> selectedSearchEngineIDs();
    void setSelectedSearchEngineIDs(const QSet<QString>& ids);
    TranslationLanguage translateSourceLanguage() const;
    void setTranslateSourceLanguage(const TranslationLanguage& language);
    TranslationLanguage translateTargetLanguage() const;
    void setTranslateTargetLanguage(const TranslationLanguage& language);
    ImageCompressionSettings imageCompressionSettings() const;
    void setImageCompressionSettings(const ImageCompressionSettings& settings);
    ImageFormatConversionSettings imageFormatConversionSettings() const;
    void setImageFormatConversionSettings(const ImageFormatConversionSettings& settings);
    VideoCompressionSettings videoCompressionSettings() const;
    void setVideoCompressionSettings(const VideoCompressionSettings& settings);
    OpenFileWithAppSettings openFileWithAppSettings() const;
    void setOpenFileWithAppSettings(const OpenFileWithAppSettings& settings);
    FileExtensionToolbarActionsSettings fileExtensionToolbarActionsSettings() const;
    void setFileExtensionToolbarActionsSettings(const FileExtensionToolbarActionsSettings& settings);
    std::optional<QString> downloadFileDestinationDirectoryPath() const;
    void setDownloadFileDestinationDirectoryPath(const std::optional<QString>& path);
    EdgeLauncherConfiguration edgeLauncherConfiguration() const;
    void setEdgeLauncherConfiguration(const EdgeLauncherConfiguration& configuration);

    // MARK: Plug-in configuration values
    std::optional<QString> pluginConfigurationValue(const QString& key, const QString& pluginIdentifier,
                                                    bool isSecure) const;
    // False when a secret could not be stored (the reason is in the diagnostic log).
    bool setPluginConfigurationValue(const QString& value, const QString& key, const QString& pluginIdentifier,
                                     bool isSecure);
    QMap<QString, QString> pluginConfigurationValues(const QString& pluginIdentifier) const;
    void setPluginConfigurationSchemaHash(const QString& hash, const QString& pluginIdentifier);
    bool updatePluginConfigurationSchemaHash(const QString& pluginIdentifier, const QString& hash, bool hasItems);
    void removePluginConfiguration(const QString& pluginIdentifier);
    void removePluginConfigurationValues(const QString& pluginIdentifier);
    QMap<QString, QString> pluginConfigurationSchemaHashes() const;
    void removePluginConfigurationSchemaHash(const QString& pluginIdentifier);
    QSet<QString> pluginConfigurationSchemaInvalidatedIdentifiers() const;
    void savePluginConfigurationSchemaInvalidatedIdentifiers(const QSet<QString>& identifiers);
    PluginSecretLabels resolvePluginSecretLabels(const QString& itemKey, const QString& pluginIdentifier) const;
    // The names other parts of the system use for the same operations.
    void purgePluginPreferences(const QString& pluginIdentifier, const QStringList& actionIdentifiers)
    {
        removePluginReferences(pluginIdentifier, actionIdentifiers);
    }
    bool recordPluginConfigurationSchemaHash(const QString& pluginIdentifier, const QString& hash, bool hasItems)
    {
        return updatePluginConfigurationSchemaHash(pluginIdentifier, hash, hasItems);
    }
    void storePluginConfigurationSchemaHash(const QString& hash, const QString& pluginIdentifier)
    {
        setPluginConfigurationSchemaHash(hash, pluginIdentifier);
    }
    void clearPluginConfiguration(const QString& pluginIdentifier)
    {
        removePluginConfigurationValues(pluginIdentifier);
    }
    void setClipboardHistoryStorageLimit(qint64 limit) { setValue(Settings::clipboardHistoryStorageLimit, limit); }

    // Writes plugin_order.json (a JSON array of identifiers) atomically; failures keep the old file.
    static void savePluginOrder(const QStringList& identifiers, bool notify);

private:
    void post(const QString& name, const QVariantMap& userInfo = {}) const;
    void postAll(const QStringList& names) const;
    std::optional<QByteArray> data(const QString& key) const;
    // The stored JSON data of a record, a list or a map of records, when it decodes.
    template <typename T>
    std::optional<T> decoded(const QString& key) const;
    // A row of PreferencesRecordSettings.h, read and written (the templates are defined in
    // PreferencesManagerPrivate.h).
    template <typename T>
    T record(const RecordSetting<T>& setting) const;
    template <typename T>
    void setRecord(const RecordSetting<T>& setting, const T& value);
    void writeJson(const QString& key, const nlohmann::json& json);
    void removeFromInvalidated(const QString& pluginIdentifier);
    void removeStoredPluginValues(const QString& pluginIdentifier);
    void migrateLegacyKeyboardShortcutRelay();
    void migrateDefaultPinnedPreferenceMenuItems();
};

// MARK: Template implementation

namespace PreferencesValue {
template <typename T>
T fromVariant(const QVariant& v);
template <>
inline bool fromVariant<bool>(const QVariant& v)
{
    return v.toBool();
}
template <>
inline qint64 fromVariant<qint64>(const QVariant& v)
{
    return v.toLongLong();
}
template <>
inline double fromVariant<double>(const QVariant& v)
{
    return v.toDouble();
}
template <>
inline QString fromVariant<QString>(const QVariant& v)
{
    return v.toString();
}
template <>
inline QStringList fromVariant<QStringList>(const QVariant& v)
{
    return v.toStringList();
}
}  // namespace PreferencesValue

template <typename T>
T PreferencesManager::value(const Setting<T>& setting) const
{
    const QVariant raw = rawValue(setting.spec);
    if constexpr (StoredEnum<T>) {
        if (const auto v = fromString<T>(raw.toString())) return *v;
        return fromString<T>(setting.spec.fallback.toString()).value_or(T{});
    } else {
        return PreferencesValue::fromVariant<T>(raw);
    }
}

template <typename T>
void PreferencesManager::setValue(const Setting<T>& setting, const T& value)
{
    if constexpr (StoredEnum<T>)
        setRawValue(setting.spec, toString(value));
    else if constexpr (std::is_same_v<T, QStringList>)
        setRawValue(setting.spec, QVariant(value));
    else
        setRawValue(setting.spec, QVariant::fromValue(value));
}
