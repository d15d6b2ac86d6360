#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "appconfig/AppConfig.h"
#include "appconfig/ShortcutMatching.h"
#include "appconfig/TriggerShortcutResolutions.h"
#include "input/model/SelectionGestureType.h"

class PreferencesManager;
class UserDefaults;

// A built-in catalogue entry: an application the store knows by identifier.
struct SensitiveAppDescriptor {
    QString bundleID;
    QString fallbackName;
};

// An installed catalogue application that will be, or could be, protected.
struct SensitiveAppRecommendation {
    QString bundleID;
    QString displayName;
    bool operator==(const SensitiveAppRecommendation&) const = default;
};

enum class TriggerConfigurationOrigin {
    globalDefault,
    inheritedGlobal,
    visualOverlayDefault,
    subscriptionOverride,
    localOverride,
    localAndSubscriptionOverride,
};
QUIVYX_STORED_ENUM(TriggerConfigurationOrigin, {TriggerConfigurationOrigin::globalDefault, "globalDefault"},
                   {TriggerConfigurationOrigin::inheritedGlobal, "inheritedGlobal"},
                   {TriggerConfigurationOrigin::visualOverlayDefault, "visualOverlayDefault"},
                   {TriggerConfigurationOrigin::subscriptionOverride, "subscriptionOverride"},
                   {TriggerConfigurationOrigin::localOverride, "localOverride"},
                   {TriggerConfigurationOrigin::localAndSubscriptionOverride, "localAndSubscriptionOverride"});

// The configuration in force for one application and where it comes from.
struct TriggerConfigurationResolution {
    QString bundleID;
    AppConfig config;
    TriggerConfigurationOrigin origin = TriggerConfigurationOrigin::inheritedGlobal;
    bool operator==(const TriggerConfigurationResolution&) const = default;
    QString diagnosticDescription() const;
};

// A quick trigger that fires on its shortcut alone, with the configuration it belongs to.
struct ScopedPureQuickTrigger {
    AppConfig config;
    QuickTriggerConfig trigger;
};

// A basic panel shortcut of one modifier that begins the chord of an after-timed quick trigger.
struct SelectionModifierPrefixConflict {
    ShortcutRecord singleShortcut;
    ShortcutRecord combinationShortcut;
    QString actionName;
    bool operator==(const SelectionModifierPrefixConflict&) const = default;
};

// The one store of per-application configurations: the user's local layer, the read-only
// subscription layer and the global default scope, kept in three JSON files.
class AppConfigManager {
public:
    static inline const QString appConfigDidChange = QStringLiteral("com.Quivyx.appConfigDidChange");

    // What the store needs from outside; tests pass their own.
    struct Environment {
        QString localFilePath;
        QString subscriptionFilePath;
        QString globalFilePath;
        PreferencesManager* preferences = nullptr;
        // The installed application's desktop entry (its "bundle"), found by identity; none when not installed.
        std::function<std::optional<QString>(const QString& bundleID)> applicationLocation;
        // Whether the Accessibility permission is granted, for the configuration snapshot.
        std::function<bool()> isAccessibilityTrusted;
        // Runs the writes made while the store starts (each waits for the disk) away from the start;
        // none: they are written at once.
        std::function<void(std::function<void()>)> writeStartFilesIn;
        static Environment standard();
    };

    static AppConfigManager& shared();
    explicit AppConfigManager(Environment environment);
    // The permission check of the configuration snapshot, supplied by the application at launch.
    void setAccessibilityTrustCheck(std::function<bool()> check)
    {
        m_environment.isAccessibilityTrusted = std::move(check);
    }
    AppConfigManager(const AppConfigManager&) = delete;
    AppConfigManager& operator=(const AppConfigManager&) = delete;

    const QString sensitiveAppAutoProtectOptOutKey = QStringLiteral("com.Quivyx.sensitiveAppAutoProtectOptOut");
    const QString finderDefaultRuleOptOutKey = QStringLiteral("com.Quivyx.finderDefaultRuleOptOut");
    const QString finderBundleID = QStringLiteral("com.apple.finder");

    QMap<QString, AppConfig> localConfigs;
    QMap<QString, AppConfig> subscriptionConfigs;
    AppConfig globalConfig;
    const QList<SensitiveAppDescriptor> sensitiveAppCatalog;
    const QList<SensitiveAppDescriptor> visualOverlayDefaultRuleCatalog;

