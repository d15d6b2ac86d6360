// Plug-ins and actions: pinned and disabled plug-ins, action switches, built-in action order,
// clones and icons, keyboard-shortcut relays and plug-in sources.
#include "settings/PreferencesManager.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>

#include "foundation/AppGroupContainer.h"
#include "foundation/UserDefaults.h"
#include "settings/PreferencesManagerPrivate.h"
#include "settings/SettingsNormalizers.h"

namespace K = PreferencesKey;
namespace N = SettingsNotification;
using namespace PreferencesManagerPrivate;
using SettingsNormalizers::trimmed;

namespace {

QStringList withoutRepeats(const QStringList& list)
{
    QStringList result;
    for (const QString& s : list)
        if (!result.contains(s)) result.append(s);
    return result;
}

}  // namespace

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
    if (sorted == disabledPlugins()) return false;
    userDefaults.set(K::disabledPlugins, sorted);
    if (notify) post(N::pluginsDidChange);
    return true;
}

void PreferencesManager::setPluginPinned(const QString& identifier, bool isPinned)
{
    QStringList pinned = pinnedPlugins();
    if (isPinned) {
        if (!pinned.contains(identifier)) pinned.append(identifier);
    } else {
        pinned.removeAll(identifier);
    }
    savePinnedPlugins(pinned, false);
    post(N::pluginPinStateDidChange,
         {{QStringLiteral("identifier"), identifier}, {QStringLiteral("isPinned"), isPinned}});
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
        if (!disabled.contains(pluginIdentifier)) disabled.append(pluginIdentifier);
    } else {
        disabled.removeAll(pluginIdentifier);
    }
    const bool disabledChanged = saveDisabledPlugins(disabled, false);
    if (sectionsChanged) {
        setActionSections(sections);
        if (disabledChanged) post(N::pluginsDidChange);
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
    if (plugin.isEmpty()) return;
    QSet<QString> ids;
    for (const QString& action : actionIdentifiers)
        if (const QString t = trimmed(action); !t.isEmpty()) ids.insert(t);
    ids.insert(plugin);

    QMap<QString, ShortcutRecord> shortcuts = extensionShortcuts();
    const auto shortcutCount = shortcuts.size();
    shortcuts.removeIf([&](const auto& it) { return ids.contains(it.key()); });
    if (shortcuts.size() != shortcutCount) setExtensionShortcuts(shortcuts);

    QList<ActionSection> sections = actionSections();
    bool sectionsChanged = false;
    for (ActionSection& section : sections)
        if (section.actions.removeIf([&](const ActionPreference& p) { return ids.contains(p.id); }) > 0)
            sectionsChanged = true;
    if (sectionsChanged) setActionSections(sections);

    bool disabledChanged = false;
    QStringList disabled = disabledPlugins();
    if (disabled.removeAll(plugin) > 0) disabledChanged = saveDisabledPlugins(disabled, false);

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
                if (order.removeAll(plugin) > 0) savePluginOrder(order, false);
            }
        }
    }

    if (PreferencesAppConfigBridge* bridge = appConfigBridge()) bridge->updateToolbarActionsEverywhere({}, ids);

    if (sectionsChanged || disabledChanged) post(N::pluginsDidChange);
    if (pinnedChanged) {
        post(N::pluginPinStateDidChange);
        post(N::pluginSortOrderDidChange);
    }
}

QList<ActionSection> PreferencesManager::actionSections() const
{
    return record(RecordSettings::actionSections);
}

void PreferencesManager::setActionSections(const QList<ActionSection>& sections)
{
    setRecord(RecordSettings::actionSections, sections);
}

QList<ActionPreference> PreferencesManager::allActionPreferences() const
{
    QList<ActionPreference> all;
    for (const ActionSection& section : actionSections()) all += section.actions;
    return all;
}

bool PreferencesManager::isActionEnabled(const QString& actionIdentifier) const
{
    for (const ActionPreference& pref : allActionPreferences())
        if (pref.id == actionIdentifier) return pref.isEnabled;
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
    if (!found) return;
    const bool disabledWritten = saveDisabledPlugins(disabledPlugins(), false);
    if (changed)
        setActionSections(sections);
    else if (disabledWritten)
        post(N::actionPreferencesDidChange);
    if (disabledWritten) post(N::pluginsDidChange);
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
}  // namespace

