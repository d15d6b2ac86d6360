// The store itself: the instance and the registries of higher folders' services, the coding
// helpers the sections share, the plain settings of the table and the start-up migrations. The
// sections' accessors are in PreferencesManager<Section>.cpp.
#include "settings/PreferencesManager.h"

#include <QCoreApplication>

#include <cmath>

#include "foundation/AppGroupContainer.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "foundation/UserDefaults.h"
#include "foundation/Uuid.h"
#include "settings/DesktopColorScheme.h"
#include "settings/PreferencesManagerPrivate.h"

namespace K = PreferencesKey;
namespace N = SettingsNotification;
using namespace PreferencesManagerPrivate;

namespace PreferencesManagerPrivate {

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

bool encodable(const Json& json)
{
    if (json.is_number_float()) return std::isfinite(json.get<double>());
    if (json.is_structured())
        for (const Json& element : json)
            if (!encodable(element)) return false;
    return true;
}

}  // namespace PreferencesManagerPrivate

namespace {

bool hasKind(const QVariant& v, SettingKind kind)
{
    switch (kind) {
    case SettingKind::boolean: return v.typeId() == QMetaType::Bool;
    case SettingKind::integer:
    case SettingKind::real:
        return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double ||
               v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::UInt;
    case SettingKind::text: return v.typeId() == QMetaType::QString;
    case SettingKind::textList: {
        if (v.typeId() == QMetaType::QStringList) return true;
        if (v.typeId() != QMetaType::QVariantList) return false;
        for (const QVariant& e : v.toList())
            if (e.typeId() != QMetaType::QString) return false;
        return true;
    }
    }
    return false;
}

QVariant canonical(const QVariant& v, SettingKind kind)
{
    switch (kind) {
    case SettingKind::integer:
        return QVariant(static_cast<qint64>(v.toDouble() >= 0 ? std::floor(v.toDouble()) : std::ceil(v.toDouble())));
    case SettingKind::real: return QVariant(v.toDouble());
    case SettingKind::textList: return QVariant(v.toStringList());
    default: return v;
    }
}

double nowSeconds()
{
    return Scheduler::shared().now().toMSecsSinceEpoch() / 1000.0;
}

}  // namespace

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
    : userDefaults(suite), applicationUserDefaults(standard)
{
    userDefaults.registerDefaults(Settings::registeredDefaults());
    // The corner style's default is stored, not only answered.
    const auto& cornerStyle = RecordSettings::toolbarCornerStyle;
    if (!userDefaults.hasStoredValue(cornerStyle.key)) writeJson(cornerStyle.key, cornerStyle.fallback().toJson());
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
    for (const QString& name : names) post(name);
}

std::optional<QByteArray> PreferencesManager::data(const QString& key) const
{
    const QVariant v = userDefaults.object(key);
    if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray();
}

void PreferencesManager::writeJson(const QString& key, const Json& json)
{
    userDefaults.set(key, RecordCoding::encode(json));
}

// MARK: - Plain settings

QVariant PreferencesManager::rawValue(const SettingSpec& spec) const
{
    const QVariant stored = userDefaults.object(spec.key);
    if (!stored.isValid() || !hasKind(stored, spec.kind)) return spec.fallback;
    const QVariant value = canonical(stored, spec.kind);
    return spec.readNormalizer ? spec.readNormalizer(value) : value;
}

void PreferencesManager::setRawValue(const SettingSpec& spec, const QVariant& input)
{
    const QVariant value =
        spec.writeNormalizer ? spec.writeNormalizer(canonical(input, spec.kind)) : canonical(input, spec.kind);
    if (!spec.requiresOtherTrueToTurnOff.isEmpty() && spec.kind == SettingKind::boolean && !value.toBool()) {
        const SettingSpec* other = nullptr;
        for (const SettingSpec* s : Settings::all())
            if (s->key == spec.requiresOtherTrueToTurnOff) other = s;
        if (other && !rawValue(*other).toBool()) return;
    }
    if (spec.write == SettingWrite::whenChanged && rawValue(spec) == value) return;
    userDefaults.set(spec.key, value);
    if (spec.afterWrite) spec.afterWrite(*this);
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
    return record(RecordSettings::legacyKeyboardShortcutRelayShortcut);
}

void PreferencesManager::migrateLegacyKeyboardShortcutRelay()
{
    if (!keyboardShortcutRelayActions().isEmpty()) return;
    const auto legacy = legacyKeyboardShortcutRelayShortcut();
    if (!legacy) return;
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
    if (value(Settings::defaultPinnedPreferenceMenuItemsVersion) > 3) return;
    bool appended = false;
    for (const char* id : {"com.Quivyx.actions.translate", "com.Quivyx.preferences.menuItem.builtInTextActions",
                           "com.Quivyx.preferences.menuItem.pluginStore", "com.Quivyx.preferences.menuItem.general",
                           "com.Quivyx.preferences.menuItem.guide"}) {
        if (!pinned.contains(QLatin1String(id))) {
            pinned.append(QString::fromLatin1(id));
            appended = true;
        }
    }
    if (appended) savePinnedPlugins(pinned, false);
    static const QString general = QStringLiteral("com.Quivyx.preferences.menuItem.general");
    if (!extensionShortcuts().contains(general))
        setExtensionShortcut(ShortcutRecord(43, ShortcutRecord::commandFlag), general);
    userDefaults.set(K::defaultPinnedPreferenceMenuItemsVersion, qint64(4));
}

bool PreferencesManager::savePinnedPlugins(const QStringList& identifiers, bool notify)
{
    QStringList cleaned;
    for (const QString& id : identifiers)
        if (!id.isEmpty() && !cleaned.contains(id)) cleaned.append(id);
    const bool changed = cleaned != userDefaults.stringArrayForKey(K::pinnedPlugins);
    userDefaults.set(K::pinnedPlugins, cleaned);
    if (notify && changed) {
        post(N::pluginPinStateDidChange);
        post(N::pluginSortOrderDidChange);
    }
    return changed;
}
