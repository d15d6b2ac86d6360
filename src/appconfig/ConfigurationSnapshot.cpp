// The "CONFIG-SNAPSHOT" lines written when a diagnostic recording starts.
#include "appconfig/AppConfigManager.h"

#include <algorithm>

#include "actions/model/ModifierOnlyShortcut.h"
#include "appconfig/TriggerDiagnostics.h"
#include "diagnostics/DiagnosticRecording.h"
#include "diagnostics/LogManager.h"
#include "foundation/UserDefaults.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"

namespace {

const QString snapshotCategory = QStringLiteral("ConfigurationSnapshot");

void logLine(const std::function<QString()>& text)
{
    LogManager::logDiagnostic([&] { return text(); }, snapshotCategory, std::nullopt, true);
}

}  // namespace

QString describeQuickTrigger(const QuickTriggerConfig& t)
{
    QStringList gestures;
    for (QuickTriggerGesture g : t.gestures) gestures.append(::toString(g));
    return QStringList{
        t.id + QLatin1Char('{'),
        QStringLiteral("targetKind=") + ::toString(t.targetKind),
        QStringLiteral("targetID=") + t.extensionID,
        QStringLiteral("gestures=") +
            (gestures.isEmpty() ? QStringLiteral("shortcutOnly") : gestures.join(QLatin1Char('+'))),
        QStringLiteral("timing=") +
            (t.timing == QuickTriggerTiming::after ? QStringLiteral("after") : QStringLiteral("before")),
        QStringLiteral("shortcut=") + diagnosticText(t.shortcut),
        QStringLiteral("}"),
    }
        .join(QLatin1Char(' '));
}

QString quickTriggersSummary(const AppConfig& config)
{
    QStringList enabled;
    for (const QuickTriggerConfig& t : config.quickTriggers)
        if (t.isEnabled) enabled.append(describeQuickTrigger(t));
    const QString count = QString::number(enabled.size());
    if (isTrue(config.behavior.isQuickTriggersDisabled))
        return QStringLiteral("enabled=false count=") + count + QStringLiteral(" []");
    if (enabled.isEmpty()) return QStringLiteral("enabled=true count=0 []");
    return QStringLiteral("enabled=true count=") + count + QStringLiteral(" [") + enabled.join(QLatin1Char(';')) +
           QLatin1Char(']');
}

QString describeDragDirectionMapping(const DragDirectionMapping& m, const DragTriggerConfig& c)
{
    const auto shortcut = c.usesSharedShortcut ? c.shortcut : m.shortcut;
    return QStringList{
        QStringLiteral("slot=") + QString::number(m.slotIndex) + QLatin1Char('{'),
        QStringLiteral("enabled=") + diagnosticText(m.isEnabled),
        QStringLiteral("targetID=") + m.extensionID.value_or(QStringLiteral("nil")),
        QStringLiteral("mode=") + ::toString(m.mode.value_or(c.mode)),
        QStringLiteral("shortcut=") + diagnosticText(shortcut),
        QStringLiteral("}"),
    }
        .join(QLatin1Char(' '));
}

