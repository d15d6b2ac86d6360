#include "appconfig/AppConfigManager.h"

#include <QCollator>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <QThreadPool>

#include <algorithm>
#include <mutex>

#include "actions/model/ModifierOnlyShortcut.h"
#include "appconfig/AppConfigDerivation.h"
#include "diagnostics/LogManager.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/Localization.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "foundation/SystemLog.h"
#include "foundation/UserDefaults.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"

namespace {

const QList<SensitiveAppDescriptor>& sensitiveCatalog()
{
    static const QList<SensitiveAppDescriptor> catalog = {
        {QStringLiteral("com.apple.Passwords"), QStringLiteral("Passwords")},
        {QStringLiteral("com.1password.1password"), QStringLiteral("1Password")},
        {QStringLiteral("com.agilebits.onepassword7"), QStringLiteral("1Password 7")},
        {QStringLiteral("com.bitwarden.desktop"), QStringLiteral("Bitwarden")},
        {QStringLiteral("org.keepassxc.keepassxc"), QStringLiteral("KeePassXC")},
        {QStringLiteral("in.sinew.Enpass-Desktop"), QStringLiteral("Enpass")},
    };
    return catalog;
}

const QList<SensitiveAppDescriptor>& visualOverlayCatalog()
{
    static const QList<SensitiveAppDescriptor> catalog = {
        {QStringLiteral("com.apple.screencapture"), QStringLiteral("Screenshot")},
        {QStringLiteral("com.apple.screencaptureui"), QStringLiteral("Screenshot")},
        {QStringLiteral("com.apple.screenshot.launcher"), QStringLiteral("Screenshot")},
        {QStringLiteral("com.tencent.snip"), QStringLiteral("Tencent Snip")},
        {QStringLiteral("com.xunyong.1capture"), QStringLiteral("1Capture")},
        {QStringLiteral("com.snipaste"), QStringLiteral("Snipaste")},
        {QStringLiteral("com.plausiblelabs.cleanshot"), QStringLiteral("CleanShot X")},
        {QStringLiteral("pl.maketheweb.cleanshotx"), QStringLiteral("CleanShot X")},
        {QStringLiteral("com.getcleanshot.app-setapp"), QStringLiteral("CleanShot X")},
    };
    return catalog;
}

bool catalogContains(const QList<SensitiveAppDescriptor>& catalog, const QString& bundleID)
{
    return std::any_of(catalog.begin(), catalog.end(), [&](const auto& d) { return d.bundleID == bundleID; });
}

QString trimmedID(const QString& id)
{
    return id.trimmed();
}

QStringList cleanedIdentifiers(const QStringList& ids)
{
    QStringList result;
    for (const QString& id : ids) {
        const QString t = trimmedID(id);
        if (!t.isEmpty()) result.append(t);
    }
    return result;
}

// The edit of one toolbar list; true when the list changed.
bool applyToolbarActionEdit(AppToolbarConfig& toolbar, const QStringList& add, const QSet<QString>& remove)
{
    if (!toolbar.actionIDs) return false;
    QStringList next;
    for (const QString& id : *toolbar.actionIDs)
        if (!remove.contains(id)) next.append(id);
    for (const QString& id : add)
        if (!next.contains(id)) next.append(id);
    if (next == *toolbar.actionIDs) return false;
    toolbar.actionIDs = next;
    return true;
}

QStringList storedOptOuts(UserDefaults& defaults, const QString& key)
{
    const QVariant value = defaults.object(key);
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList) return {};
    QStringList ids;
    for (const QVariant& v : value.toList()) {
        if (v.typeId() != QMetaType::QString) return {};
        ids.append(v.toString());
    }
    return ids;
}

void writeOptOuts(UserDefaults& defaults, const QString& key, const QSet<QString>& ids)
{
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    QVariantList list;
    for (const QString& id : sorted) list.append(id);
    defaults.set(key, list);
}

// A start write still waiting must not replace a later save of the same file: every write takes
// the file's next generation, and a start write lands only while its generation is the last.
struct AppConfigWriteOrder {
    std::mutex mutex;
    QHash<QString, quint64> generation;
};

