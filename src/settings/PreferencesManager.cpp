#include "settings/PreferencesManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "edge/model/EdgeLauncherConfiguration.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Queues.h"
#include "foundation/Scheduler.h"
#include "foundation/SystemLog.h"
#include "settings/UnreadableSettingValue.h"
#include "foundation/UserDefaults.h"
#include "foundation/Uuid.h"
#include "platform/LoginItem.h"
#include "platform/Platform.h"
#include "settings/DesktopColorScheme.h"
#include "settings/KeychainHelper.h"
#include "settings/RecordCoding.h"
#include "settings/SettingsNormalizers.h"

namespace K = PreferencesKey;
namespace N = SettingsNotification;
using SettingsNormalizers::trimmed;

namespace {

struct Registries {
    std::mutex mutex;
    PreferencesAppConfigBridge* appConfig = nullptr;
    PreferencesManager::PluginLabelResolver pluginLabels;
    PreferencesManager::AppearanceApplier appearance;
    QStringList shippedTranslations;
};

Registries& registries()
{
    static Registries r;
    return r;
}

PreferencesAppConfigBridge* appConfigBridge()
{
    std::lock_guard lock(registries().mutex);
    return registries().appConfig;
}

// Swift's encoder refuses non-finite numbers; such a record is not written.
bool encodable(const Json& json)
{
    if (json.is_number_float())
        return std::isfinite(json.get<double>());
    if (json.is_structured())
        for (const Json& element : json)
            if (!encodable(element))
                return false;
    return true;
}

bool hasKind(const QVariant& v, SettingKind kind)
{
    switch (kind) {
    case SettingKind::boolean: return v.typeId() == QMetaType::Bool;
    case SettingKind::integer:
    case SettingKind::real:
        return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double
               || v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::UInt;
    case SettingKind::text: return v.typeId() == QMetaType::QString;
    case SettingKind::textList: {
        if (v.typeId() == QMetaType::QStringList)
            return true;
        if (v.typeId() != QMetaType::QVariantList)
            return false;
        for (const QVariant& e : v.toList())
            if (e.typeId() != QMetaType::QString)
                return false;
        return true;
    }
    }
    return false;
}

QVariant canonical(const QVariant& v, SettingKind kind)
{
    switch (kind) {
    case SettingKind::integer: return QVariant(static_cast<qint64>(v.toDouble() >= 0 ? std::floor(v.toDouble()) : std::ceil(v.toDouble())));
    case SettingKind::real: return QVariant(v.toDouble());
    case SettingKind::textList: return QVariant(v.toStringList());
    default: return v;
    }
}

double nowSeconds() { return Scheduler::shared().now().toMSecsSinceEpoch() / 1000.0; }

QStringList withoutRepeats(const QStringList& list)
{
    QStringList result;
    for (const QString& s : list)
        if (!result.contains(s))
            result.append(s);
    return result;
}

} // namespace

// MARK: - Instance and registries

PreferencesManager& PreferencesManager::shared()
{
    static PreferencesManager* instance = [] {
        auto* manager = new PreferencesManager(sharedDefaults(), UserDefaults::standard());
        // Clone identifiers resolve through the stored clones (categories, sort orders).
        CloneRegistry::setLookup([manager](const QString& identifier) {
            return BuiltInActionCloneConfig::find(identifier, manager->builtInActionClones());
        });
        return manager;
    }();
    return *instance;
}

PreferencesManager::PreferencesManager(UserDefaults& suite, UserDefaults& standard)
    : userDefaults(suite)
    , applicationUserDefaults(standard)
{
    userDefaults.registerDefaults(Settings::registeredDefaults());
    if (!userDefaults.hasStoredValue(K::toolbarCornerStyle))
        userDefaults.set(K::toolbarCornerStyle, RecordCoding::encode(ToolbarCornerStyle::makePreset(ToolbarCornerStyle::Preset::rounded).toJson()));
    migrateLegacyKeyboardShortcutRelay();
    migrateDefaultPinnedPreferenceMenuItems();
}

void PreferencesManager::setAppConfigBridge(PreferencesAppConfigBridge* bridge)
{
    std::lock_guard lock(registries().mutex);
    registries().appConfig = bridge;
}

void PreferencesManager::setPluginLabelResolver(PluginLabelResolver resolver)
{
    std::lock_guard lock(registries().mutex);
    registries().pluginLabels = std::move(resolver);
}

namespace {
void applyAppearance(AppAppearanceMode mode);
} // namespace

void PreferencesManager::setAppearanceApplier(AppearanceApplier applier)
{
    const bool installed = static_cast<bool>(applier);
    {
        std::lock_guard lock(registries().mutex);
        registries().appearance = std::move(applier);
    }
    if (installed && QCoreApplication::instance())
        DesktopColorScheme::watch([](std::optional<bool>) {
            // A desktop change matters only while the user chose "automatic".
            if (PreferencesManager::shared().value(Settings::appAppearanceMode) == AppAppearanceMode::automatic)
                applyAppearance(AppAppearanceMode::automatic);
        });
}

void PreferencesManager::setShippedTranslations(const QStringList& languageIdentifiers)
{
    std::lock_guard lock(registries().mutex);
    registries().shippedTranslations = languageIdentifiers;
}

// MARK: - Helpers

void PreferencesManager::post(const QString& name, const QVariantMap& userInfo) const
{
    NotificationCenter::defaultCenter().post(name, nullptr, userInfo);
}

void PreferencesManager::postAll(const QStringList& names) const
{
    for (const QString& name : names)
        post(name);
}