QString dragTriggerConfigSummary(const DragTriggerConfig& c)
{
    const QSet<int> slotSet = c.effectiveToolbarDirectionSlotIndices();
    QList<int> slotList(slotSet.begin(), slotSet.end());
    std::sort(slotList.begin(), slotList.end());
    QStringList slotTexts;
    for (int s : slotList) slotTexts.append(QString::number(s));
    QStringList toolbarShortcuts;
    if (c.shortcut) toolbarShortcuts.append(c.shortcut->displayString());
    QList<ShortcutRecord> activation;
    auto addActivation = [&](const std::optional<ShortcutRecord>& s) {
        if (s && !activation.contains(*s)) activation.append(*s);
    };
    for (const DragDirectionMapping& m : c.activeDirectionMappings())
        addActivation(c.usesSharedShortcut ? c.shortcut : m.shortcut);
    addActivation(c.shortcut);
    QStringList activationTexts;
    for (const ShortcutRecord& s : activation) activationTexts.append(s.displayString());
    QStringList actions;
    for (const DragDirectionMapping& m : c.assignedDirectionMappings())
        actions.append(describeDragDirectionMapping(m, c));
    return QStringList{
        QStringLiteral("{mode=") + ::toString(c.mode),
        QStringLiteral("angle=") + QString::number(qint64(c.angleSpacing)),
        QStringLiteral("usesSharedShortcut=") + diagnosticText(c.usesSharedShortcut),
        QStringLiteral("sharedShortcut=") + diagnosticText(c.shortcut),
        QStringLiteral("toolbarSlots=") + formatDiagnosticList(slotTexts),
        QStringLiteral("toolbarShortcuts=") + formatDiagnosticList(toolbarShortcuts),
        QStringLiteral("minimumDragDistance=") + QString::number(qint64(c.minimumDragDistance)),
        QStringLiteral("activationShortcuts=") + formatDiagnosticList(activationTexts),
        QStringLiteral("actions=[") + actions.join(QLatin1Char(';')) + QLatin1Char(']'),
        QStringLiteral("}"),
    }
        .join(QLatin1Char(' '));
}

QString AppConfigManager::fileDragTriggerSnapshot(const std::optional<QString>& bundleID,
                                                  const std::optional<AppConfig>& config) const
{
    PreferencesManager& p = preferences();
    UserDefaults& suite = p.userDefaults;
    return QStringList{
        QStringLiteral("globalTriggerEnabled=") +
            diagnosticText(suite.boolForKey(PreferencesKey::isFileDragTriggerEnabled)),
        QStringLiteral("globalCustomActionsEnabled=") +
            diagnosticText(suite.boolForKey(PreferencesKey::isFileDragCustomActionsEnabled)),
        QStringLiteral("shouldMonitor=") + diagnosticText(p.isAnyFileDragTriggerEnabled()),
        QStringLiteral("effectiveTriggerEnabled=") + diagnosticText(p.isFileDragTriggerEnabled(bundleID)),
        QStringLiteral("effectiveCustomActionsEnabled=") + diagnosticText(p.isFileDragCustomActionsEnabled(bundleID)),
        QStringLiteral("legacyToolbarShortcut=") + diagnosticText(p.fileDragTriggerShortcut()),
        QStringLiteral("legacyToolbarShortcutCleared=") +
            diagnosticText(suite.boolForKey(PreferencesKey::isFileDragTriggerShortcutCleared)),
        QStringLiteral("inheritsFileDrag=") +
            diagnosticText(config && isTrue(config->behavior.inheritsFileDragTriggerConfig)),
        QStringLiteral("customOverride=") + diagnosticText(config && config->dragTriggerConfig),
        QStringLiteral("configuredGlobal=") + dragTriggerConfigSummary(p.globalDragTriggerConfig()),
        QStringLiteral("custom=") + (config && config->dragTriggerConfig
                                         ? dragTriggerConfigSummary(*config->dragTriggerConfig)
                                         : QStringLiteral("none")),
        QStringLiteral("effective=") + dragTriggerConfigSummary(p.effectiveDragTriggerConfig(bundleID)),
    }
        .join(QLatin1Char(' '));
}