AppConfigWriteOrder& appConfigWriteOrder()
{
    static auto* order = new AppConfigWriteOrder;
    return *order;
}

bool appConfigWriteDurably(const QString& path, const QByteArray& data)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) return false;
    return file.commit();
}

}  // namespace

// MARK: Construction

AppConfigManager::Environment AppConfigManager::Environment::standard()
{
    Environment e;
    e.localFilePath = sharedLocalAppConfigsFileURL().toLocalFile();
    e.subscriptionFilePath = sharedSubscriptionAppConfigsFileURL().toLocalFile();
    e.globalFilePath = sharedGlobalAppConfigsFileURL().toLocalFile();
    e.preferences = &PreferencesManager::shared();
    e.applicationLocation = [](const QString& bundleID) -> std::optional<QString> {
        if (Workspace* workspace = Platform::current().workspace) return workspace->urlForApplication(bundleID);
        return std::nullopt;
    };
    e.writeStartFilesIn = [](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); };
    return e;
}

AppConfigManager& AppConfigManager::shared()
{
    static AppConfigManager* instance = new AppConfigManager(Environment::standard());
    return *instance;
}

AppConfigManager::AppConfigManager(Environment environment)
    : globalConfig(makeGlobalDefaultAppConfig()),
      sensitiveAppCatalog(sensitiveCatalog()),
      visualOverlayDefaultRuleCatalog(visualOverlayCatalog()),
      m_environment(std::move(environment))
{
    if (m_environment.writeStartFilesIn) m_startWrites.emplace();
    loadConfigurations();

    AppBehaviorConfig& behavior = globalConfig.behavior;
    if (behavior.legacyDefaultEnhancedTriggerTimingMigrationCompleted == false &&
        matchesLegacyDefaultEnhancedTriggerSetup(behavior)) {
        behavior.enhancedTriggerTiming = QuickTriggerTiming::before;
        behavior.legacyDefaultEnhancedTriggerTimingMigrationCompleted = true;
        saveGlobalConfig();
    }
    migrateLegacyAppRules();
    migrateLegacyToolbarTriggerKey();
    migrateLegacyTriggerShortcut();
    migrateFileDragFlagsOfDisabledApps();
    applySensitiveAppAutoProtection(sensitiveAppRecommendations());
    applyFinderDefaultRule();

    const QList<std::pair<QString, QByteArray>> writes =
        std::exchange(m_startWrites, std::nullopt).value_or(QList<std::pair<QString, QByteArray>>{});
    if (writes.isEmpty()) return;
    QList<std::pair<std::pair<QString, QByteArray>, quint64>> jobs;
    {
        AppConfigWriteOrder& order = appConfigWriteOrder();
        std::lock_guard lock(order.mutex);
        for (const auto& write : writes) jobs.append({write, ++order.generation[write.first]});
    }
    m_environment.writeStartFilesIn([jobs] {
        AppConfigWriteOrder& order = appConfigWriteOrder();
        std::lock_guard lock(order.mutex);
        for (const auto& [write, generation] : jobs) {
            if (order.generation.value(write.first) != generation) continue;
            if (!appConfigWriteDurably(write.first, write.second))
                systemLogError(
                    QStringLiteral("Quivyx: the configuration file %1 could not be written").arg(write.first));
        }
    });
}

UserDefaults& AppConfigManager::defaults() const
{
    return m_environment.preferences->userDefaults;
}

// MARK: Files

bool AppConfigManager::reportUnusableFile(const QString& path, bool opened) const
{
    // Keep the damaged file's content: the next save of the layer would replace it. A name already
    // taken (a second failure in the same second) gets a number, so no earlier copy is lost.
    QString kept;
    if (opened) {
        const QString stem =
            path + QLatin1Char('.') + Scheduler::shared().now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString aside = stem + QStringLiteral(".corrupt");
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".corrupt");
        if (QFile::copy(path, aside)) kept = aside;
    }
    const QString message =
        QStringLiteral("CONFIG-LOAD file=%1 result=%2 keptCopy=%3%4")
            .arg(QFileInfo(path).fileName(), opened ? QStringLiteral("undecodable") : QStringLiteral("unreadable"),
                 kept.isEmpty() ? QStringLiteral("none") : kept,
                 kept.isEmpty() ? QStringLiteral(" (the file will not be overwritten)") : QString());
    // Outside a recording session the diagnostic log keeps nothing, so the system log hears it too.
    systemLog(message);
    LogManager::logDiagnostic(message, QStringLiteral("ConfigurationSnapshot"), std::nullopt, true);
    return !kept.isEmpty();
}