    // MARK: Files
    void loadConfigurations();
    // False when nothing was written: a failed write, or a layer whose file could not be read.
    bool saveGlobalConfig();
    bool saveLocalConfigurations();
    void applySyncedConfigData(const std::optional<QByteArray>& globalData, const std::optional<QByteArray>& localData);
    QByteArray encodedGlobalConfig() const;
    QByteArray encodedLocalConfigs() const;

    // MARK: Edits
    QList<QuickTriggerConfig> inheritedQuickTriggers(const QString& bundleID) const;
    void updateGlobalToolbarActions(const QStringList& idsToAdd, const QSet<QString>& idsToRemove);
    void updateToolbarActionsEverywhere(const QStringList& idsToAdd, const QSet<QString>& idsToRemove);
    void saveLocalConfig(AppConfig config);
    void removeLocalConfig(const QString& bundleID);
    void setGlobalClipboardHistoryEnabled(bool enabled);
    void migrateLegacyAppRules();
    void migrateLegacyToolbarTriggerKey();
    void migrateLegacyTriggerShortcut();
    void migrateFileDragFlagsOfDisabledApps();

    // MARK: Built-in application rules
    bool isSensitiveApp(const QString& bundleID) const;
    bool isVisualOverlayDefaultRuleApp(const QString& bundleID) const;
    QSet<QString> visualOverlayDefaultRuleBundleIDs() const;
    std::optional<AppConfig> visualOverlayDefaultConfiguration(const QString& bundleID) const;
    QList<SensitiveAppRecommendation> sensitiveAppRecommendations() const;
    int applySensitiveAppAutoProtection(const QList<SensitiveAppRecommendation>& recommendations);
    bool applyFinderDefaultRule();
    void addOptOut(const QString& bundleID);
    void removeOptOut(const QString& bundleID);

    // MARK: Resolution
    std::optional<TriggerConfigurationResolution> resolveTriggerConfiguration(
        const std::optional<QString>& bundleID) const;

    // MARK: Shortcut resolutions
    ClipboardTriggerResolution clipboardTriggerResolution(const std::optional<QString>& bundleID) const;
    QuickPasteTriggerResolution quickPasteTriggerResolution(const std::optional<QString>& bundleID) const;
    TriggerBypassShortcutResolution triggerBypassShortcutResolution(const std::optional<QString>& bundleID) const;
    BasicPanelTriggerShortcutResolution basicPanelTriggerResolution(const std::optional<QString>& bundleID,
                                                                    bool isEnhancedModeAvailable) const;
    bool isQuickPasteTriggerActionAvailable(const std::optional<QString>& bundleID);
    bool isClipboardHistoryIgnored(const std::optional<QString>& bundleID) const;

    // MARK: Registrations
    QList<ShortcutRecord> basicPanelTriggerRegistrations(bool isEnhancedModeAvailable) const;
    QList<ShortcutRecord> quickPasteTriggerRegistrations() const;
    QList<ShortcutRecord> directCombinedPasteRegistrations();
    QList<ScopedPureQuickTrigger> scopedPureQuickTriggers() const;
    std::optional<SelectionModifierPrefixConflict> selectionModifierPrefixConflict(bool isEnhancedModeAvailable) const;
    bool anyAppEnablesFileDragTrigger() const;
    bool anyAppEnablesFileDragCustomActions() const;

    // MARK: Combined paste
    QList<ClipboardHistoryCombinedPasteAction> combinedPasteActions(const std::optional<QString>& bundleID);
    QList<ClipboardHistoryCombinedPasteAction> allCombinedPasteActions();
    std::optional<ClipboardHistoryCombinedPasteAction> combinedPasteAction(const QString& actionID,
                                                                           const std::optional<QString>& bundleID);
    bool hasEnabledCombinedPasteActions(const std::optional<QString>& bundleID);
    ClipboardHistoryMixedCombinedPasteFileMode mixedCombinedPasteFileMode(const std::optional<QString>& bundleID) const;
    void migrateGlobalCombinedPasteSettings();
    void clearGlobalClipboardHistoryOverrides();

    // MARK: Selection trigger permissions
    bool hasActiveSelectionTriggers(const std::optional<QString>& bundleID);
    bool shouldHandleSelectionGesture(const SelectionGestureType& gesture, const std::optional<QString>& bundleID);