QStringList PreferencesManager::builtInActionSortOrderOfCategory(BuiltInActionCategory category) const
{
    const QStringList own = userDefaults.stringArrayForKey(categoryKey(category));
    if (!own.isEmpty()) return own;
    QStringList result;
    for (const QString& id : userDefaults.stringArrayForKey(K::builtInActionSortOrder))
        if (BuiltInActionCategories::forActionIdentifier(id) == category) result.append(id);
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
            if (BuiltInActionCategories::forActionIdentifier(id) == category) part.append(id);
        userDefaults.set(categoryKey(category), part);
    }
    // An order reconciled with the actions (at every start) is written on a worker, so the start does
    // not wait for the disk; suites live as long as the process.
    if (notify)
        userDefaults.synchronize();
    else
        QThreadPool::globalInstance()->start([suite = &userDefaults] { suite->synchronize(); });
    if (notify) post(N::builtInActionSortOrderDidChange);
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
    auto clones = decoded<QList<BuiltInActionCloneConfig>>(K::builtInActionClones);
    if (!clones) return {};
    bool repaired = false;
    for (BuiltInActionCloneConfig& clone : *clones)
        if (!clone.configuration)
            if ((clone.configuration = defaultBuiltInActionConfiguration(clone.sourceActionIdentifier)))
                repaired = true;
    std::stable_sort(clones->begin(), clones->end(),
                     [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
    if (repaired) {
        const Json json = RecordCoding::encodeList(*clones);
        if (encodable(json)) writeJson(K::builtInActionClones, json);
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
    if (takenIdentifiers.contains(identifier)) return std::nullopt;
    takenIdentifiers.insert(identifier);
    return result;
}

void PreferencesManager::setBuiltInActionClones(const QList<BuiltInActionCloneConfig>& clones)
{
    QSet<QString> oldIdentifiers;
    for (const auto& clone : builtInActionClones()) oldIdentifiers.insert(clone.actionIdentifier());
    QSet<QString> taken;
    QList<BuiltInActionCloneConfig> kept;
    for (const auto& clone : clones)
        if (const auto normalized = normalizeBuiltInActionClone(clone, taken)) kept.append(*normalized);
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
    if (kept.isEmpty()) {
        userDefaults.remove(K::builtInActionClones);
    } else {
        const Json json = RecordCoding::encodeList(kept);
        if (encodable(json)) writeJson(K::builtInActionClones, json);
    }
    QSet<QString> removed = oldIdentifiers;
    for (const auto& clone : kept) removed.remove(clone.actionIdentifier());
    if (!removed.isEmpty()) removeClonedActionReferences(removed);
    post(N::actionPreferencesDidChange);
    post(N::appConfigDidChange);
}

bool PreferencesManager::setBuiltInActionCloneConfiguration(
    const std::optional<BuiltInActionConfiguration>& configuration, const QString& actionIdentifier)
{
    if (!BuiltInActionCloneConfig::isCloneIdentifier(actionIdentifier)) return false;
    QList<BuiltInActionCloneConfig> clones = builtInActionClones();
    for (BuiltInActionCloneConfig& clone : clones) {
        if (clone.actionIdentifier() != actionIdentifier) continue;
        if (clone.configuration == configuration) return true;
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

std::optional<BuiltInActionConfiguration> PreferencesManager::defaultBuiltInActionConfiguration(const QString& source)
{
    if (source == QStringLiteral("com.Quivyx.actions.multisearch")) {
        return BuiltInActionConfiguration{
            MultiSearchActionConfiguration{availableSearchEngines(), selectedSearchEngineIDs()}};
    }
    if (source == QStringLiteral("com.Quivyx.actions.translate"))
        return BuiltInActionConfiguration{
            TranslationActionConfiguration{translateSourceLanguage(), translateTargetLanguage(),
                                           value(Settings::translateGlobalShortcutUsesClipboard)}};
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
    if (identifiers.isEmpty()) return;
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
    if (PreferencesAppConfigBridge* bridge = appConfigBridge()) bridge->updateToolbarActionsEverywhere({}, identifiers);
}

void PreferencesManager::removeKeyboardShortcutRelayActionReferences(const QSet<QString>& identifiers)
{
    if (identifiers.isEmpty()) return;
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
    return record(RecordSettings::builtInActionIconCustomizations);
}

void PreferencesManager::setBuiltInActionIconCustomizations(const QMap<QString, BuiltInActionIconCustomization>& map)
{
    setRecord(RecordSettings::builtInActionIconCustomizations, map);
}

std::optional<BuiltInActionIconCustomization> PreferencesManager::builtInActionIconCustomization(
    const QString& id) const
{
    const QString key = trimmed(id);
    if (key.isEmpty()) return std::nullopt;
    const auto all = builtInActionIconCustomizations();
    if (const auto it = all.constFind(key); it != all.constEnd()) return *it;
    return std::nullopt;
}

void PreferencesManager::setBuiltInActionIconCustomization(
    const std::optional<BuiltInActionIconCustomization>& customization, const QString& id)
{
    const QString key = trimmed(id);
    if (key.isEmpty()) return;
    QMap<QString, BuiltInActionIconCustomization> all = builtInActionIconCustomizations();
    if (const auto normalized = normalizeBuiltInActionIconCustomization(customization))
        all.insert(key, *normalized);
    else
        all.remove(key);
    setBuiltInActionIconCustomizations(all);
}

QList<KeyboardShortcutRelayActionConfig> PreferencesManager::keyboardShortcutRelayActions() const
{
    return record(RecordSettings::keyboardShortcutRelayActions);
}

void PreferencesManager::setKeyboardShortcutRelayActions(const QList<KeyboardShortcutRelayActionConfig>& configs)
{
    QSet<QString> oldIdentifiers;
    for (const auto& c : keyboardShortcutRelayActions()) oldIdentifiers.insert(c.actionIdentifier());
    QList<KeyboardShortcutRelayActionConfig> normalized;
    for (KeyboardShortcutRelayActionConfig c : configs) {
        c.displayName = trimmed(c.displayName);
        c.outputShortcut = ShortcutRecord::normalized(c.outputShortcut, ShortcutRecord::allModifiersMask, false);
        c.iconName = SettingsNormalizers::trimmedNonEmpty(c.iconName);
        c.iconScale = SettingsNormalizers::normalizeIconScale(c.iconScale);
        normalized.append(c);
    }
    const auto& setting = RecordSettings::keyboardShortcutRelayActions;
    normalized = setting.normalize(normalized);
    const Json json = RecordCoding::encodeList(normalized);
    if (!encodable(json)) return;
    writeJson(setting.key, json);
    userDefaults.remove(RecordSettings::legacyKeyboardShortcutRelayShortcut.key);
    QSet<QString> removed = oldIdentifiers;
    for (const auto& c : normalized) removed.remove(c.actionIdentifier());
    removeKeyboardShortcutRelayActionReferences(removed);
    if (PreferencesAppConfigBridge* bridge = appConfigBridge()) bridge->updateToolbarActionsEverywhere({}, removed);
    postAll({N::keyboardShortcutRelayDidChange, N::actionPreferencesDidChange, N::appConfigDidChange});
}

QList<QuivyxCore::PluginSource> PreferencesManager::pluginSources() const
{
    const auto bytes = data(RecordSettings::pluginSources.key);
    if (!bytes) return {};
    const auto json = JsonCoding::parse(*bytes);
    if (!json || !json->is_array()) return {};
    QList<QuivyxCore::PluginSource> sources;
    try {
        for (const Json& element : *json) sources.append(QuivyxCore::PluginSource::fromJson(element));
    } catch (const std::exception&) {
        return {};
    }
    return sources;
}

void PreferencesManager::setPluginSources(const QList<QuivyxCore::PluginSource>& sources)
{
    setRecord(RecordSettings::pluginSources, sources);
}

void PreferencesManager::setInstalledPluginSortMode(InstalledPluginSortMode mode, bool notify)
{
    if (value(Settings::installedPluginSortMode) == mode) return;
    userDefaults.set(K::installedPluginSortMode, toString(mode));
    if (notify) post(N::pluginSortOrderDidChange);
}