void AppConfigManager::loadConfigurations()
{
    // A file that exists but cannot be read, or whose content could not be kept aside, blocks every
    // write of its layer: the only copy of the user's rules is never replaced by defaults.
    struct LayerFile {
        std::optional<QByteArray> data;
        bool unreadable = false;
    };
    auto readFile = [](const QString& path) -> LayerFile {
        if (!QFileInfo::exists(path)) return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {std::nullopt, true};
        QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError) return {std::nullopt, true};
        return {std::move(data), false};
    };
    const LayerFile local = readFile(m_environment.localFilePath);
    if (local.unreadable) {
        m_localWriteBlocked = !reportUnusableFile(m_environment.localFilePath, false);
    } else if (local.data) {
        if (const auto configs = AppConfig::decodeDictionary(*local.data)) {
            localConfigs = *configs;
        } else {
            localConfigs.clear();
            m_localWriteBlocked = !reportUnusableFile(m_environment.localFilePath, true);
        }
    }
    // Never written: not ours.
    const LayerFile subscription = readFile(m_environment.subscriptionFilePath);
    if (subscription.unreadable) {
        reportUnusableFile(m_environment.subscriptionFilePath, false);
    } else if (subscription.data) {
        if (const auto configs = AppConfig::decodeDictionary(*subscription.data)) {
            subscriptionConfigs = *configs;
        } else {
            subscriptionConfigs.clear();
            reportUnusableFile(m_environment.subscriptionFilePath, true);
        }
    }
    const LayerFile global = readFile(m_environment.globalFilePath);
    if (global.unreadable) {
        m_globalWriteBlocked = !reportUnusableFile(m_environment.globalFilePath, false);
    } else if (global.data) {
        if (const auto config = AppConfig::decode(*global.data))
            globalConfig = *config;
        else
            m_globalWriteBlocked = !reportUnusableFile(m_environment.globalFilePath, true);
    }
}

bool AppConfigManager::writeFile(const QString& path, const QByteArray& data) const
{
    if (m_startWrites) {
        m_startWrites->removeIf([&](const auto& write) { return write.first == path; });
        m_startWrites->append({path, data});
        return true;
    }
    AppConfigWriteOrder& order = appConfigWriteOrder();
    std::lock_guard lock(order.mutex);
    ++order.generation[path];
    return appConfigWriteDurably(path, data);
}

QByteArray AppConfigManager::encodedGlobalConfig() const
{
    return encodeAppConfigJson(globalConfig.toJson());
}

QByteArray AppConfigManager::encodedLocalConfigs() const
{
    return encodeAppConfigJson(AppConfig::dictionaryToJson(localConfigs));
}

bool AppConfigManager::saveGlobalConfig()
{
    if (m_globalWriteBlocked || !writeFile(m_environment.globalFilePath, encodedGlobalConfig())) return false;
    NotificationCenter::defaultCenter().post(appConfigDidChange);
    return true;
}

bool AppConfigManager::saveLocalConfigurations()
{
    if (m_localWriteBlocked || !writeFile(m_environment.localFilePath, encodedLocalConfigs())) return false;
    NotificationCenter::defaultCenter().post(appConfigDidChange);
    return true;
}