QString AppConfigManager::shortcutUsages(const std::optional<QString>& bundleID, const AppConfig& config,
                                         const ClipboardTriggerResolution& clipboard,
                                         const BasicPanelTriggerShortcutResolution& basicPanel,
                                         const TriggerBypassShortcutResolution& bypass) const
{
    QList<DiagnosticShortcutItem> items;
    items.append({QStringLiteral("basicPanel"), basicPanel.effectiveShortcut});
    items.append({QStringLiteral("ocr"), preferences().ocrTriggerShortcut()});
    if (clipboard.effectiveShortcut) items.append({QStringLiteral("clipboardConfirm"), *clipboard.effectiveShortcut});
    if (bypass.effectiveShortcut) items.append({QStringLiteral("triggerBypass"), *bypass.effectiveShortcut});
    const AppBehaviorConfig& b = config.behavior;
    const struct {
        EnhancedTriggerKind kind;
        bool disabled;
    } gestures[] = {
        {EnhancedTriggerKind::doubleClick, isTrue(b.isDoubleClickDisabled)},
        {EnhancedTriggerKind::swipeLeft, b.swipeLeftDisabled()},
        {EnhancedTriggerKind::swipeRight, b.swipeRightDisabled()},
        {EnhancedTriggerKind::slide, isTrue(b.isSlideSelectionDisabled)},
    };
    for (const auto& g : gestures)
        if (!g.disabled)
            if (const auto s = enhancedTriggerShortcut(g.kind, config))
                items.append({QStringLiteral("standardGesture.") + ::toString(g.kind), *s});
    for (const QuickTriggerConfig& t : config.quickTriggers)
        if (t.isEnabled && t.shortcut) items.append({QStringLiteral("quickTrigger.") + t.id, *t.shortcut});
    const DragTriggerConfig drag = preferences().effectiveDragTriggerConfig(bundleID);
    if (drag.shortcut) items.append({QStringLiteral("fileDrag.toolbar"), *drag.shortcut});
    for (const DragDirectionMapping& m : drag.assignedDirectionMappings()) {
        const auto s = drag.usesSharedShortcut ? drag.shortcut : m.shortcut;
        if (m.isEnabled && s)
            items.append({QStringLiteral("fileDrag.action.slot") + QString::number(m.slotIndex) + QLatin1Char('.') +
                              m.extensionID.value_or(QStringLiteral("nil")),
                          *s});
    }

    QStringList itemTexts;
    for (const auto& item : items) itemTexts.append(item.label + QLatin1Char('=') + item.shortcut.displayString());
    QStringList groups;
    if (items.size() >= 2) {
        QList<bool> placed(items.size(), false);
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (placed[i]) continue;
            QList<qsizetype> members{i};
            for (qsizetype j = i + 1; j < items.size(); ++j)
                if (!placed[j] && shortcutRecordsMatch(items[i].shortcut, items[j].shortcut)) members.append(j);
            if (members.size() < 2) continue;
            QStringList labels;
            for (qsizetype m : members) {
                placed[m] = true;
                labels.append(items[m].label);
            }
            groups.append(items[i].shortcut.displayString() + QLatin1Char(':') + formatDiagnosticList(labels, 12));
        }
    }
    return QStringLiteral("items=") + formatDiagnosticList(itemTexts, 48) + QStringLiteral(" conflicts=[") +
           groups.join(QLatin1Char(';')) + QLatin1Char(']');
}