std::optional<QByteArray> PreferencesManager::data(const QString& key) const
{
    const QVariant v = userDefaults.object(key);
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

template <typename Record>
std::optional<Record> PreferencesManager::record(const QString& key) const
{
    const auto bytes = data(key);
    if (!bytes)
        return std::nullopt;
    return RecordCoding::decodeData<Record>(*bytes);
}

template <typename Record>
std::optional<QList<Record>> PreferencesManager::recordList(const QString& key) const
{
    const auto bytes = data(key);
    if (!bytes)
        return std::nullopt;
    auto list = RecordCoding::decodeListData<Record>(*bytes);
    if (!list)
        keepUnreadableSettingValue(userDefaults, key, *bytes);
    return list;
}

// A stored JSON object of records; empty when absent, not JSON or when one value is bad.
template <typename Record>
QMap<QString, Record> PreferencesManager::recordMap(const QString& key) const
{
    const auto bytes = data(key);
    if (!bytes)
        return {};
    const auto json = JsonCoding::parse(*bytes);
    if (!json)
        return {};
    return RecordCoding::decodeMap<Record>(*json).value_or(QMap<QString, Record>{});
}

void PreferencesManager::writeJson(const QString& key, const Json& json)
{
    userDefaults.set(key, RecordCoding::encode(json));
}

std::optional<ShortcutRecord> PreferencesManager::shortcut(const QString& key) const
{
    const auto bytes = data(key);
    if (!bytes)
        return std::nullopt;
    return ShortcutRecord::decode(*bytes);
}

// MARK: - Plain settings

QVariant PreferencesManager::rawValue(const SettingSpec& spec) const
{
    const QVariant stored = userDefaults.object(spec.key);
    if (!stored.isValid() || !hasKind(stored, spec.kind))
        return spec.fallback;
    const QVariant value = canonical(stored, spec.kind);
    return spec.readNormalizer ? spec.readNormalizer(value) : value;
}

void PreferencesManager::setRawValue(const SettingSpec& spec, const QVariant& input)
{
    const QVariant value = spec.writeNormalizer ? spec.writeNormalizer(canonical(input, spec.kind)) : canonical(input, spec.kind);
    if (!spec.requiresOtherTrueToTurnOff.isEmpty() && spec.kind == SettingKind::boolean && !value.toBool()) {
        const SettingSpec* other = nullptr;
        for (const SettingSpec* s : Settings::all())
            if (s->key == spec.requiresOtherTrueToTurnOff)
                other = s;
        if (other && !rawValue(*other).toBool())
            return;
    }
    if (spec.write == SettingWrite::whenChanged && rawValue(spec) == value)
        return;
    userDefaults.set(spec.key, value);
    if (spec.afterWrite)
        spec.afterWrite(*this);
    postAll(spec.notifications);
}

// MARK: - Start-up

const ShortcutRecord& PreferencesManager::defaultFileDragTriggerShortcut()
{
    static const ShortcutRecord r(55, ShortcutRecord::commandFlag, QList<quint16>{55}, false, 1);
    return r;
}

const ShortcutRecord& PreferencesManager::defaultOCRTriggerShortcut()
{
    static const ShortcutRecord r(59, ShortcutRecord::controlFlag, QList<quint16>{59}, true, 1);
    return r;
}

const ShortcutRecord& PreferencesManager::defaultClipboardHistoryQuickPasteModifier()
{
    static const ShortcutRecord r(59, ShortcutRecord::controlFlag, QList<quint16>{59}, false, 1);
    return r;
}

const ShortcutRecord& PreferencesManager::defaultClipboardHistoryShowShortcut()
{
    static const ShortcutRecord r(55, ShortcutRecord::commandFlag, QList<quint16>{55}, true, 1);
    return r;
}

QSet<OCRTriggerResponseKind> PreferencesManager::defaultOCRTriggerResponseKinds()
{
    return {OCRTriggerResponseKind::recognizedText, OCRTriggerResponseKind::capturedImageFile};
}

std::optional<ShortcutRecord> PreferencesManager::legacyKeyboardShortcutRelayShortcut() const
{
    return shortcut(K::keyboardShortcutRelayShortcut);
}

void PreferencesManager::migrateLegacyKeyboardShortcutRelay()
{
    if (!keyboardShortcutRelayActions().isEmpty())
        return;
    const auto legacy = legacyKeyboardShortcutRelayShortcut();
    if (!legacy)
        return;
    KeyboardShortcutRelayActionConfig config;
    config.id = Uuid::makeLower();
    config.displayName = QString();
    config.outputShortcut = ShortcutRecord::normalized(legacy, ShortcutRecord::allModifiersMask, false);
    config.createdAt = nowSeconds();
    setKeyboardShortcutRelayActions({config});
}

void PreferencesManager::migrateDefaultPinnedPreferenceMenuItems()
{
    static const QString clipboardPanel = QStringLiteral("com.Quivyx.menu.panel.clipboardHistory");
    QStringList pinned = userDefaults.stringArrayForKey(K::pinnedPlugins);
    if (pinned.contains(clipboardPanel)) {
        pinned.removeAll(clipboardPanel);
        savePinnedPlugins(pinned, false);
        pinned = userDefaults.stringArrayForKey(K::pinnedPlugins);
    }
    if (value(Settings::defaultPinnedPreferenceMenuItemsVersion) > 3)
        return;
    bool appended = false;
    for (const char* id : {"com.Quivyx.actions.translate", "com.Quivyx.preferences.menuItem.builtInTextActions",
                           "com.Quivyx.preferences.menuItem.pluginStore", "com.Quivyx.preferences.menuItem.general",
                           "com.Quivyx.preferences.menuItem.guide"}) {
        if (!pinned.contains(QLatin1String(id))) {
            pinned.append(QString::fromLatin1(id));
            appended = true;
        }
    }
    if (appended)
        savePinnedPlugins(pinned, false);
    static const QString general = QStringLiteral("com.Quivyx.preferences.menuItem.general");
    if (!extensionShortcuts().contains(general))
        setExtensionShortcut(ShortcutRecord(43, ShortcutRecord::commandFlag), general);
    userDefaults.set(K::defaultPinnedPreferenceMenuItemsVersion, qint64(4));
}

bool PreferencesManager::savePinnedPlugins(const QStringList& identifiers, bool notify)
{
    QStringList cleaned;
    for (const QString& id : identifiers)
        if (!id.isEmpty() && !cleaned.contains(id))
            cleaned.append(id);
    const bool changed = cleaned != userDefaults.stringArrayForKey(K::pinnedPlugins);
    userDefaults.set(K::pinnedPlugins, cleaned);
    if (notify && changed) {
        post(N::pluginPinStateDidChange);
        post(N::pluginSortOrderDidChange);
    }
    return changed;
}

// MARK: - General

bool PreferencesManager::isLaunchAtLoginEnabled() const
{
    if (LoginItem* item = Platform::current().loginItem)
        return item->status() == LoginItemStatus::enabled;
    const QVariant v = userDefaults.object(K::isLaunchAtLoginEnabled);
    return v.typeId() == QMetaType::Bool && v.toBool();
}

void PreferencesManager::setLaunchAtLoginEnabled(bool enabled)
{
    userDefaults.set(K::isLaunchAtLoginEnabled, enabled);
    LoginItem* item = Platform::current().loginItem;
    if (!item)
        return;
    QString error;
    const bool ok = enabled ? item->registerItem(&error) : item->unregisterItem(&error);
    if (!ok)
        systemLog(QStringLiteral("Launch at login could not be %1: %2").arg(enabled ? "enabled" : "disabled", error));
}

void PreferencesManager::setCloudSyncEnabled(bool enabled)
{
    setValue(Settings::cloudSyncEnabled, enabled);
}

void PreferencesManager::setCloudSyncOption(bool newValue, const Setting<bool>& option, bool current)
{
    if (newValue == current)
        return;
    userDefaults.set(option.spec.key, newValue);
    post(N::cloudSyncPreferenceDidChange);
}

void PreferencesManager::setAppAppearanceMode(AppAppearanceMode mode)
{
    setValue(Settings::appAppearanceMode, mode);
}

void PreferencesManager::applyStoredAppearanceAfterWrite()
{
    const AppAppearanceMode mode = value(Settings::appAppearanceMode);
    if (MainQueue::isCurrent())
        applyAppAppearanceMode(mode);
    else
        MainQueue::async([this, mode] { applyAppAppearanceMode(mode); });
}

namespace {
// "Automatic" follows the desktop's colour-scheme preference when it states one, else the
// palette the desktop gives the application.
std::optional<AppAppearanceMode> resolvedAppearance(AppAppearanceMode mode)
{
    if (mode != AppAppearanceMode::automatic)
        return mode;
    if (const auto dark = DesktopColorScheme::prefersDark())
        return *dark ? AppAppearanceMode::dark : AppAppearanceMode::light;
    return std::nullopt;
}

void applyAppearance(AppAppearanceMode mode)
{
    PreferencesManager::AppearanceApplier applier;
    {
        std::lock_guard lock(registries().mutex);
        applier = registries().appearance;
    }
    if (applier)
        applier(resolvedAppearance(mode));
}
} // namespace

void PreferencesManager::applyAppAppearanceMode(AppAppearanceMode mode)
{
    applyAppearance(mode);
    post(N::appAppearanceModeDidChange);
}

void PreferencesManager::applyAppAppearance()
{
    applyAppearance(value(Settings::appAppearanceMode));
}

std::optional<QString> PreferencesManager::appLanguageIdentifier() const
{
    const QVariant v = userDefaults.object(K::appLanguageIdentifier);
    if (v.typeId() != QMetaType::QString || v.toString().isEmpty())
        return std::nullopt;
    if (!supportedLanguageIdentifiers().contains(v.toString()))
        return std::nullopt;
    return v.toString();
}

void PreferencesManager::setAppLanguageIdentifier(const std::optional<QString>& identifier)
{
    const QString chosen = identifier ? trimmed(*identifier) : QString();
    if (!chosen.isEmpty() && supportedLanguageIdentifiers().contains(chosen))
        userDefaults.set(K::appLanguageIdentifier, chosen);
    else
        userDefaults.remove(K::appLanguageIdentifier);
    userDefaults.synchronize();
    applyAppLanguageOverride(userDefaults, applicationUserDefaults);
    post(N::appLanguageDidChange);
}

QString PreferencesManager::languageDisplayName(const QString& identifier)
{
    const QLocale own(identifier);
    if (own.language() != QLocale::C) {
        const QString name = own.nativeLanguageName();
        if (!name.isEmpty())
            return name;
        const QString current = QLocale().languageToString(own.language());
        if (!current.isEmpty())
            return current;
    }
    return identifier;
}

QStringList PreferencesManager::supportedLanguageIdentifiers()
{
    // English is the development language; the others are those a translation ships for.
    QStringList identifiers = {QStringLiteral("en")};
    {
        std::lock_guard lock(registries().mutex);
        for (const QString& id : registries().shippedTranslations)
            if (id != QStringLiteral("Base") && !identifiers.contains(id))
                identifiers.append(id);
    }
    std::stable_sort(identifiers.begin(), identifiers.end(), [](const QString& a, const QString& b) {
        return SettingsNormalizers::localizedStandardCompare(languageDisplayName(a), languageDisplayName(b)) < 0;
    });
    return identifiers;
}

void PreferencesManager::applyAppLanguageOverride(UserDefaults& settingsSuite, UserDefaults& standardDefaults)
{
    const QVariant stored = settingsSuite.object(K::appLanguageIdentifier);
    const bool valid = stored.typeId() == QMetaType::QString
                       && supportedLanguageIdentifiers().contains(stored.toString());
    settingsSuite.remove(K::AppleLanguages);
    settingsSuite.synchronize();
    if (valid)
        standardDefaults.set(K::AppleLanguages, QVariantList{stored.toString()});
    else
        standardDefaults.remove(K::AppleLanguages);
    standardDefaults.synchronize();
}

QList<GestureConflictAppRule> PreferencesManager::gestureConflictAppRules() const
{
    return recordList<GestureConflictAppRule>(K::gestureConflictAppRules).value_or(QList<GestureConflictAppRule>{});
}

bool PreferencesManager::isGestureConflictRuleEnabled(const QString& bundleIdentifier) const
{
    for (const auto& rule : gestureConflictAppRules())
        if (rule.bundleID == bundleIdentifier)
            return rule.isEnabled;
    return false;
}

// MARK: - Toolbar appearance

ToolbarCornerStyle PreferencesManager::toolbarCornerStyle() const
{
    return record<ToolbarCornerStyle>(K::toolbarCornerStyle)
        .value_or(ToolbarCornerStyle::makePreset(ToolbarCornerStyle::Preset::rounded));
}

void PreferencesManager::setToolbarCornerStyle(const ToolbarCornerStyle& style)
{
    const Json json = style.toJson();
    if (!encodable(json))
        return;
    writeJson(K::toolbarCornerStyle, json);
    post(N::toolbarThemeDidChange);
}

// MARK: - Shortcuts and triggers

QMap<QString, ShortcutRecord> PreferencesManager::extensionShortcuts() const
{
    return recordMap<ShortcutRecord>(K::extensionShortcuts);
}

void PreferencesManager::setExtensionShortcuts(const QMap<QString, ShortcutRecord>& shortcuts)
{
    writeJson(K::extensionShortcuts, RecordCoding::encodeMap(shortcuts));
    post(N::extensionShortcutsDidChange);
}

void PreferencesManager::setExtensionShortcut(const ShortcutRecord& shortcut, const QString& identifier)
{
    const auto normalized = ShortcutRecord::normalized(shortcut, ShortcutRecord::allModifiersMask, true);
    QMap<QString, ShortcutRecord> all = extensionShortcuts();
    all.insert(identifier, normalized.value_or(shortcut));
    setExtensionShortcuts(all);
}

std::optional<ShortcutRecord> PreferencesManager::pauseToggleShortcut() const
{
    return shortcut(K::pauseToggleShortcut);
}

void PreferencesManager::setPauseToggleShortcut(const std::optional<ShortcutRecord>& record)
{
    writeJson(K::pauseToggleShortcut, record ? record->toJson() : Json(nullptr));
    post(N::pauseToggleShortcutDidChange);
}

std::optional<ShortcutRecord> PreferencesManager::clipboardHistoryShowShortcut() const
{
    if (userDefaults.boolForKey(K::isClipboardHistoryShowShortcutCleared))
        return std::nullopt;
    return shortcut(K::clipboardHistoryShowShortcut).value_or(defaultClipboardHistoryShowShortcut());
}

void PreferencesManager::setClipboardHistoryShowShortcut(const std::optional<ShortcutRecord>& record)
{
    if (record) {
        writeJson(K::clipboardHistoryShowShortcut, record->toJson());
        userDefaults.set(K::isClipboardHistoryShowShortcutCleared, false);
    } else {
        userDefaults.remove(K::clipboardHistoryShowShortcut);
        userDefaults.set(K::isClipboardHistoryShowShortcutCleared, true);
    }
    post(N::triggerSettingsDidChange);
}

std::optional<ShortcutRecord> PreferencesManager::clipboardHistoryQuickPasteModifier() const
{
    if (userDefaults.boolForKey(K::isClipboardHistoryQuickPasteModifierCleared))
        return std::nullopt;
    if (const auto stored = ShortcutRecord::normalizedModifierOnly(shortcut(K::clipboardHistoryQuickPasteModifier)))
        return stored;
    return defaultClipboardHistoryQuickPasteModifier();
}

void PreferencesManager::setClipboardHistoryQuickPasteModifier(const std::optional<ShortcutRecord>& record)
{
    if (const auto normalized = ShortcutRecord::normalizedModifierOnly(record)) {
        writeJson(K::clipboardHistoryQuickPasteModifier, normalized->toJson());
        userDefaults.set(K::isClipboardHistoryQuickPasteModifierCleared, false);
    } else {
        userDefaults.remove(K::clipboardHistoryQuickPasteModifier);
        userDefaults.set(K::isClipboardHistoryQuickPasteModifierCleared, true);
    }
    post(N::triggerSettingsDidChange);
}

std::optional<ShortcutRecord> PreferencesManager::clipboardTriggerShortcut()
{
    const QVariant stored = userDefaults.object(K::clipboardTriggerShortcut);
    if (!stored.isValid())
        return std::nullopt;
    if (stored.typeId() == QMetaType::QByteArray) {
        const auto json = JsonCoding::parse(stored.toByteArray());
        if (json && json->is_null())
            return std::nullopt;
        if (json)
            if (auto record = ShortcutRecord::fromJson(*json))
                return record;
    }
    // Anything else can never become a shortcut again: drop it.
    userDefaults.remove(K::clipboardTriggerShortcut);
    return std::nullopt;
}

void PreferencesManager::setClipboardTriggerShortcut(const std::optional<ShortcutRecord>& record)
{
    writeJson(K::clipboardTriggerShortcut, record ? record->toJson() : Json(nullptr));
    post(N::triggerSettingsDidChange);
}

std::optional<ShortcutRecord> PreferencesManager::basicPanelTriggerShortcut() const
{
    return shortcut(K::basicPanelTriggerShortcut);
}

void PreferencesManager::setBasicPanelTriggerShortcut(const std::optional<ShortcutRecord>& record)
{
    if (record)
        writeJson(K::basicPanelTriggerShortcut, record->toJson());
    else
        userDefaults.remove(K::basicPanelTriggerShortcut);
    post(N::triggerSettingsDidChange);
}

std::optional<ShortcutRecord> PreferencesManager::triggerBypassHoldShortcut() const
{
    return shortcut(K::triggerBypassHoldShortcut);
}

void PreferencesManager::setTriggerBypassHoldShortcut(const std::optional<ShortcutRecord>& record)
{
    writeJson(K::triggerBypassHoldShortcut, record ? record->toJson() : Json(nullptr));
    post(N::triggerSettingsDidChange);
}

std::optional<ShortcutRecord> PreferencesManager::triggerHotkey() const
{
    return shortcut(K::triggerHotkey);
}

QList<AppRule> PreferencesManager::appRules() const
{
    return recordList<AppRule>(K::appRules).value_or(QList<AppRule>{});
}

void PreferencesManager::setAppRules(const QList<AppRule>& rules)
{
    writeJson(K::appRules, RecordCoding::encodeList(rules));
    post(N::disabledAppRulesDidChange);
}

DragTriggerConfig PreferencesManager::globalDragTriggerConfig() const
{
    return record<DragTriggerConfig>(K::globalDragTriggerConfig).value_or(DragTriggerConfig::defaultConfiguration());
}

void PreferencesManager::setGlobalDragTriggerConfig(const DragTriggerConfig& config)
{
    const Json json = config.toJson();
    if (encodable(json))
        writeJson(K::globalDragTriggerConfig, json);
    post(N::triggerSettingsDidChange);
}

DragTriggerConfig PreferencesManager::applyingSharedFileDragShortcut(const DragTriggerConfig& config) const
{
    if (!config.usesSharedShortcut || config.shortcut)
        return config;
    DragTriggerConfig copy = config;
    copy.shortcut = fileDragTriggerShortcut();
    return copy;
}

DragTriggerConfig PreferencesManager::effectiveDragTriggerConfig(const std::optional<QString>& bundleIdentifier) const
{
    std::optional<DragTriggerConfig> candidate;
    if (bundleIdentifier)
        if (PreferencesAppConfigBridge* bridge = appConfigBridge())
            if (const auto overrides = bridge->resolvedDragOverrides(*bundleIdentifier))
                if (overrides->inheritsFileDragTriggerConfig != true && overrides->dragTriggerConfig)
                    candidate = overrides->dragTriggerConfig;
    return applyingSharedFileDragShortcut(candidate.value_or(globalDragTriggerConfig()));
}

std::optional<ShortcutRecord> PreferencesManager::storedFileDragTriggerShortcut() const
{
    return shortcut(K::fileDragTriggerShortcut);
}

std::optional<ShortcutRecord> PreferencesManager::fileDragTriggerShortcut() const
{
    if (userDefaults.boolForKey(K::isFileDragTriggerShortcutCleared))
        return std::nullopt;
    return storedFileDragTriggerShortcut().value_or(defaultFileDragTriggerShortcut());
}

void PreferencesManager::setFileDragTriggerShortcut(const std::optional<ShortcutRecord>& record)
{
    if (record)
        writeJson(K::fileDragTriggerShortcut, record->toJson());
    else
        userDefaults.remove(K::fileDragTriggerShortcut);
    userDefaults.set(K::isFileDragTriggerShortcutCleared, false);
    post(N::triggerSettingsDidChange);
}

void PreferencesManager::clearFileDragTriggerShortcut()
{
    userDefaults.remove(K::fileDragTriggerShortcut);
    userDefaults.set(K::isFileDragTriggerShortcutCleared, true);
    post(N::triggerSettingsDidChange);
}

bool PreferencesManager::isFileDragTriggerEnabled(const std::optional<QString>& bundleIdentifier) const
{
    if (bundleIdentifier)
        if (PreferencesAppConfigBridge* bridge = appConfigBridge())
            if (const auto o = bridge->resolvedDragOverrides(*bundleIdentifier))
                if (o->isFileDragTriggerDisabled && o->inheritsFileDragTriggerConfig != true)
                    return !*o->isFileDragTriggerDisabled;
    return value(Settings::isFileDragTriggerEnabled);
}

bool PreferencesManager::isFileDragCustomActionsEnabled(const std::optional<QString>& bundleIdentifier) const
{
    if (bundleIdentifier)
        if (PreferencesAppConfigBridge* bridge = appConfigBridge())
            if (const auto o = bridge->resolvedDragOverrides(*bundleIdentifier))
                if (o->isFileDragCustomActionsDisabled && o->inheritsFileDragTriggerConfig != true)
                    return !*o->isFileDragCustomActionsDisabled;
    return value(Settings::isFileDragCustomActionsEnabled);
}

bool PreferencesManager::isAnyFileDragTriggerEnabled() const
{
    if (value(Settings::isFileDragTriggerEnabled) || value(Settings::isFileDragCustomActionsEnabled))
        return true;
    PreferencesAppConfigBridge* bridge = appConfigBridge();
    return bridge && (bridge->anyApplicationEnablesFileDragTrigger() || bridge->anyApplicationEnablesFileDragCustomActions());
}

SelectionModifierResponseMode PreferencesManager::selectionModifierResponseMode() const
{
    return value(Settings::selectionModifierResponseMode) == QStringLiteral("compatible")
               ? SelectionModifierResponseMode::compatible
               : SelectionModifierResponseMode::instant;
}

void PreferencesManager::setSelectionModifierResponseMode(SelectionModifierResponseMode mode)
{
    setValue(Settings::selectionModifierResponseMode,
             mode == SelectionModifierResponseMode::compatible ? QStringLiteral("compatible") : QStringLiteral("instant"));
}

// MARK: - Clipboard history

std::optional<QPointF> PreferencesManager::clipboardHistoryPinnedWindowOrigin() const
{
    const QVariant x = userDefaults.object(K::clipboardHistoryPinnedWindowOriginX);
    const QVariant y = userDefaults.object(K::clipboardHistoryPinnedWindowOriginY);
    if (!x.isValid() || !y.isValid())
        return std::nullopt;
    bool okX = false;
    bool okY = false;
    const double vx = x.toDouble(&okX);
    const double vy = y.toDouble(&okY);
    if (!okX || !okY || !std::isfinite(vx) || !std::isfinite(vy))
        return std::nullopt;
    return QPointF(vx, vy);
}

void PreferencesManager::setClipboardHistoryPinnedWindowOrigin(const std::optional<QPointF>& origin)
{
    if (origin && std::isfinite(origin->x()) && std::isfinite(origin->y())) {
        userDefaults.set(K::clipboardHistoryPinnedWindowOriginX, origin->x());
        userDefaults.set(K::clipboardHistoryPinnedWindowOriginY, origin->y());
    } else {
        userDefaults.remove(K::clipboardHistoryPinnedWindowOriginX);
        userDefaults.remove(K::clipboardHistoryPinnedWindowOriginY);
    }
}

QList<ClipboardHistoryCombinedPasteAction> PreferencesManager::clipboardHistoryCombinedPasteActions() const
{
    if (const auto stored = recordList<ClipboardHistoryCombinedPasteAction>(K::clipboardHistoryCombinedPasteActions))
        return normalizeClipboardHistoryCombinedPasteActions(*stored);
    return normalizeClipboardHistoryCombinedPasteActions(legacyClipboardHistoryCombinedPasteActions());
}

void PreferencesManager::setClipboardHistoryCombinedPasteActions(const QList<ClipboardHistoryCombinedPasteAction>& actions)
{
    const auto normalized = normalizeClipboardHistoryCombinedPasteActions(actions);
    storeClipboardHistoryCombinedPasteActions(normalized);
    syncLegacyCombinedPasteSettings(normalized);
    post(N::triggerSettingsDidChange);
}

void PreferencesManager::storeClipboardHistoryCombinedPasteActions(const QList<ClipboardHistoryCombinedPasteAction>& actions)
{
    const Json json = RecordCoding::encodeList(normalizeClipboardHistoryCombinedPasteActions(actions));
    if (encodable(json))
        writeJson(K::clipboardHistoryCombinedPasteActions, json);
    else
        userDefaults.remove(K::clipboardHistoryCombinedPasteActions);
}

void PreferencesManager::syncLegacyCombinedPasteSettings(const QList<ClipboardHistoryCombinedPasteAction>& normalized)
{
    using F = ClipboardHistoryCombinedPasteFormat;
    for (const auto& action : normalized) {
        if (action.triggerMode != ClipboardPasteActionTriggerMode::shortcutWithNumber)
            continue;
        if (!action.shortcut)
            break;
        writeJson(K::clipboardHistoryCombinedPasteModifier, action.shortcut->toJson());
        userDefaults.set(K::isClipboardHistoryCombinedPasteModifierCleared, false);
        userDefaults.set(K::clipboardHistoryCombinedPasteOrder, toString(action.order));
        userDefaults.set(K::clipboardHistoryCombinedPasteFormat, toString(action.format));
        switch (action.format) {
        case F::none: userDefaults.set(K::clipboardHistoryCombinedPasteSeparator, QStringLiteral("none")); break;
        case F::newline:
        case F::excelColumn: userDefaults.set(K::clipboardHistoryCombinedPasteSeparator, QStringLiteral("newline")); break;
        case F::comma: userDefaults.set(K::clipboardHistoryCombinedPasteSeparator, QStringLiteral("comma")); break;
        case F::semicolon: userDefaults.set(K::clipboardHistoryCombinedPasteSeparator, QStringLiteral("semicolon")); break;
        default: break;
        }
        return;
    }
    userDefaults.remove(K::clipboardHistoryCombinedPasteModifier);
    userDefaults.set(K::isClipboardHistoryCombinedPasteModifierCleared, true);
}

std::optional<ShortcutRecord> PreferencesManager::legacyClipboardHistoryCombinedPasteModifier() const
{
    if (userDefaults.boolForKey(K::isClipboardHistoryCombinedPasteModifierCleared))
        return std::nullopt;
    return ShortcutRecord::normalizedModifierOnly(shortcut(K::clipboardHistoryCombinedPasteModifier));
}

QList<ClipboardHistoryCombinedPasteAction> PreferencesManager::legacyClipboardHistoryCombinedPasteActions() const
{
    const auto modifier = legacyClipboardHistoryCombinedPasteModifier();
    if (!modifier)
        return {};
    ClipboardHistoryCombinedPasteAction a;
    a.id = QStringLiteral("legacy-default");
    a.shortcut = modifier;
    a.kind = ClipboardPasteActionKind::combined;
    a.order = userDefaults.object(K::clipboardHistoryCombinedPasteOrder).toString() == QStringLiteral("reverse")
                  ? ClipboardHistoryCombinedPasteOrder::reverse
                  : ClipboardHistoryCombinedPasteOrder::forward;
    a.format = legacyClipboardHistoryCombinedPasteFormat();
    a.triggerMode = ClipboardPasteActionTriggerMode::shortcutWithNumber;
    a.triggerDigit = 1;
    a.fixedCount = 3;
    a.itemPosition = ClipboardPasteActionItemPosition::first;
    a.sourceFilter = ClipboardPasteActionSourceFilter::all;
    a.isEnabled = true;
    a.isUserConfigured = true;
    a.createdAt = 0;
    return {a};
}

ClipboardHistoryCombinedPasteFormat PreferencesManager::legacyClipboardHistoryCombinedPasteFormat() const
{
    using F = ClipboardHistoryCombinedPasteFormat;
    const QVariant stored = userDefaults.object(K::clipboardHistoryCombinedPasteFormat);
    if (stored.typeId() == QMetaType::QString)
        if (const auto format = fromString<F>(stored.toString()))
            return *format;
    const QString separator = userDefaults.object(K::clipboardHistoryCombinedPasteSeparator).toString();
    if (separator == QStringLiteral("newline"))
        return F::newline;
    if (separator == QStringLiteral("comma"))
        return F::comma;
    if (separator == QStringLiteral("semicolon"))
        return F::semicolon;
    return F::none;
}

ClipboardHistoryCombinedPasteFormat PreferencesManager::clipboardHistoryCombinedPasteFormat() const
{
    return legacyClipboardHistoryCombinedPasteFormat();
}

std::optional<ClipboardHistoryCombinedPasteFormat> PreferencesManager::clipboardHistoryCombinedPasteFormatForApp(
    const std::optional<QString>& bundleIdentifier) const
{
    if (!bundleIdentifier)
        return std::nullopt;
    const QString id = trimmed(*bundleIdentifier);
    if (id.isEmpty())
        return std::nullopt;
    for (const auto& rule : clipboardHistoryCombinedPasteAppRules())
        if (rule.bundleIdentifier == id)
            return rule.format;
    return std::nullopt;
}

QList<ClipboardHistoryCombinedPasteAppRule> PreferencesManager::clipboardHistoryCombinedPasteAppRules() const
{
    return normalizeClipboardHistoryCombinedPasteAppRules(
        recordList<ClipboardHistoryCombinedPasteAppRule>(K::clipboardHistoryCombinedPasteAppRules)
            .value_or(QList<ClipboardHistoryCombinedPasteAppRule>{}));
}

void PreferencesManager::setClipboardHistoryCombinedPasteAppRules(const QList<ClipboardHistoryCombinedPasteAppRule>& rules)
{
    writeJson(K::clipboardHistoryCombinedPasteAppRules,
              RecordCoding::encodeList(normalizeClipboardHistoryCombinedPasteAppRules(rules)));
    post(N::triggerSettingsDidChange);
}

void PreferencesManager::saveClipboardHistoryCombinedPasteAppRule(const ClipboardHistoryCombinedPasteAppRule& rule)
{
    if (rule.bundleIdentifier.isEmpty())
        return;
    QList<ClipboardHistoryCombinedPasteAppRule> rules = clipboardHistoryCombinedPasteAppRules();
    rules.removeIf([&](const auto& r) { return r.bundleIdentifier == rule.bundleIdentifier; });
    rules.append(rule);
    setClipboardHistoryCombinedPasteAppRules(rules);
}

void PreferencesManager::setClipboardHistoryClickAction(ClipboardHistoryClickAction action,
                                                        const Setting<ClipboardHistoryClickAction>& key)
{
    setValue(key, action);
}

// MARK: - Text recognition

ShortcutRecord PreferencesManager::ocrTriggerShortcut() const
{
    return shortcut(K::ocrTriggerShortcut).value_or(defaultOCRTriggerShortcut());
}

void PreferencesManager::setOCRTriggerShortcut(const ShortcutRecord& record)
{
    writeJson(K::ocrTriggerShortcut, record.toJson());
    post(N::triggerSettingsDidChange);
}

QList<OCRRecognitionLanguage> PreferencesManager::ocrRecognitionLanguagePriority() const
{
    QList<OCRRecognitionLanguage> languages;
    if (const auto bytes = data(K::ocrRecognitionLanguagePriority)) {
        const auto json = JsonCoding::parse(*bytes);
        if (json && JsonCoding::isKind<QStringList>(*json)) {
            for (const QString& raw : json->get<QStringList>()) {
                const auto language = fromString<OCRRecognitionLanguage>(raw);
                if (!language) {
                    languages.clear();
                    break;
                }
                languages.append(*language);
            }
        }
    }
    return OCRRecognitionLanguages::normalizePriority(languages);
}

void PreferencesManager::setOCRRecognitionLanguagePriority(const QList<OCRRecognitionLanguage>& languages)
{
    QStringList raw;
    for (OCRRecognitionLanguage language : OCRRecognitionLanguages::normalizePriority(languages))
        raw.append(toString(language));
    writeJson(K::ocrRecognitionLanguagePriority, raw);
    post(N::triggerSettingsDidChange);
}

TranslationLanguage PreferencesManager::ocrTranslateSourceLanguage() const
{
    return record<TranslationLanguage>(K::ocrTranslateSourceLanguage).value_or(TranslationLanguage::autoDetect());
}

void PreferencesManager::setOCRTranslateSourceLanguage(const TranslationLanguage& language)
{
    writeJson(K::ocrTranslateSourceLanguage, language.toJson());
    postAll({N::triggerSettingsDidChange, N::translatePreferencesDidChange});
}

TranslationLanguage PreferencesManager::ocrTranslateTargetLanguage() const
{
    return record<TranslationLanguage>(K::ocrTranslateTargetLanguage).value_or(TranslationLanguage{QStringLiteral("zh_CN")});
}

void PreferencesManager::setOCRTranslateTargetLanguage(const TranslationLanguage& language)
{
    writeJson(K::ocrTranslateTargetLanguage, language.toJson());
    postAll({N::triggerSettingsDidChange, N::translatePreferencesDidChange});
}

QSet<OCRTriggerResponseKind> PreferencesManager::ocrTriggerResponseKinds() const
{
    QSet<OCRTriggerResponseKind> kinds;
    if (const auto bytes = data(K::ocrTriggerResponseKinds)) {
        const auto json = JsonCoding::parse(*bytes);
        if (json && JsonCoding::isKind<QStringList>(*json)) {
            for (const QString& raw : json->get<QStringList>()) {
                const auto kind = ocrTriggerResponseKindFromString(raw);
                if (!kind) {
                    kinds.clear();
                    break;
                }
                kinds.insert(*kind);
            }
        }
    }
    return kinds.isEmpty() ? defaultOCRTriggerResponseKinds() : kinds;
}

std::optional<QStringList> PreferencesManager::ocrToolbarActionIDs()
{
    const QVariant stored = userDefaults.object(K::ocrToolbarActionIDs);
    if (!stored.isValid())
        return std::nullopt;
    if (stored.typeId() == QMetaType::QByteArray) {
        const auto json = JsonCoding::parse(stored.toByteArray());
        if (json && JsonCoding::isKind<QStringList>(*json))
            return SettingsNormalizers::cleanStringList(json->get<QStringList>());
    }
    userDefaults.remove(K::ocrToolbarActionIDs);
    return std::nullopt;
}

void PreferencesManager::setOCRToolbarActionIDs(const std::optional<QStringList>& ids)
{
    if (ids)
        writeJson(K::ocrToolbarActionIDs, SettingsNormalizers::cleanStringList(*ids));
    else
        userDefaults.remove(K::ocrToolbarActionIDs);
    postAll({N::triggerSettingsDidChange, N::actionPreferencesDidChange});
}

// MARK: - Plug-ins and actions

QStringList PreferencesManager::pinnedPlugins() const
{
    return userDefaults.stringArrayForKey(K::pinnedPlugins);
}

QStringList PreferencesManager::disabledPlugins() const
{
    return userDefaults.stringArrayForKey(K::disabledPlugins);
}

bool PreferencesManager::saveDisabledPlugins(const QStringList& identifiers, bool notify)
{
    QStringList sorted = withoutRepeats(identifiers);
    std::sort(sorted.begin(), sorted.end());
    if (sorted == disabledPlugins())
        return false;
    userDefaults.set(K::disabledPlugins, sorted);
    if (notify)
        post(N::pluginsDidChange);
    return true;
}

void PreferencesManager::setPluginPinned(const QString& identifier, bool isPinned)
{
    QStringList pinned = pinnedPlugins();
    if (isPinned) {
        if (!pinned.contains(identifier))
            pinned.append(identifier);
    } else {
        pinned.removeAll(identifier);
    }
    savePinnedPlugins(pinned, false);
    post(N::pluginPinStateDidChange, {{QStringLiteral("identifier"), identifier}, {QStringLiteral("isPinned"), isPinned}});
    post(N::pluginSortOrderDidChange);
}

void PreferencesManager::setPluginEnabled(const QString& pluginIdentifier, const QStringList& actionIdentifiers,
                                          bool isEnabled)
{
    QList<ActionSection> sections = actionSections();
    QStringList disabled = disabledPlugins();
    const QSet<QString> ids(actionIdentifiers.cbegin(), actionIdentifiers.cend());
    bool sectionsChanged = false;
    if (!ids.isEmpty() && !sections.isEmpty())
        for (ActionSection& section : sections)
            for (ActionPreference& pref : section.actions)
                if (ids.contains(pref.id) && pref.isEnabled != isEnabled) {
                    pref.isEnabled = isEnabled;
                    sectionsChanged = true;
                }
    if (!isEnabled) {
        if (!disabled.contains(pluginIdentifier))
            disabled.append(pluginIdentifier);
    } else {
        disabled.removeAll(pluginIdentifier);
    }
    const bool disabledChanged = saveDisabledPlugins(disabled, false);
    if (sectionsChanged) {
        setActionSections(sections);
        if (disabledChanged)
            post(N::pluginsDidChange);
    } else if (disabledChanged) {
        post(N::actionPreferencesDidChange);
        post(N::pluginsDidChange);
    } else {
        return;
    }
    if (PreferencesAppConfigBridge* bridge = appConfigBridge()) {
        const QStringList ordered = withoutRepeats(actionIdentifiers);
        if (isEnabled)
            bridge->updateGlobalToolbarActions(ordered, {});
        else
            bridge->updateGlobalToolbarActions({}, ids);
    }
}

void PreferencesManager::removePluginReferences(const QString& pluginIdentifier, const QStringList& actionIdentifiers)
{
    const QString plugin = trimmed(pluginIdentifier);
    if (plugin.isEmpty())
        return;
    QSet<QString> ids;
    for (const QString& action : actionIdentifiers)
        if (const QString t = trimmed(action); !t.isEmpty())
            ids.insert(t);
    ids.insert(plugin);

    QMap<QString, ShortcutRecord> shortcuts = extensionShortcuts();
    const auto shortcutCount = shortcuts.size();
    shortcuts.removeIf([&](const auto& it) { return ids.contains(it.key()); });
    if (shortcuts.size() != shortcutCount)
        setExtensionShortcuts(shortcuts);

    QList<ActionSection> sections = actionSections();
    bool sectionsChanged = false;
    for (ActionSection& section : sections)
        if (section.actions.removeIf([&](const ActionPreference& p) { return ids.contains(p.id); }) > 0)
            sectionsChanged = true;
    if (sectionsChanged)
        setActionSections(sections);

    bool disabledChanged = false;
    QStringList disabled = disabledPlugins();
    if (disabled.removeAll(plugin) > 0)
        disabledChanged = saveDisabledPlugins(disabled, false);

    bool pinnedChanged = false;
    QStringList pinned = pinnedPlugins();
    if (pinned.removeIf([&](const QString& id) { return ids.contains(id); }) > 0)
        pinnedChanged = savePinnedPlugins(pinned, false);

    const QString orderPath = sharedPluginOrderFileURL().toLocalFile();
    if (QFileInfo::exists(orderPath)) {
        QFile file(orderPath);
        if (file.open(QIODevice::ReadOnly)) {
            const auto json = JsonCoding::parse(file.readAll());
            if (json && JsonCoding::isKind<QStringList>(*json)) {
                QStringList order = json->get<QStringList>();
                if (order.removeAll(plugin) > 0)
                    savePluginOrder(order, false);
            }
        }
    }

    if (PreferencesAppConfigBridge* bridge = appConfigBridge())
        bridge->updateToolbarActionsEverywhere({}, ids);

    if (sectionsChanged || disabledChanged)
        post(N::pluginsDidChange);
    if (pinnedChanged) {
        post(N::pluginPinStateDidChange);
        post(N::pluginSortOrderDidChange);
    }
}

QList<ActionSection> PreferencesManager::actionSections() const
{
    return recordList<ActionSection>(K::actionSections).value_or(QList<ActionSection>{});
}

void PreferencesManager::setActionSections(const QList<ActionSection>& sections)
{
    writeJson(K::actionSections, RecordCoding::encodeList(sections));
    post(N::actionPreferencesDidChange);
}

QList<ActionPreference> PreferencesManager::allActionPreferences() const
{
    QList<ActionPreference> all;
    for (const ActionSection& section : actionSections())
        all += section.actions;
    return all;
}

bool PreferencesManager::isActionEnabled(const QString& actionIdentifier) const
{
    for (const ActionPreference& pref : allActionPreferences())
        if (pref.id == actionIdentifier)
            return pref.isEnabled;
    return true;
}

void PreferencesManager::setActionEnabled(const QString& actionIdentifier, bool enabled)
{
    QList<ActionSection> sections = actionSections();
    bool found = false;
    bool changed = false;
    for (ActionSection& section : sections)
        for (ActionPreference& pref : section.actions)
            if (pref.id == actionIdentifier) {
                found = true;
                if (pref.isEnabled != enabled) {
                    pref.isEnabled = enabled;
                    changed = true;
                }
            }
    if (!found)
        return;
    const bool disabledWritten = saveDisabledPlugins(disabledPlugins(), false);
    if (changed)
        setActionSections(sections);
    else if (disabledWritten)
        post(N::actionPreferencesDidChange);
    if (disabledWritten)
        post(N::pluginsDidChange);
    if (changed)
        if (PreferencesAppConfigBridge* bridge = appConfigBridge()) {
            if (enabled)
                bridge->updateGlobalToolbarActions({actionIdentifier}, {});
            else
                bridge->updateGlobalToolbarActions({}, {actionIdentifier});
        }
}

namespace {
const QString& categoryKey(BuiltInActionCategory category)
{
    switch (category) {
    case BuiltInActionCategory::text: return K::builtInTextActionSortOrder;
    case BuiltInActionCategory::file: return K::builtInFileActionSortOrder;
    case BuiltInActionCategory::shortcut: return K::builtInShortcutActionSortOrder;
    }
    return K::builtInTextActionSortOrder;
}
} // namespace

QStringList PreferencesManager::builtInActionSortOrderOfCategory(BuiltInActionCategory category) const
{
    const QStringList own = userDefaults.stringArrayForKey(categoryKey(category));
    if (!own.isEmpty())
        return own;
    QStringList result;
    for (const QString& id : userDefaults.stringArrayForKey(K::builtInActionSortOrder))
        if (BuiltInActionCategories::forActionIdentifier(id) == category)
            result.append(id);
    return result;
}

QStringList PreferencesManager::builtInActionSortOrder() const
{
    QStringList all;
    for (BuiltInActionCategory category : allCases<BuiltInActionCategory>())
        all += builtInActionSortOrderOfCategory(category);
    return all.isEmpty() ? userDefaults.stringArrayForKey(K::builtInActionSortOrder) : all;
}

void PreferencesManager::setBuiltInActionSortOrder(const QStringList& identifiers, bool notify)
{
    userDefaults.set(K::builtInActionSortOrder, identifiers);
    for (BuiltInActionCategory category : allCases<BuiltInActionCategory>()) {
        QStringList part;
        for (const QString& id : identifiers)
            if (BuiltInActionCategories::forActionIdentifier(id) == category)
                part.append(id);
        userDefaults.set(categoryKey(category), part);
    }
    userDefaults.synchronize();
    if (notify)
        post(N::builtInActionSortOrderDidChange);
}

void PreferencesManager::setBuiltInActionSortOrderOfCategory(const QStringList& identifiers,
                                                             BuiltInActionCategory category, bool notify)
{
    QStringList full;
    for (BuiltInActionCategory c : allCases<BuiltInActionCategory>())
        full += c == category ? identifiers : builtInActionSortOrderOfCategory(c);
    setBuiltInActionSortOrder(full, notify);
}

QList<BuiltInActionCloneConfig> PreferencesManager::builtInActionClones()
{
    auto clones = recordList<BuiltInActionCloneConfig>(K::builtInActionClones);
    if (!clones)
        return {};
    bool repaired = false;
    for (BuiltInActionCloneConfig& clone : *clones)
        if (!clone.configuration)
            if ((clone.configuration = defaultBuiltInActionConfiguration(clone.sourceActionIdentifier)))
                repaired = true;
    std::stable_sort(clones->begin(), clones->end(),
                     [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
    if (repaired) {
        const Json json = RecordCoding::encodeList(*clones);
        if (encodable(json))
            writeJson(K::builtInActionClones, json);
    }
    return *clones;
}

std::optional<BuiltInActionCloneConfig> PreferencesManager::normalizeBuiltInActionClone(
    const BuiltInActionCloneConfig& clone, QSet<QString>& takenIdentifiers)
{
    BuiltInActionCloneConfig result = clone;
    result.id = trimmed(clone.id);
    result.sourceActionIdentifier = trimmed(clone.sourceActionIdentifier);
    result.displayName = trimmed(clone.displayName);
    if (result.id.isEmpty() || result.sourceActionIdentifier.isEmpty() || result.displayName.isEmpty())
        return std::nullopt;
    const QString identifier = result.actionIdentifier();
    if (takenIdentifiers.contains(identifier))
        return std::nullopt;
    takenIdentifiers.insert(identifier);
    return result;
}

void PreferencesManager::setBuiltInActionClones(const QList<BuiltInActionCloneConfig>& clones)
{
    QSet<QString> oldIdentifiers;
    for (const auto& clone : builtInActionClones())
        oldIdentifiers.insert(clone.actionIdentifier());
    QSet<QString> taken;
    QList<BuiltInActionCloneConfig> kept;
    for (const auto& clone : clones)
        if (const auto normalized = normalizeBuiltInActionClone(clone, taken))
            kept.append(*normalized);
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
    if (kept.isEmpty()) {
        userDefaults.remove(K::builtInActionClones);
    } else {
        const Json json = RecordCoding::encodeList(kept);
        if (encodable(json))
            writeJson(K::builtInActionClones, json);
    }
    QSet<QString> removed = oldIdentifiers;
    for (const auto& clone : kept)
        removed.remove(clone.actionIdentifier());
    if (!removed.isEmpty())
        removeClonedActionReferences(removed);
    post(N::actionPreferencesDidChange);
    post(N::appConfigDidChange);
}

bool PreferencesManager::setBuiltInActionCloneConfiguration(const std::optional<BuiltInActionConfiguration>& configuration,
                                                            const QString& actionIdentifier)
{
    if (!BuiltInActionCloneConfig::isCloneIdentifier(actionIdentifier))
        return false;
    QList<BuiltInActionCloneConfig> clones = builtInActionClones();
    for (BuiltInActionCloneConfig& clone : clones) {
        if (clone.actionIdentifier() != actionIdentifier)
            continue;
        if (clone.configuration == configuration)
            return true;
        clone.configuration = configuration;
        const Json json = RecordCoding::encodeList(clones);
        if (encodable(json)) {
            writeJson(K::builtInActionClones, json);
            post(N::actionPreferencesDidChange);
        }
        return true;
    }
    return false;
}

std::optional<BuiltInActionConfiguration> PreferencesManager::defaultBuiltInActionConfiguration(
    const QString& source)
{
    if (source == QStringLiteral("com.Quivyx.actions.multisearch")) {
        return BuiltInActionConfiguration{MultiSearchActionConfiguration{availableSearchEngines(), selectedSearchEngineIDs()}};
    }
    if (source == QStringLiteral("com.Quivyx.actions.translate"))
        return BuiltInActionConfiguration{TranslationActionConfiguration{
            translateSourceLanguage(), translateTargetLanguage(), value(Settings::translateGlobalShortcutUsesClipboard)}};
    if (source == QStringLiteral("com.Quivyx.actions.compress_image"))
        return BuiltInActionConfiguration{imageCompressionSettings()};
    if (source == QStringLiteral("com.Quivyx.actions.convert_image_format"))
        return BuiltInActionConfiguration{imageFormatConversionSettings()};
    if (source == QStringLiteral("com.Quivyx.actions.compress_video"))
        return BuiltInActionConfiguration{videoCompressionSettings()};
    if (source == QStringLiteral("com.Quivyx.actions.open_file_with_app"))
        return BuiltInActionConfiguration{openFileWithAppSettings()};
    if (source == QStringLiteral("com.Quivyx.actions.download_file"))
        return BuiltInActionConfiguration{DownloadFileActionConfiguration{downloadFileDestinationDirectoryPath()}};
    return std::nullopt;
}

void PreferencesManager::removeClonedActionReferences(const QSet<QString>& identifiers)
{
    if (identifiers.isEmpty())
        return;
    QMap<QString, ShortcutRecord> shortcuts = extensionShortcuts();
    shortcuts.removeIf([&](const auto& it) { return identifiers.contains(it.key()); });
    setExtensionShortcuts(shortcuts);

    QMap<QString, BuiltInActionIconCustomization> icons = builtInActionIconCustomizations();
    icons.removeIf([&](const auto& it) { return identifiers.contains(it.key()); });
    setBuiltInActionIconCustomizations(icons);

    QStringList pinned = pinnedPlugins();
    if (pinned.removeIf([&](const QString& id) { return identifiers.contains(id); }) > 0)
        savePinnedPlugins(pinned, false);

    QList<ActionSection> sections = actionSections();
    for (ActionSection& section : sections)
        section.actions.removeIf([&](const ActionPreference& p) { return identifiers.contains(p.id); });
    setActionSections(sections);

    for (BuiltInActionCategory category : allCases<BuiltInActionCategory>()) {
        QStringList order = builtInActionSortOrderOfCategory(category);
        if (order.removeIf([&](const QString& id) { return identifiers.contains(id); }) > 0)
            setBuiltInActionSortOrderOfCategory(order, category, false);
    }
    if (PreferencesAppConfigBridge* bridge = appConfigBridge())
        bridge->updateToolbarActionsEverywhere({}, identifiers);
}

void PreferencesManager::removeKeyboardShortcutRelayActionReferences(const QSet<QString>& identifiers)
{
    if (identifiers.isEmpty())
        return;
    QMap<QString, ShortcutRecord> shortcuts = extensionShortcuts();
    shortcuts.removeIf([&](const auto& it) { return identifiers.contains(it.key()); });
    setExtensionShortcuts(shortcuts);
    QList<ActionSection> sections = actionSections();
    for (ActionSection& section : sections)
        section.actions.removeIf([&](const ActionPreference& p) { return identifiers.contains(p.id); });
    setActionSections(sections);
}

QMap<QString, BuiltInActionIconCustomization> PreferencesManager::builtInActionIconCustomizations() const
{
    return recordMap<BuiltInActionIconCustomization>(K::builtInActionIconCustomizations);
}

void PreferencesManager::setBuiltInActionIconCustomizations(const QMap<QString, BuiltInActionIconCustomization>& map)
{
    if (map.isEmpty()) {
        userDefaults.remove(K::builtInActionIconCustomizations);
    } else {
        const Json json = RecordCoding::encodeMap(map);
        if (encodable(json))
            writeJson(K::builtInActionIconCustomizations, json);
    }
    post(N::actionPreferencesDidChange);
    post(N::appConfigDidChange);
}

std::optional<BuiltInActionIconCustomization> PreferencesManager::builtInActionIconCustomization(const QString& id) const
{
    const QString key = trimmed(id);
    if (key.isEmpty())
        return std::nullopt;
    const auto all = builtInActionIconCustomizations();
    if (const auto it = all.constFind(key); it != all.constEnd())
        return *it;
    return std::nullopt;
}

void PreferencesManager::setBuiltInActionIconCustomization(const std::optional<BuiltInActionIconCustomization>& customization,
                                                           const QString& id)
{
    const QString key = trimmed(id);
    if (key.isEmpty())
        return;
    QMap<QString, BuiltInActionIconCustomization> all = builtInActionIconCustomizations();
    if (const auto normalized = normalizeBuiltInActionIconCustomization(customization))
        all.insert(key, *normalized);
    else
        all.remove(key);
    setBuiltInActionIconCustomizations(all);
}

QList<KeyboardShortcutRelayActionConfig> PreferencesManager::keyboardShortcutRelayActions() const
{
    auto list = recordList<KeyboardShortcutRelayActionConfig>(K::keyboardShortcutRelayActions)
                    .value_or(QList<KeyboardShortcutRelayActionConfig>{});
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
    return list;
}

void PreferencesManager::setKeyboardShortcutRelayActions(const QList<KeyboardShortcutRelayActionConfig>& configs)
{
    QSet<QString> oldIdentifiers;
    for (const auto& c : keyboardShortcutRelayActions())
        oldIdentifiers.insert(c.actionIdentifier());
    QList<KeyboardShortcutRelayActionConfig> normalized;
    for (KeyboardShortcutRelayActionConfig c : configs) {
        c.displayName = trimmed(c.displayName);
        c.outputShortcut = ShortcutRecord::normalized(c.outputShortcut, ShortcutRecord::allModifiersMask, false);
        c.iconName = SettingsNormalizers::trimmedNonEmpty(c.iconName);
        c.iconScale = SettingsNormalizers::normalizeIconScale(c.iconScale);
        normalized.append(c);
    }
    std::stable_sort(normalized.begin(), normalized.end(),
                     [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
    const Json json = RecordCoding::encodeList(normalized);
    if (!encodable(json))
        return;
    writeJson(K::keyboardShortcutRelayActions, json);
    userDefaults.remove(K::keyboardShortcutRelayShortcut);
    QSet<QString> removed = oldIdentifiers;
    for (const auto& c : normalized)
        removed.remove(c.actionIdentifier());
    removeKeyboardShortcutRelayActionReferences(removed);
    if (PreferencesAppConfigBridge* bridge = appConfigBridge())
        bridge->updateToolbarActionsEverywhere({}, removed);
    postAll({N::keyboardShortcutRelayDidChange, N::actionPreferencesDidChange, N::appConfigDidChange});
}

QList<QuivyxCore::PluginSource> PreferencesManager::pluginSources() const
{
    const auto bytes = data(K::pluginSources);
    if (!bytes)
        return {};
    const auto json = JsonCoding::parse(*bytes);
    if (!json || !json->is_array())
        return {};
    QList<QuivyxCore::PluginSource> sources;
    try {
        for (const Json& element : *json)
            sources.append(QuivyxCore::PluginSource::fromJson(element));
    } catch (const std::exception&) {
        return {};
    }
    return sources;
}

void PreferencesManager::setPluginSources(const QList<QuivyxCore::PluginSource>& sources)
{
    writeJson(K::pluginSources, RecordCoding::encodeList(sources));
}

void PreferencesManager::setInstalledPluginSortMode(InstalledPluginSortMode mode, bool notify)
{
    if (value(Settings::installedPluginSortMode) == mode)
        return;
    userDefaults.set(K::installedPluginSortMode, toString(mode));
    if (notify)
        post(N::pluginSortOrderDidChange);
}

// MARK: - Built-in action settings

QList<SearchEngine> PreferencesManager::availableSearchEngines()
{
    const auto stored = recordList<SearchEngine>(K::availableSearchEngines);
    if (!stored)
        return SearchEngine::builtInEngines();
    QList<SearchEngine> merged = *stored;
    QSet<QString> ids;
    for (const auto& e : merged)
        ids.insert(e.id);
    bool appended = false;
    for (const auto& e : SearchEngine::builtInEngines())
        if (!ids.contains(e.id)) {
            merged.append(e);
            appended = true;
        }
    if (appended)
        writeJson(K::availableSearchEngines, RecordCoding::encodeList(merged));
    return merged;
}

void PreferencesManager::setAvailableSearchEngines(const QList<SearchEngine>& engines)
{
    writeJson(K::availableSearchEngines, RecordCoding::encodeList(engines));
}

QSet<QString> PreferencesManager::selectedSearchEngineIDs()
{
    if (const auto bytes = data(K::selectedSearchEngineIDs)) {
        const auto json = JsonCoding::parse(*bytes);
        if (json && JsonCoding::isKind<QStringList>(*json)) {
            QSet<QString> ids;
            bool valid = true;
            for (const QString& id : json->get<QStringList>()) {
                valid = valid && Uuid::isValid(id);
                ids.insert(id.toUpper());
            }
            if (valid)
                return ids;
        }
    }
    if (const auto legacy = record<SearchEngine>(K::selectedSearchEngine)) {
        const QSet<QString> ids = {legacy->id};
        setSelectedSearchEngineIDs(ids);
        return ids;
    }
    return {SearchEngine::defaultEngine().id};
}

void PreferencesManager::setSelectedSearchEngineIDs(const QSet<QString>& ids)
{
    QStringList list(ids.cbegin(), ids.cend());
    list.sort();
    writeJson(K::selectedSearchEngineIDs, list);
}

TranslationLanguage PreferencesManager::translateSourceLanguage() const
{
    return record<TranslationLanguage>(K::translateSourceLanguage).value_or(TranslationLanguage::autoDetect());
}

void PreferencesManager::setTranslateSourceLanguage(const TranslationLanguage& language)
{
    writeJson(K::translateSourceLanguage, language.toJson());
    post(N::translatePreferencesDidChange);
}

TranslationLanguage PreferencesManager::translateTargetLanguage() const
{
    return record<TranslationLanguage>(K::translateTargetLanguage)
        .value_or(TranslationLanguage{TranslationLanguage::defaultTargetLanguage()});
}

void PreferencesManager::setTranslateTargetLanguage(const TranslationLanguage& language)
{
    writeJson(K::translateTargetLanguage, language.toJson());
    post(N::translatePreferencesDidChange);
}

ImageCompressionSettings PreferencesManager::imageCompressionSettings() const
{
    return record<ImageCompressionSettings>(K::imageCompressionSettings).value_or(ImageCompressionSettings::defaultSettings());
}

void PreferencesManager::setImageCompressionSettings(const ImageCompressionSettings& settings)
{
    const Json json = settings.toJson();
    if (encodable(json))
        writeJson(K::imageCompressionSettings, json);
}

ImageFormatConversionSettings PreferencesManager::imageFormatConversionSettings() const
{
    return record<ImageFormatConversionSettings>(K::imageFormatConversionSettings).value_or(ImageFormatConversionSettings{});
}

void PreferencesManager::setImageFormatConversionSettings(const ImageFormatConversionSettings& settings)
{
    writeJson(K::imageFormatConversionSettings, settings.toJson());
}

VideoCompressionSettings PreferencesManager::videoCompressionSettings() const
{
    return record<VideoCompressionSettings>(K::videoCompressionSettings).value_or(VideoCompressionSettings::defaultSettings());
}

void PreferencesManager::setVideoCompressionSettings(const VideoCompressionSettings& settings)
{
    const Json json = settings.toJson();
    if (encodable(json))
        writeJson(K::videoCompressionSettings, json);
}

OpenFileWithAppSettings PreferencesManager::openFileWithAppSettings() const
{
    OpenFileWithAppSettings settings = record<OpenFileWithAppSettings>(K::openFileWithAppSettings).value_or(OpenFileWithAppSettings{});
    settings.rules = normalizeOpenFileWithAppRules(settings.rules);
    return settings;
}

void PreferencesManager::setOpenFileWithAppSettings(const OpenFileWithAppSettings& settings)
{
    OpenFileWithAppSettings normalized = settings;
    normalized.rules = normalizeOpenFileWithAppRules(settings.rules);
    writeJson(K::openFileWithAppSettings, normalized.toJson());
    post(N::actionPreferencesDidChange);
}

FileExtensionToolbarActionsSettings PreferencesManager::fileExtensionToolbarActionsSettings() const
{
    FileExtensionToolbarActionsSettings settings =
        record<FileExtensionToolbarActionsSettings>(K::fileExtensionToolbarActionsSettings).value_or(FileExtensionToolbarActionsSettings{});
    settings.rules = normalizeFileExtensionToolbarActionRules(settings.rules);
    return settings;
}

void PreferencesManager::setFileExtensionToolbarActionsSettings(const FileExtensionToolbarActionsSettings& settings)
{
    FileExtensionToolbarActionsSettings normalized = settings;
    normalized.rules = normalizeFileExtensionToolbarActionRules(settings.rules);
    writeJson(K::fileExtensionToolbarActionsSettings, normalized.toJson());
    post(N::actionPreferencesDidChange);
}

std::optional<QString> PreferencesManager::downloadFileDestinationDirectoryPath() const
{
    const QVariant stored = userDefaults.object(K::downloadFileDestinationDirectoryPath);
    if (stored.typeId() != QMetaType::QString || trimmed(stored.toString()).isEmpty())
        return std::nullopt;
    return QDir::cleanPath(stored.toString());
}

void PreferencesManager::setDownloadFileDestinationDirectoryPath(const std::optional<QString>& path)
{
    if (!path || trimmed(*path).isEmpty())
        userDefaults.remove(K::downloadFileDestinationDirectoryPath);
    else
        userDefaults.set(K::downloadFileDestinationDirectoryPath, QDir::cleanPath(*path));
}

EdgeLauncherConfiguration PreferencesManager::edgeLauncherConfiguration() const
{
    if (const auto stored = record<EdgeLauncherConfiguration>(K::edgeLauncherConfiguration))
        return *stored;
    return EdgeLauncherConfiguration::defaultConfiguration();
}

void PreferencesManager::setEdgeLauncherConfiguration(const EdgeLauncherConfiguration& configuration)
{
    const Json json = configuration.toJson();
    if (!encodable(json))
        return;
    writeJson(K::edgeLauncherConfiguration, json);
    post(N::edgeLauncherConfigurationDidChange);
}

// MARK: - Plug-in configuration values

namespace {

// The string entries of one plug-in's stored values; other values are malformed and skipped.
QMap<QString, QString> stringEntries(const QVariant& inner)
{
    QMap<QString, QString> result;
    if (inner.typeId() != QMetaType::QVariantMap)
        return result;
    const QVariantMap map = inner.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.value().typeId() == QMetaType::QString)
            result.insert(it.key(), it.value().toString());
    return result;
}

QVariantMap toVariantMap(const QMap<QString, QString>& map)
{
    QVariantMap result;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

} // namespace

std::optional<QString> PreferencesManager::pluginConfigurationValue(const QString& key, const QString& pluginIdentifier,
                                                                    bool isSecure) const
{
    if (isSecure)
        return KeychainHelper::shared().readString(KeychainHelper::pluginSecretService,
                                                   KeychainHelper::pluginSecretAccount(pluginIdentifier, key), false);
    const QVariant all = userDefaults.object(K::pluginConfigurations);
    if (all.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const auto values = stringEntries(all.toMap().value(pluginIdentifier));
    if (const auto it = values.constFind(key); it != values.constEnd())
        return *it;
    return std::nullopt;
}

bool PreferencesManager::setPluginConfigurationValue(const QString& value, const QString& key,
                                                     const QString& pluginIdentifier, bool isSecure)
{
    if (isSecure) {
        const PluginSecretLabels labels = resolvePluginSecretLabels(key, pluginIdentifier);
        if (!KeychainHelper::shared().savePluginSecret(value, key, pluginIdentifier, labels.pluginName, labels.itemLabel)) {
            systemLog(QStringLiteral("SETTINGS plug-in secret not saved plugin=%1 key=%2").arg(pluginIdentifier, key));
            return false;
        }
        removeFromInvalidated(pluginIdentifier);
        post(N::pluginConfigurationStatusDidChange);
        return true;
    }
    // One atomic read-modify-write, so concurrent writers of different plug-ins or keys keep
    // each other's values; other plug-ins' entries are left exactly as stored.
    userDefaults.update(K::pluginConfigurations, [&](const QVariant& current) {
        QVariantMap all = current.typeId() == QMetaType::QVariantMap ? current.toMap() : QVariantMap();
        QMap<QString, QString> values = stringEntries(all.value(pluginIdentifier));
        values.insert(key, value);
        all.insert(pluginIdentifier, toVariantMap(values));
        return QVariant(all);
    });
    removeFromInvalidated(pluginIdentifier);
    return true;
}

QMap<QString, QString> PreferencesManager::pluginConfigurationValues(const QString& pluginIdentifier) const
{
    const QVariant all = userDefaults.object(K::pluginConfigurations);
    if (all.typeId() != QMetaType::QVariantMap)
        return {};
    return stringEntries(all.toMap().value(pluginIdentifier));
}

QMap<QString, QString> PreferencesManager::pluginConfigurationSchemaHashes() const
{
    const QVariant stored = userDefaults.object(K::pluginConfigurationSchemaHashes);
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    QMap<QString, QString> result;
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return {};
        result.insert(it.key(), it.value().toString());
    }
    return result;
}

void PreferencesManager::removePluginConfigurationSchemaHash(const QString& pluginIdentifier)
{
    QMap<QString, QString> hashes = pluginConfigurationSchemaHashes();
    if (hashes.remove(pluginIdentifier) > 0)
        userDefaults.set(K::pluginConfigurationSchemaHashes, toVariantMap(hashes));
}

QSet<QString> PreferencesManager::pluginConfigurationSchemaInvalidatedIdentifiers() const
{
    const QStringList list = userDefaults.stringArrayForKey(K::pluginConfigurationSchemaInvalidatedIdentifiers);
    return QSet<QString>(list.cbegin(), list.cend());
}

void PreferencesManager::savePluginConfigurationSchemaInvalidatedIdentifiers(const QSet<QString>& identifiers)
{
    QStringList sorted(identifiers.cbegin(), identifiers.cend());
    std::sort(sorted.begin(), sorted.end());
    userDefaults.set(K::pluginConfigurationSchemaInvalidatedIdentifiers, sorted);
    post(N::pluginConfigurationStatusDidChange);
}

void PreferencesManager::removeFromInvalidated(const QString& pluginIdentifier)
{
    QSet<QString> invalidated = pluginConfigurationSchemaInvalidatedIdentifiers();
    if (invalidated.remove(pluginIdentifier))
        savePluginConfigurationSchemaInvalidatedIdentifiers(invalidated);
}

void PreferencesManager::setPluginConfigurationSchemaHash(const QString& hash, const QString& pluginIdentifier)
{
    QMap<QString, QString> hashes = pluginConfigurationSchemaHashes();
    hashes.insert(pluginIdentifier, hash);
    userDefaults.set(K::pluginConfigurationSchemaHashes, toVariantMap(hashes));
    removeFromInvalidated(pluginIdentifier);
}

void PreferencesManager::removeStoredPluginValues(const QString& pluginIdentifier)
{
    userDefaults.update(K::pluginConfigurations, [&](const QVariant& current) {
        // A value of another shape is left as it is: nothing of this plug-in can be found in it.
        if (current.typeId() != QMetaType::QVariantMap)
            return current;
        QVariantMap all = current.toMap();
        if (all.remove(pluginIdentifier) == 0)
            return current;
        return QVariant(all);
    });
    KeychainHelper::shared().deleteAllPluginSecrets(pluginIdentifier);
}

bool PreferencesManager::updatePluginConfigurationSchemaHash(const QString& pluginIdentifier, const QString& hash,
                                                             bool hasItems)
{
    QMap<QString, QString> hashes = pluginConfigurationSchemaHashes();
    const auto it = hashes.constFind(pluginIdentifier);
    if (it == hashes.constEnd()) {
        hashes.insert(pluginIdentifier, hash);
        userDefaults.set(K::pluginConfigurationSchemaHashes, toVariantMap(hashes));
        removeFromInvalidated(pluginIdentifier);
        return false;
    }
    if (*it == hash)
        return false;
    removeStoredPluginValues(pluginIdentifier);
    hashes.insert(pluginIdentifier, hash);
    userDefaults.set(K::pluginConfigurationSchemaHashes, toVariantMap(hashes));
    QSet<QString> invalidated = pluginConfigurationSchemaInvalidatedIdentifiers();
    if (hasItems) {
        if (!invalidated.contains(pluginIdentifier)) {
            invalidated.insert(pluginIdentifier);
            savePluginConfigurationSchemaInvalidatedIdentifiers(invalidated);
        }
        return true;
    }
    removeFromInvalidated(pluginIdentifier);
    return false;
}

void PreferencesManager::removePluginConfiguration(const QString& pluginIdentifier)
{
    removePluginConfigurationValues(pluginIdentifier);
    removePluginConfigurationSchemaHash(pluginIdentifier);
    removeFromInvalidated(pluginIdentifier);
    post(N::pluginConfigurationStatusDidChange);
}

void PreferencesManager::removePluginConfigurationValues(const QString& pluginIdentifier)
{
    removeStoredPluginValues(pluginIdentifier);
}

PluginSecretLabels PreferencesManager::resolvePluginSecretLabels(const QString& itemKey,
                                                                 const QString& pluginIdentifier) const
{
    PluginLabelResolver resolver;
    {
        std::lock_guard lock(registries().mutex);
        resolver = registries().pluginLabels;
    }
    if (!resolver)
        return {};
    return resolver(itemKey, pluginIdentifier).value_or(PluginSecretLabels{});
}

void PreferencesManager::savePluginOrder(const QStringList& identifiers, bool notify)
{
    const QString path = sharedPluginOrderFileURL().toLocalFile();
    const QByteArray data = RecordCoding::encode(Json(identifiers));
    if (QDir().mkpath(QFileInfo(path).absolutePath())) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(data) == data.size())
            file.commit();
    }
    if (notify)
        NotificationCenter::defaultCenter().post(N::pluginSortOrderDidChange);
}