void AppConfigManager::applySyncedConfigData(const std::optional<QByteArray>& globalData,
                                             const std::optional<QByteArray>& localData)
{
    bool globalChanged = false;
    if (globalData && encodedGlobalConfig() != *globalData) {
        if (const auto config = AppConfig::decode(*globalData)) {
            globalConfig = *config;
            globalChanged = true;
        }
    }
    auto finish = [&] {
        if (globalChanged) saveGlobalConfig();
    };
    if (!localData) {
        finish();
        return;
    }
    if (!localConfigs.isEmpty() && encodedLocalConfigs() == *localData) {
        finish();
        return;
    }
    const auto configs = AppConfig::decodeDictionary(*localData);
    if (!configs) {
        finish();
        return;
    }
    localConfigs = *configs;
    finish();
    saveLocalConfigurations();
}

// MARK: Edits

QList<QuickTriggerConfig> AppConfigManager::inheritedQuickTriggers(const QString& bundleID) const
{
    if (bundleID.isEmpty() || bundleID == AppConfig::globalBundleID) return {};
    AppConfig config = makeInheritedAppConfig(bundleID, globalConfig);
    if (const auto it = subscriptionConfigs.constFind(bundleID); it != subscriptionConfigs.constEnd())
        config = deriveAppConfig(config, *it);
    return config.quickTriggers;
}

void AppConfigManager::updateGlobalToolbarActions(const QStringList& idsToAdd, const QSet<QString>& idsToRemove)
{
    const QStringList add = cleanedIdentifiers(idsToAdd);
    const QStringList removeList = cleanedIdentifiers(QStringList(idsToRemove.begin(), idsToRemove.end()));
    if (add.isEmpty() && removeList.isEmpty()) return;
    const QSet<QString> remove(removeList.begin(), removeList.end());
    if (applyToolbarActionEdit(globalConfig.toolbar, add, remove)) saveGlobalConfig();
}

void AppConfigManager::updateToolbarActionsEverywhere(const QStringList& idsToAdd, const QSet<QString>& idsToRemove)
{
    const QStringList add = cleanedIdentifiers(idsToAdd);
    const QStringList removeList = cleanedIdentifiers(QStringList(idsToRemove.begin(), idsToRemove.end()));
    if (add.isEmpty() && removeList.isEmpty()) return;
    const QSet<QString> remove(removeList.begin(), removeList.end());
    const bool globalChanged = applyToolbarActionEdit(globalConfig.toolbar, add, remove);
    bool localChanged = false;
    for (AppConfig& config : localConfigs)
        localChanged = applyToolbarActionEdit(config.toolbar, add, remove) || localChanged;
    if (globalChanged) saveGlobalConfig();
    if (localChanged) saveLocalConfigurations();
}

void AppConfigManager::saveLocalConfig(AppConfig config)
{
    config.isUserCreated = true;
    removeOptOut(config.bundleID);
    if (config.bundleID == finderBundleID) defaults().remove(finderDefaultRuleOptOutKey);
    localConfigs.insert(config.bundleID, config);
    saveLocalConfigurations();
}

void AppConfigManager::removeLocalConfig(const QString& bundleID)
{
    addOptOut(bundleID);
    if (bundleID == finderBundleID) defaults().set(finderDefaultRuleOptOutKey, true);
    localConfigs.remove(bundleID);
    saveLocalConfigurations();
}

void AppConfigManager::setGlobalClipboardHistoryEnabled(bool enabled)
{
    const auto ignored = globalConfig.behavior.isClipboardHistoryIgnored;
    if ((!ignored && enabled) || (ignored && *ignored == !enabled)) return;
    globalConfig.behavior.isClipboardHistoryIgnored = !enabled;
    globalConfig.behavior.legacyDefaultEnhancedTriggerTimingMigrationCompleted = true;
    saveGlobalConfig();
}

void AppConfigManager::migrateLegacyAppRules()
{
    const QList<AppRule> rules = preferences().appRules();
    if (rules.isEmpty()) return;
    for (const AppRule& rule : rules) {
        if (localConfigs.contains(rule.bundleID)) continue;
        AppConfig config;
        config.bundleID = rule.bundleID;
        config.behavior.isDoubleClickDisabled = rule.isDoubleClickDisabled;
        config.behavior.isSlideSelectionDisabled = rule.isDragDisabled;
        config.isUserCreated = true;
        localConfigs.insert(rule.bundleID, config);
    }
    if (saveLocalConfigurations()) preferences().setAppRules({});
}

