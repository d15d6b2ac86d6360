#include "appconfig/TriggerDiagnostics.h"

#include <algorithm>

#include "appconfig/TriggerShortcutResolutions.h"
#include "foundation/UserDefaults.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"

QString formatDiagnosticList(const QStringList& strings, int limit)
{
    QStringList kept;
    for (const QString& s : strings) {
        const QString trimmed = s.trimmed();
        if (!trimmed.isEmpty()) kept.append(trimmed);
    }
    if (kept.isEmpty()) return QStringLiteral("[]");
    QString text = QLatin1Char('[') + kept.mid(0, limit).join(QLatin1Char(','));
    if (kept.size() > limit) text += QStringLiteral(",…+") + QString::number(kept.size() - limit);
    return text + QLatin1Char(']');
}

QString diagnosticText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString diagnosticText(const std::optional<ShortcutRecord>& shortcut)
{
    return shortcut ? shortcut->displayString() : QStringLiteral("none");
}

QString describeEnhancedTriggers(const AppConfig& config)
{
    const AppBehaviorConfig& b = config.behavior;
    const struct {
        EnhancedTriggerKind kind;
        bool enabled;
    } entries[] = {
        {EnhancedTriggerKind::doubleClick, !isTrue(b.isDoubleClickDisabled)},
        {EnhancedTriggerKind::swipeLeft, !b.swipeLeftDisabled()},
        {EnhancedTriggerKind::swipeRight, !b.swipeRightDisabled()},
        {EnhancedTriggerKind::slide, !isTrue(b.isSlideSelectionDisabled)},
    };
    QStringList parts;
    for (const auto& e : entries)
        parts.append(::toString(e.kind) + QStringLiteral("{enabled=") + diagnosticText(e.enabled) +
                     QStringLiteral(",shortcut=") + diagnosticText(enhancedTriggerShortcut(e.kind, config)) +
                     QLatin1Char('}'));
    const bool after = b.enhancedTriggerTiming == QuickTriggerTiming::after;
    return QStringLiteral("timing=") + (after ? QStringLiteral("after") : QStringLiteral("before")) +
           QStringLiteral(" [") + parts.join(QLatin1Char(';')) + QLatin1Char(']');
}

QString describeToolbarConfiguration(const AppConfig& editable, const AppConfig& effective)
{
    const bool inherits = editable.toolbar.inheritsGlobal.value_or(!editable.toolbar.actionIDs.has_value());
    return QStringList{
        QStringLiteral("editableInheritsGlobal=") + diagnosticText(inherits),
        QStringLiteral("editableActionIDs=") + formatDiagnosticList(editable.toolbar.actionIDs.value_or(QStringList{})),
        QStringLiteral("effectiveActionIDs=") +
            formatDiagnosticList(effective.toolbar.actionIDs.value_or(QStringList{})),
    }
        .join(QLatin1Char(' '));
}

namespace {

QString framedRules(const QStringList& entries)
{
    if (entries.isEmpty()) return QStringLiteral("configured=false count=0 []");
    return QStringLiteral("configured=true count=") + QString::number(entries.size()) + QStringLiteral(" [") +
           entries.join(QLatin1Char(';')) + QLatin1Char(']');
}

}  // namespace

QString describeFileExtensionToolbarActions(const QList<FileExtensionToolbarActionRule>& rules)
{
    QStringList entries;
    for (const auto& rule : rules)
        if (!rule.fileExtensions.isEmpty() && !rule.actionIDs.isEmpty())
            entries.append(QStringLiteral("ext=") + formatDiagnosticList(rule.fileExtensions) +
                           QStringLiteral(":actions=") + formatDiagnosticList(rule.actionIDs));
    return framedRules(entries);
}

QString describeOpenFileWithAppRules(const QList<OpenFileWithAppRule>& rules)
{
    QStringList entries;
    for (const auto& rule : rules)
        if (!rule.fileExtensions.isEmpty() && rule.appBundleID)
            entries.append(QStringLiteral("ext=") + formatDiagnosticList(rule.fileExtensions) +
                           QStringLiteral(":app=") + *rule.appBundleID);
    return framedRules(entries);
}

QString describeOCRTriggerSettings()
{
    PreferencesManager& preferences = PreferencesManager::shared();
    UserDefaults& suite = preferences.userDefaults;
    auto flag = [&](const QString& key) { return diagnosticText(suite.boolForKey(key)); };
    QStringList kinds;
    for (OCRTriggerResponseKind kind : preferences.ocrTriggerResponseKinds()) kinds.append(::toString(kind));
    std::sort(kinds.begin(), kinds.end());
    return QStringList{
        QStringLiteral("enabled=") + flag(PreferencesKey::isOCRTriggerEnabled),
        QStringLiteral("slideSelectionEnabled=") + flag(PreferencesKey::isOCRSlideSelectionTriggerEnabled),
        QStringLiteral("shortcut=") + diagnosticText(std::optional<ShortcutRecord>(preferences.ocrTriggerShortcut())),
        QStringLiteral("responseKinds=") + formatDiagnosticList(kinds),
        QStringLiteral("autoShowToolbar=") + flag(PreferencesKey::isOCRAutoShowToolbarEnabled),
        QStringLiteral("autoTranslate=") + flag(PreferencesKey::isOCRAutoTranslateEnabled),
        QStringLiteral("toolbarActionIDs=") +
            formatDiagnosticList(preferences.ocrToolbarActionIDs().value_or(QStringList{})),
    }
        .join(QLatin1Char(' '));
}