    // MARK: Diagnostics
    struct DiagnosticShortcutItem {
        QString label;
        ShortcutRecord shortcut;
    };
    void logConfigurationSnapshot(const std::optional<QString>& frontmostBundleID);
    QString fileDragTriggerSnapshot(const std::optional<QString>& bundleID,
                                    const std::optional<AppConfig>& config) const;
    QString shortcutUsages(const std::optional<QString>& bundleID, const AppConfig& config,
                           const ClipboardTriggerResolution& clipboard,
                           const BasicPanelTriggerShortcutResolution& basicPanel,
                           const TriggerBypassShortcutResolution& bypass) const;

    PreferencesManager& preferences() const { return *m_environment.preferences; }

private:
    UserDefaults& defaults() const;
    // The own and effective configuration of an application for the shortcut resolutions.
    std::pair<AppConfig, AppConfig> ownAndEffective(const std::optional<QString>& bundleID, bool bypass) const;
    QList<AppConfig> configuredAppsByName() const;
    QStringList configuredBundleIDs() const;
    std::optional<ShortcutRecord> globalQuickPasteShortcut() const;
    std::optional<ShortcutRecord> globalBypassShortcut() const;
    bool writeFile(const QString& path, const QByteArray& data) const;
    // Logs a layer file that could not be read (or, opened, not decoded) after keeping a copy of
    // its bytes; true when the copy was kept.
    bool reportUnusableFile(const QString& path, bool opened) const;

    Environment m_environment;
    bool m_localWriteBlocked = false;
    bool m_globalWriteBlocked = false;
    // While the store starts with writeStartFilesIn: the files to write then, by path.
    mutable std::optional<QList<std::pair<QString, QByteArray>>> m_startWrites;
};

// Every configured application's configuration in force, or the global one where none resolves.
QList<AppConfig> resolveAppConfigs(const QStringList& bundleIDs, const AppConfigManager& manager);
// Ascending by display name, else bundle identifier, plain string order.
void sortAppConfigsByName(QList<AppConfig>& configs);
// A configuration that switches every trigger off (password managers, screen tools).
AppConfig makeAllDisabledAppConfig(const QString& bundleID, const QString& displayName, bool isUserCreated);
// The name of an installed application from its desktop entry, else the fallback.
QString installedApplicationDisplayName(const QString& applicationLocation, const QString& fallbackName);

// Selection trigger predicates on a configuration.
bool disablesAllSelectionTriggers(const AppConfig& config);
bool hasEnabledEnhancedGesture(const AppConfig& config);
bool hasEnabledQuickTriggers(const AppConfig& config);
std::optional<QuickTriggerGesture> quickTriggerGesture(const SelectionGestureType& gesture);
bool isAllowedByBehavior(const SelectionGestureType& gesture, const AppConfig& config);
bool matchesEnabledQuickTrigger(const SelectionGestureType& gesture, const AppConfig& config);
// An enabled quick trigger lists the gesture (swipe by direction, double tap for two or more clicks).
inline bool hasQuickTriggerUsingGesture(const SelectionGestureType& gesture, const AppConfig& config)
{
    return matchesEnabledQuickTrigger(gesture, config);
}

// Registration identities.
QString quickTriggerShortcutHandlerID(const ShortcutRecord& shortcut);
inline const QString basicPanelTriggerHandlerPrefix = QStringLiteral("com.Quivyx.system.basicPanelTrigger.");
inline const QString quickPasteTriggerHandlerPrefix = QStringLiteral("com.Quivyx.system.quickPasteTrigger.");
inline const QString directCombinedPasteHandlerPrefix =
    QStringLiteral("com.Quivyx.clipboardHistory.combinedPaste.direct.");

// Combined paste actions with one format applied, normalized.
QList<ClipboardHistoryCombinedPasteAction> combinedPasteActionsWithFormat(
    const QList<ClipboardHistoryCombinedPasteAction>& actions, ClipboardHistoryCombinedPasteFormat format);

// Snapshot helpers.
QString quickTriggersSummary(const AppConfig& config);
QString describeQuickTrigger(const QuickTriggerConfig& trigger);
QString dragTriggerConfigSummary(const DragTriggerConfig& config);
QString describeDragDirectionMapping(const DragDirectionMapping& mapping, const DragTriggerConfig& config);