void AppConfigManager::migrateLegacyToolbarTriggerKey()
{
    const QVariant stored = defaults().object(PreferencesKey::toolbarTriggerKey);
    if (stored.typeId() != QMetaType::QString) return;
    const auto key = ToolbarTriggerKeys::fromString(stored.toString());
    if (!key || *key == ToolbarTriggerKey::none) return;
    AppBehaviorConfig& b = globalConfig.behavior;
    if (b.doubleClickTriggerKey || b.slideSelectionTriggerKey || b.swipeLeftTriggerKey || b.swipeRightTriggerKey)
        return;
    b.doubleClickTriggerKey = b.slideSelectionTriggerKey = b.swipeLeftTriggerKey = b.swipeRightTriggerKey = *key;
    if (saveGlobalConfig()) defaults().set(PreferencesKey::toolbarTriggerKey, QStringLiteral("none"));
}

void AppConfigManager::migrateLegacyTriggerShortcut()
{
    if (globalConfig.behavior.triggerBypassHoldShortcut) return;
    const auto modifierOnly = asModifierOnlyShortcut(preferences().triggerBypassHoldShortcut());
    if (!modifierOnly) return;
    globalConfig.behavior.triggerBypassShortcutMode = TriggerBypassShortcutMode::custom;
    globalConfig.behavior.triggerBypassHoldShortcut = modifierOnly;
    if (saveGlobalConfig()) preferences().setTriggerBypassHoldShortcut(std::nullopt);
}

void AppConfigManager::migrateFileDragFlagsOfDisabledApps()
{
    if (localConfigs.isEmpty()) return;
    bool changed = false;
    for (AppConfig& config : localConfigs) {
        AppBehaviorConfig& b = config.behavior;
        if (isTrue(b.inheritsFileDragTriggerConfig)) continue;
        if (b.isFileDragTriggerDisabled && b.isFileDragCustomActionsDisabled) continue;
        if (!disablesAllSelectionTriggers(config)) continue;
        if (!b.isFileDragTriggerDisabled) b.isFileDragTriggerDisabled = true;
        if (!b.isFileDragCustomActionsDisabled) b.isFileDragCustomActionsDisabled = true;
        b.inheritsFileDragTriggerConfig = false;
        changed = true;
    }
    if (changed) saveLocalConfigurations();
}

// MARK: Built-in application rules

AppConfig makeAllDisabledAppConfig(const QString& bundleID, const QString& displayName, bool isUserCreated)
{
    AppConfig c;
    c.bundleID = bundleID;
    c.displayName = displayName;
    AppBehaviorConfig& b = c.behavior;
    b.isDoubleClickDisabled = b.isSlideSelectionDisabled = b.isSwipeLeftSelectionDisabled = true;
    b.isSwipeRightSelectionDisabled = b.isClipboardTriggerDisabled = b.isClipboardHistoryIgnored = true;
    b.isQuickTriggersDisabled = b.isQuickPasteTriggerDisabled = true;
    b.isFileDragTriggerDisabled = b.isFileDragCustomActionsDisabled = true;
    b.triggerBypassShortcutMode = TriggerBypassShortcutMode::none;
    b.quickPasteTriggerShortcutMode = QuickPasteTriggerShortcutMode::none;
    b.quickPasteTriggerActionKind = QuickPasteTriggerActionKind::none;
    b.enhancedTriggerTiming = QuickTriggerTiming::before;
    b.legacyDefaultEnhancedTriggerTimingMigrationCompleted = true;
    c.isUserCreated = isUserCreated;
    return c;
}

QString installedApplicationDisplayName(const QString& applicationLocation, const QString& fallbackName)
{
    // The desktop entry's Name stands for the bundle's display name; its file name for the file
    // manager's name of the application.
    QFile file(applicationLocation);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        bool inMainGroup = false;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.startsWith(QLatin1Char('[')))
                inMainGroup = line == QLatin1String("[Desktop Entry]");
            else if (inMainGroup && line.startsWith(QLatin1String("Name="))) {
                const QString name = line.mid(5).trimmed();
                if (!name.isEmpty()) return name;
            }
        }
    }
    const QString baseName = QFileInfo(applicationLocation).completeBaseName();
    return baseName.isEmpty() ? fallbackName : baseName;
}

