// Clipboard history: the pinned window, combined paste actions (and the legacy keys they keep
// in step) and the per-application paste formats.
#include "settings/PreferencesManager.h"

#include <cmath>

#include "foundation/UserDefaults.h"
#include "settings/PreferencesManagerPrivate.h"
#include "settings/SettingsNormalizers.h"

namespace K = PreferencesKey;
namespace N = SettingsNotification;
using namespace PreferencesManagerPrivate;
using SettingsNormalizers::trimmed;

std::optional<QPointF> PreferencesManager::clipboardHistoryPinnedWindowOrigin() const
{
    const QVariant x = userDefaults.object(K::clipboardHistoryPinnedWindowOriginX);
    const QVariant y = userDefaults.object(K::clipboardHistoryPinnedWindowOriginY);
    if (!x.isValid() || !y.isValid()) return std::nullopt;
    bool okX = false;
    bool okY = false;
    const double vx = x.toDouble(&okX);
    const double vy = y.toDouble(&okY);
    if (!okX || !okY || !std::isfinite(vx) || !std::isfinite(vy)) return std::nullopt;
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
    if (const auto stored =
            decoded<QList<ClipboardHistoryCombinedPasteAction>>(K::clipboardHistoryCombinedPasteActions))
        return normalizeClipboardHistoryCombinedPasteActions(*stored);
    return normalizeClipboardHistoryCombinedPasteActions(legacyClipboardHistoryCombinedPasteActions());
}

void PreferencesManager::setClipboardHistoryCombinedPasteActions(
    const QList<ClipboardHistoryCombinedPasteAction>& actions)
{
    const auto normalized = normalizeClipboardHistoryCombinedPasteActions(actions);
    storeClipboardHistoryCombinedPasteActions(normalized);
    syncLegacyCombinedPasteSettings(normalized);
    post(N::triggerSettingsDidChange);
}

void PreferencesManager::storeClipboardHistoryCombinedPasteActions(
    const QList<ClipboardHistoryCombinedPasteAction>& actions)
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
        if (action.triggerMode != ClipboardPasteActionTriggerMode::shortcutWithNumber) continue;
        if (!action.shortcut) break;
        writeJson(K::clipboardHistoryCombinedPasteModifier, action.shortcut->toJson());
        userDefaults.set(K::isClipboardHistoryCombinedPasteModifierCleared, false);
        userDefaults.set(K::clipboardHistoryCombinedPasteOrder, toString(action.order));
        userDefaults.set(K::clipboardHistoryCombinedPasteFormat, toString(action.format));
        switch (action.format) {
        case F::none: userDefaults.set(K::clipboardHistoryCombinedPasteSeparator, QStringLiteral("none")); break;
        case F::newline:
        case F::excelColumn:
            userDefaults.set(K::clipboardHistoryCombinedPasteSeparator, QStringLiteral("newline"));
            break;
        case F::comma: userDefaults.set(K::clipboardHistoryCombinedPasteSeparator, QStringLiteral("comma")); break;
        case F::semicolon:
            userDefaults.set(K::clipboardHistoryCombinedPasteSeparator, QStringLiteral("semicolon"));
            break;
        default: break;
        }
        return;
    }
    userDefaults.remove(K::clipboardHistoryCombinedPasteModifier);
    userDefaults.set(K::isClipboardHistoryCombinedPasteModifierCleared, true);
}

std::optional<ShortcutRecord> PreferencesManager::legacyClipboardHistoryCombinedPasteModifier() const
{
    if (userDefaults.boolForKey(K::isClipboardHistoryCombinedPasteModifierCleared)) return std::nullopt;
    return ShortcutRecord::normalizedModifierOnly(decoded<ShortcutRecord>(K::clipboardHistoryCombinedPasteModifier));
}

QList<ClipboardHistoryCombinedPasteAction> PreferencesManager::legacyClipboardHistoryCombinedPasteActions() const
{
    const auto modifier = legacyClipboardHistoryCombinedPasteModifier();
    if (!modifier) return {};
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
        if (const auto format = fromString<F>(stored.toString())) return *format;
    const QString separator = userDefaults.object(K::clipboardHistoryCombinedPasteSeparator).toString();
    if (separator == QStringLiteral("newline")) return F::newline;
    if (separator == QStringLiteral("comma")) return F::comma;
    if (separator == QStringLiteral("semicolon")) return F::semicolon;
    return F::none;
}

ClipboardHistoryCombinedPasteFormat PreferencesManager::clipboardHistoryCombinedPasteFormat() const
{
    return legacyClipboardHistoryCombinedPasteFormat();
}

std::optional<ClipboardHistoryCombinedPasteFormat> PreferencesManager::clipboardHistoryCombinedPasteFormatForApp(
    const std::optional<QString>& bundleIdentifier) const
{
    if (!bundleIdentifier) return std::nullopt;
    const QString id = trimmed(*bundleIdentifier);
    if (id.isEmpty()) return std::nullopt;
    for (const auto& rule : clipboardHistoryCombinedPasteAppRules())
        if (rule.bundleIdentifier == id) return rule.format;
    return std::nullopt;
}

QList<ClipboardHistoryCombinedPasteAppRule> PreferencesManager::clipboardHistoryCombinedPasteAppRules() const
{
    return record(RecordSettings::clipboardHistoryCombinedPasteAppRules);
}

void PreferencesManager::setClipboardHistoryCombinedPasteAppRules(
    const QList<ClipboardHistoryCombinedPasteAppRule>& rules)
{
    setRecord(RecordSettings::clipboardHistoryCombinedPasteAppRules, rules);
}

void PreferencesManager::saveClipboardHistoryCombinedPasteAppRule(const ClipboardHistoryCombinedPasteAppRule& rule)
{
    if (rule.bundleIdentifier.isEmpty()) return;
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
