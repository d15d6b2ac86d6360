// Shortcuts and triggers: extension and global shortcuts, application rules, the file-drag
// trigger and the selection modifier's response.
#include "settings/PreferencesManager.h"

#include "foundation/UserDefaults.h"
#include "settings/PreferencesManagerPrivate.h"

namespace K = PreferencesKey;
namespace N = SettingsNotification;
using namespace PreferencesManagerPrivate;

QMap<QString, ShortcutRecord> PreferencesManager::extensionShortcuts() const
{
    return record(RecordSettings::extensionShortcuts);
}

void PreferencesManager::setExtensionShortcuts(const QMap<QString, ShortcutRecord>& shortcuts)
{
    setRecord(RecordSettings::extensionShortcuts, shortcuts);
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
    return record(RecordSettings::pauseToggleShortcut);
}

void PreferencesManager::setPauseToggleShortcut(const std::optional<ShortcutRecord>& shortcut)
{
    setRecord(RecordSettings::pauseToggleShortcut, shortcut);
}

std::optional<ShortcutRecord> PreferencesManager::clipboardHistoryShowShortcut() const
{
    if (userDefaults.boolForKey(K::isClipboardHistoryShowShortcutCleared)) return std::nullopt;
    return decoded<ShortcutRecord>(K::clipboardHistoryShowShortcut).value_or(defaultClipboardHistoryShowShortcut());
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
    if (userDefaults.boolForKey(K::isClipboardHistoryQuickPasteModifierCleared)) return std::nullopt;
    if (const auto stored =
            ShortcutRecord::normalizedModifierOnly(decoded<ShortcutRecord>(K::clipboardHistoryQuickPasteModifier)))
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
    const QString& key = RecordSettings::clipboardTriggerShortcut.key;
    const QVariant stored = userDefaults.object(key);
    if (!stored.isValid()) return std::nullopt;
    if (stored.typeId() == QMetaType::QByteArray) {
        const auto json = JsonCoding::parse(stored.toByteArray());
        if (json && json->is_null()) return std::nullopt;
        if (json)
            if (auto record = ShortcutRecord::fromJson(*json)) return record;
    }
    // Anything else can never become a shortcut again: drop it.
    userDefaults.remove(key);
    return std::nullopt;
}

void PreferencesManager::setClipboardTriggerShortcut(const std::optional<ShortcutRecord>& shortcut)
{
    setRecord(RecordSettings::clipboardTriggerShortcut, shortcut);
}

std::optional<ShortcutRecord> PreferencesManager::basicPanelTriggerShortcut() const
{
    return record(RecordSettings::basicPanelTriggerShortcut);
}

void PreferencesManager::setBasicPanelTriggerShortcut(const std::optional<ShortcutRecord>& shortcut)
{
    setRecord(RecordSettings::basicPanelTriggerShortcut, shortcut);
}

std::optional<ShortcutRecord> PreferencesManager::triggerBypassHoldShortcut() const
{
    return record(RecordSettings::triggerBypassHoldShortcut);
}

void PreferencesManager::setTriggerBypassHoldShortcut(const std::optional<ShortcutRecord>& shortcut)
{
    setRecord(RecordSettings::triggerBypassHoldShortcut, shortcut);
}

std::optional<ShortcutRecord> PreferencesManager::triggerHotkey() const
{
    return record(RecordSettings::triggerHotkey);
}

QList<AppRule> PreferencesManager::appRules() const
{
    return record(RecordSettings::appRules);
}

void PreferencesManager::setAppRules(const QList<AppRule>& rules)
{
    setRecord(RecordSettings::appRules, rules);
}

DragTriggerConfig PreferencesManager::globalDragTriggerConfig() const
{
    return record(RecordSettings::globalDragTriggerConfig);
}

void PreferencesManager::setGlobalDragTriggerConfig(const DragTriggerConfig& config)
{
    setRecord(RecordSettings::globalDragTriggerConfig, config);
}

DragTriggerConfig PreferencesManager::applyingSharedFileDragShortcut(const DragTriggerConfig& config) const
{
    if (!config.usesSharedShortcut || config.shortcut) return config;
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
    return decoded<ShortcutRecord>(K::fileDragTriggerShortcut);
}

std::optional<ShortcutRecord> PreferencesManager::fileDragTriggerShortcut() const
{
    if (userDefaults.boolForKey(K::isFileDragTriggerShortcutCleared)) return std::nullopt;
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
    if (value(Settings::isFileDragTriggerEnabled) || value(Settings::isFileDragCustomActionsEnabled)) return true;
    PreferencesAppConfigBridge* bridge = appConfigBridge();
    return bridge &&
           (bridge->anyApplicationEnablesFileDragTrigger() || bridge->anyApplicationEnablesFileDragCustomActions());
}

SelectionModifierResponseMode PreferencesManager::selectionModifierResponseMode() const
{
    return value(Settings::selectionModifierResponseMode) == QStringLiteral("compatible")
               ? SelectionModifierResponseMode::compatible
               : SelectionModifierResponseMode::instant;
}

void PreferencesManager::setSelectionModifierResponseMode(SelectionModifierResponseMode mode)
{
    setValue(Settings::selectionModifierResponseMode, mode == SelectionModifierResponseMode::compatible
                                                          ? QStringLiteral("compatible")
                                                          : QStringLiteral("instant"));
}