bool AppConfigManager::isSensitiveApp(const QString& bundleID) const
{
    return catalogContains(sensitiveAppCatalog, bundleID);
}

bool AppConfigManager::isVisualOverlayDefaultRuleApp(const QString& bundleID) const
{
    return catalogContains(visualOverlayDefaultRuleCatalog, bundleID);
}

QSet<QString> AppConfigManager::visualOverlayDefaultRuleBundleIDs() const
{
    QSet<QString> ids;
    for (const auto& d : visualOverlayDefaultRuleCatalog) ids.insert(d.bundleID);
    return ids;
}

std::optional<AppConfig> AppConfigManager::visualOverlayDefaultConfiguration(const QString& bundleID) const
{
    for (const auto& d : visualOverlayDefaultRuleCatalog)
        if (d.bundleID == bundleID) return makeAllDisabledAppConfig(d.bundleID, d.fallbackName, false);
    return std::nullopt;
}

QList<SensitiveAppRecommendation> AppConfigManager::sensitiveAppRecommendations() const
{
    const QStringList optOutList = storedOptOuts(defaults(), sensitiveAppAutoProtectOptOutKey);
    const QSet<QString> optOuts(optOutList.begin(), optOutList.end());
    QList<SensitiveAppRecommendation> result;
    for (const auto& d : sensitiveAppCatalog) {
        if (optOuts.contains(d.bundleID) || localConfigs.contains(d.bundleID) ||
            subscriptionConfigs.contains(d.bundleID))
            continue;
        const auto location =
            m_environment.applicationLocation ? m_environment.applicationLocation(d.bundleID) : std::nullopt;
        if (!location) continue;
        result.append({d.bundleID, installedApplicationDisplayName(*location, d.fallbackName)});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(result.begin(), result.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a.displayName, b.displayName) < 0; });
    return result;
}

int AppConfigManager::applySensitiveAppAutoProtection(const QList<SensitiveAppRecommendation>& recommendations)
{
    int added = 0;
    for (const auto& r : recommendations) {
        if (localConfigs.contains(r.bundleID) || subscriptionConfigs.contains(r.bundleID)) continue;
        localConfigs.insert(r.bundleID, makeAllDisabledAppConfig(r.bundleID, r.displayName, true));
        ++added;
    }
    if (added > 0) saveLocalConfigurations();
    return added;
}

bool AppConfigManager::applyFinderDefaultRule()
{
    if (defaults().boolForKey(finderDefaultRuleOptOutKey)) return false;
    if (localConfigs.contains(finderBundleID) || subscriptionConfigs.contains(finderBundleID)) return false;
    AppConfig c;
    c.bundleID = finderBundleID;
    c.displayName = Localization::linuxWording(QStringLiteral("Finder"));
    c.behavior.isDoubleClickDisabled = c.behavior.isSlideSelectionDisabled = true;
    c.behavior.isSwipeLeftSelectionDisabled = c.behavior.isSwipeRightSelectionDisabled = true;
    c.behavior.isClipboardTriggerDisabled = false;
    c.behavior.enhancedTriggerTiming = QuickTriggerTiming::before;
    c.isUserCreated = true;
    localConfigs.insert(finderBundleID, c);
    saveLocalConfigurations();
    return true;
}

void AppConfigManager::addOptOut(const QString& bundleID)
{
    if (!isSensitiveApp(bundleID)) return;
    const QStringList list = storedOptOuts(defaults(), sensitiveAppAutoProtectOptOutKey);
    QSet<QString> ids(list.begin(), list.end());
    ids.insert(bundleID);
    writeOptOuts(defaults(), sensitiveAppAutoProtectOptOutKey, ids);
}

void AppConfigManager::removeOptOut(const QString& bundleID)
{
    if (!isSensitiveApp(bundleID)) return;
    const QStringList list = storedOptOuts(defaults(), sensitiveAppAutoProtectOptOutKey);
    QSet<QString> ids(list.begin(), list.end());
    if (!ids.remove(bundleID)) return;
    writeOptOuts(defaults(), sensitiveAppAutoProtectOptOutKey, ids);
}