void AppConfigManager::logConfigurationSnapshot(const std::optional<QString>& frontmostBundleID)
{
    const bool trusted = m_environment.isAccessibilityTrusted ? m_environment.isAccessibilityTrusted() : false;
    struct Scope {
        ClipboardTriggerResolution clipboard;
        BasicPanelTriggerShortcutResolution basicPanel;
        TriggerBypassShortcutResolution bypass;
    };
    auto resolutions = [&](const AppConfig& own, const AppConfig& effective) {
        return Scope{
            makeClipboardTriggerResolution(own, effective, preferences().clipboardTriggerShortcut()),
            makeBasicPanelTriggerResolution(own, effective, trusted, preferences().basicPanelTriggerShortcut()),
            makeTriggerBypassShortcutResolution(own, effective, globalBypassShortcut())};
    };
    auto summary = [&](const QString& scope, const QString& bundle, const QString& origin, bool hasLocal,
                       const AppConfig& own, const std::optional<AppConfig>& custom, const AppConfig& effective,
                       const Scope& r) {
        return QStringList{
            QStringLiteral("CONFIG-SNAPSHOT scope=") + scope,
            QStringLiteral("bundle=") + bundle,
            QStringLiteral("origin=") + origin,
            QStringLiteral("hasLocalConfig=") + diagnosticText(hasLocal),
            QStringLiteral("inheritsEnhanced=") + diagnosticText(isTrue(own.behavior.inheritsEnhancedTriggerConfig)),
            QStringLiteral("inheritsBasic=") + diagnosticText(isTrue(own.behavior.inheritsBasicTriggerConfig)),
            QStringLiteral("clipboard={") + r.clipboard.diagnosticDescription() + QLatin1Char('}'),
            QStringLiteral("basicPanel={") + r.basicPanel.diagnosticDescription() + QLatin1Char('}'),
            QStringLiteral("triggerBypass={") + r.bypass.diagnosticDescription() + QLatin1Char('}'),
            QStringLiteral("customStandardGestures=") +
                (custom ? describeEnhancedTriggers(*custom) : QStringLiteral("none")),
            QStringLiteral("effectiveStandardGestures=") + describeEnhancedTriggers(effective),
            QStringLiteral("customQuickTriggers=") + (custom ? quickTriggersSummary(*custom) : QStringLiteral("none")),
            QStringLiteral("effectiveQuickTriggers=") + quickTriggersSummary(effective),
            QStringLiteral("toolbar=") + describeToolbarConfiguration(own, effective),
        }
            .join(QLatin1Char(' '));
    };

    const Scope global = resolutions(globalConfig, globalConfig);
    const QString globalBundle = globalConfig.bundleID;
    logLine([&] {
        return summary(QStringLiteral("global"), globalBundle, QStringLiteral("globalDefault"), false, globalConfig,
                       globalConfig, globalConfig, global);
    });
    logLine([&] {
        return QStringLiteral("CONFIG-SNAPSHOT scope=global bundle=") + globalBundle + QStringLiteral(" fileDrag={") +
               fileDragTriggerSnapshot(std::nullopt, globalConfig) + QLatin1Char('}');
    });
    logLine([&] {
        return QStringLiteral("CONFIG-SNAPSHOT scope=global bundle=") + globalBundle +
               QStringLiteral(" shortcutInventory={") +
               shortcutUsages(std::nullopt, globalConfig, global.clipboard, global.basicPanel, global.bypass) +
               QLatin1Char('}');
    });
    logLine([&] {
        return QStringLiteral("CONFIG-SNAPSHOT scope=shared fileExtensionToolbarActions=") +
               describeFileExtensionToolbarActions(preferences().fileExtensionToolbarActionsSettings().rules);
    });
    logLine([&] {
        return QStringLiteral("CONFIG-SNAPSHOT scope=shared openFileWithApp=") +
               describeOpenFileWithAppRules(preferences().openFileWithAppSettings().rules);
    });
    logLine([&] {
        return QStringLiteral("CONFIG-SNAPSHOT scope=shared ocr={") + describeOCRTriggerSettings() + QLatin1Char('}');
    });

    if (!frontmostBundleID || frontmostBundleID->isEmpty()) {
        logLine([] { return QStringLiteral("CONFIG-SNAPSHOT scope=frontmost bundle=nil reason=no-frontmost-bundle"); });
        return;
    }
    const QString id = *frontmostBundleID;
    const auto resolution = resolveTriggerConfiguration(id);
    if (!resolution) {
        logLine([&] {
            return QStringLiteral("CONFIG-SNAPSHOT scope=frontmost bundle=") + id +
                   QStringLiteral(" reason=no-effective-config");
        });
        return;
    }
    const std::optional<AppConfig> local =
        localConfigs.contains(id) ? std::optional<AppConfig>(localConfigs.value(id)) : std::nullopt;
    const AppConfig& effective = resolution->config;
    const AppConfig own = local.value_or(effective);
    const Scope scope = resolutions(own, effective);
    logLine([&] {
        return summary(QStringLiteral("frontmost"), id, ::toString(resolution->origin), local.has_value(), own, local,
                       effective, scope);
    });
    logLine([&] {
        return QStringLiteral("CONFIG-SNAPSHOT scope=frontmost bundle=") + id + QStringLiteral(" fileDrag={") +
               fileDragTriggerSnapshot(id, local) + QLatin1Char('}');
    });
    logLine([&] {
        return QStringLiteral("CONFIG-SNAPSHOT scope=frontmost bundle=") + id + QStringLiteral(" shortcutInventory={") +
               shortcutUsages(id, effective, scope.clipboard, scope.basicPanel, scope.bypass) + QLatin1Char('}');
    });
}