// MARK: Resolution

std::optional<TriggerConfigurationResolution> AppConfigManager::resolveTriggerConfiguration(
    const std::optional<QString>& bundleID) const
{
    if (!bundleID || bundleID->isEmpty()) return std::nullopt;
    const QString& id = *bundleID;
    const auto localIt = localConfigs.constFind(id);
    const auto subscriptionIt = subscriptionConfigs.constFind(id);
    const AppConfig* local = localIt != localConfigs.constEnd() ? &*localIt : nullptr;
    const AppConfig* subscription = subscriptionIt != subscriptionConfigs.constEnd() ? &*subscriptionIt : nullptr;

    if (!local && !subscription) {
        if (auto overlay = visualOverlayDefaultConfiguration(id))
            return TriggerConfigurationResolution{id, *overlay, TriggerConfigurationOrigin::visualOverlayDefault};
    }
    const bool sensitiveRule = local && !isTrue(local->behavior.inheritsEnhancedTriggerConfig) &&
                               local->quickTriggers.isEmpty() && isSensitiveApp(id);
    auto overrides = [](const AppConfig* c) {
        return c && (c->behavior.hasTriggerOverrides() || !c->quickTriggers.isEmpty() ||
                     !c->suppressedInheritedQuickTriggerIDs.isEmpty());
    };
    const bool localOverrides = overrides(local) || sensitiveRule;
    const bool subscriptionOverrides = overrides(subscription);
    TriggerConfigurationOrigin origin = TriggerConfigurationOrigin::inheritedGlobal;
    if (id == AppConfig::globalBundleID)
        origin = TriggerConfigurationOrigin::globalDefault;
    else if (localOverrides && subscriptionOverrides)
        origin = TriggerConfigurationOrigin::localAndSubscriptionOverride;
    else if (localOverrides)
        origin = TriggerConfigurationOrigin::localOverride;
    else if (subscriptionOverrides)
        origin = TriggerConfigurationOrigin::subscriptionOverride;

    AppConfig config = makeInheritedAppConfig(id, globalConfig);
    if (subscription) config = deriveAppConfig(config, *subscription);
    if (local) config = deriveAppConfig(config, *local);
    if (sensitiveRule) config.quickTriggers.clear();
    return TriggerConfigurationResolution{id, config, origin};
}

QString TriggerConfigurationResolution::diagnosticDescription() const
{
    const bool after = config.behavior.enhancedTriggerTiming == QuickTriggerTiming::after;
    return QStringLiteral("bundle=%1 origin=%2 quickTriggers=%3 enhancedTiming=%4")
        .arg(bundleID, ::toString(origin), QString::number(config.quickTriggers.size()),
             after ? QStringLiteral("after") : QStringLiteral("before"));
}

// MARK: Helpers shared by the trigger questions

QStringList AppConfigManager::configuredBundleIDs() const
{
    QStringList ids = localConfigs.keys();
    for (const QString& id : subscriptionConfigs.keys())
        if (!localConfigs.contains(id)) ids.append(id);
    return ids;
}

QList<AppConfig> AppConfigManager::configuredAppsByName() const
{
    QList<AppConfig> configs = resolveAppConfigs(configuredBundleIDs(), *this);
    sortAppConfigsByName(configs);
    return configs;
}

QList<AppConfig> resolveAppConfigs(const QStringList& bundleIDs, const AppConfigManager& manager)
{
    QList<AppConfig> configs;
    for (const QString& id : bundleIDs) {
        const auto resolution = manager.resolveTriggerConfiguration(id);
        configs.append(resolution ? resolution->config : manager.globalConfig);
    }
    return configs;
}

void sortAppConfigsByName(QList<AppConfig>& configs)
{
    std::stable_sort(configs.begin(), configs.end(), [](const AppConfig& a, const AppConfig& b) {
        return QString::compare(a.displayName.value_or(a.bundleID), b.displayName.value_or(b.bundleID),
                                Qt::CaseSensitive) < 0;
    });
}
