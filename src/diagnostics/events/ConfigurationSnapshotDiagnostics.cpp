#include "diagnostics/events/ConfigurationSnapshotDiagnostics.h"

#include <algorithm>

#include "diagnostics/DiagnosticFormat.h"
#include "diagnostics/LogManager.h"

using namespace DiagnosticFormat;

namespace {
constexpr const char* kSnapshotCategory = "ConfigurationSnapshot";

template <typename F>
void logSnapshot(F&& message)
{
    LogManager::logDiagnostic(std::forward<F>(message), kSnapshotCategory, std::nullopt, true);
}

QString shortcutOrNone(const std::optional<ShortcutRecord>& shortcut)
{
    return shortcut ? shortcut->displayString() : QStringLiteral("none");
}
}  // namespace

QString ConfigurationSnapshotDiagnostics::listText(const QStringList& elements)
{
    QStringList kept;
    for (const QString& element : elements) {
        const QString trimmed = element.trimmed();
        if (!trimmed.isEmpty()) kept << trimmed;
    }
    if (kept.isEmpty()) return QStringLiteral("[]");
    constexpr int limit = 16;
    QString text = QLatin1Char('[') + kept.mid(0, limit).join(QLatin1Char(','));
    if (kept.size() > limit) text += QStringLiteral(",\u2026+") + QString::number(kept.size() - limit);
    return text + QLatin1Char(']');
}

QString ConfigurationSnapshotDiagnostics::toolbarRulesText(const QList<FileExtensionToolbarActionRule>& rules)
{
    QStringList entries;
    for (const auto& rule : rules) {
        if (rule.fileExtensions.isEmpty() || rule.actionIDs.isEmpty()) continue;
        entries << QStringLiteral("ext=") + listText(rule.fileExtensions) + QStringLiteral(":actions=") +
                       listText(rule.actionIDs);
    }
    if (entries.isEmpty()) return QStringLiteral("configured=false count=0 []");
    return QStringLiteral("configured=true count=") + QString::number(entries.size()) + QStringLiteral(" [") +
           entries.join(QLatin1Char(';')) + QLatin1Char(']');
}

QString ConfigurationSnapshotDiagnostics::openWithRulesText(const QList<OpenFileWithAppRule>& rules)
{
    QStringList entries;
    for (const auto& rule : rules) {
        if (rule.fileExtensions.isEmpty() || !rule.appBundleID) continue;
        entries << QStringLiteral("ext=") + listText(rule.fileExtensions) + QStringLiteral(":app=") + *rule.appBundleID;
    }
    if (entries.isEmpty()) return QStringLiteral("configured=false count=0 []");
    return QStringLiteral("configured=true count=") + QString::number(entries.size()) + QStringLiteral(" [") +
           entries.join(QLatin1Char(';')) + QLatin1Char(']');
}

QString ConfigurationSnapshotDiagnostics::ocrText(const OcrSettings& s)
{
    QStringList kinds = s.responseKinds;
    kinds.sort();
    return QStringList{
        QStringLiteral("enabled=") + boolText(s.enabled),
        QStringLiteral("slideSelectionEnabled=") + boolText(s.slideSelectionEnabled),
        QStringLiteral("shortcut=") + shortcutOrNone(s.shortcut),
        QStringLiteral("responseKinds=") + listText(kinds),
        QStringLiteral("autoShowToolbar=") + boolText(s.autoShowToolbar),
        QStringLiteral("autoTranslate=") + boolText(s.autoTranslate),
        QStringLiteral("toolbarActionIDs=") + listText(s.toolbarActionIDs.value_or(QStringList())),
    }
        .join(QLatin1Char(' '));
}

QString ConfigurationSnapshotDiagnostics::directionMappingText(const DirectionMapping& mapping,
                                                               const DragTrigger& config)
{
    const std::optional<ShortcutRecord>& shortcut = config.usesSharedShortcut ? config.shortcut : mapping.shortcut;
    return QStringList{
        QStringLiteral("slot=") + QString::number(mapping.slotIndex) + QLatin1Char('{'),
        QStringLiteral("enabled=") + boolText(mapping.isEnabled),
        QStringLiteral("targetID=") + optionalText(mapping.extensionID),
        QStringLiteral("mode=") + mapping.mode.value_or(config.mode),
        QStringLiteral("shortcut=") + shortcutOrNone(shortcut),
        QStringLiteral("}"),
    }
        .join(QLatin1Char(' '));
}

QString ConfigurationSnapshotDiagnostics::dragTriggerText(const DragTrigger& c)
{
    QList<int> slotIndices = c.effectiveToolbarDirectionSlotIndices;
    std::sort(slotIndices.begin(), slotIndices.end());
    QStringList slotTexts;
    for (int slotIndex : slotIndices) slotTexts << QString::number(slotIndex);

    QStringList toolbarShortcuts;
    if (c.shortcut) toolbarShortcuts << c.shortcut->displayString();

    QList<ShortcutRecord> activation;
    auto addActivation = [&](const std::optional<ShortcutRecord>& shortcut) {
        if (shortcut && !activation.contains(*shortcut)) activation << *shortcut;
    };
    for (const auto& mapping : c.activeDirectionMappings)
        addActivation(c.usesSharedShortcut ? c.shortcut : mapping.shortcut);
    addActivation(c.shortcut);
    QStringList activationTexts;
    for (const auto& shortcut : activation) activationTexts << shortcut.displayString();

    QStringList mappings;
    for (const auto& mapping : c.assignedDirectionMappings) mappings << directionMappingText(mapping, c);

    return QStringList{
        QStringLiteral("{mode=") + c.mode,
        QStringLiteral("angle=") + truncated(c.angleSpacing),
        QStringLiteral("usesSharedShortcut=") + boolText(c.usesSharedShortcut),
        QStringLiteral("sharedShortcut=") + shortcutOrNone(c.shortcut),
        QStringLiteral("toolbarSlots=") + listText(slotTexts),
        QStringLiteral("toolbarShortcuts=") + listText(toolbarShortcuts),
        QStringLiteral("minimumDragDistance=") + truncated(c.minimumDragDistance),
        QStringLiteral("activationShortcuts=") + listText(activationTexts),
        QStringLiteral("actions=[") + mappings.join(QLatin1Char(';')) + QLatin1Char(']'),
        QStringLiteral("}"),
    }
        .join(QLatin1Char(' '));
}

QString ConfigurationSnapshotDiagnostics::fileDragText(const FileDrag& f)
{
    return QStringList{
        QStringLiteral("globalTriggerEnabled=") + boolText(f.globalTriggerEnabled),
        QStringLiteral("globalCustomActionsEnabled=") + boolText(f.globalCustomActionsEnabled),
        QStringLiteral("shouldMonitor=") + boolText(f.shouldMonitor),
        QStringLiteral("effectiveTriggerEnabled=") + boolText(f.effectiveTriggerEnabled),
        QStringLiteral("effectiveCustomActionsEnabled=") + boolText(f.effectiveCustomActionsEnabled),
        QStringLiteral("legacyToolbarShortcut=") + shortcutOrNone(f.legacyToolbarShortcut),
        QStringLiteral("legacyToolbarShortcutCleared=") + boolText(f.legacyToolbarShortcutCleared),
        QStringLiteral("inheritsFileDrag=") + boolText(f.hasConfig && f.inheritsFileDragTriggerConfig),
        QStringLiteral("customOverride=") + boolText(f.hasConfig && f.custom.has_value()),
        QStringLiteral("configuredGlobal=") + dragTriggerText(f.configuredGlobal),
        QStringLiteral("custom=") + (f.hasConfig && f.custom ? dragTriggerText(*f.custom) : QStringLiteral("none")),
        QStringLiteral("effective=") + dragTriggerText(f.effective),
    }
        .join(QLatin1Char(' '));
}

void ConfigurationSnapshotDiagnostics::sharedFileExtensionToolbarActions(
    const QList<FileExtensionToolbarActionRule>& rules)
{
    logSnapshot([=] {
        return QStringLiteral("CONFIG-SNAPSHOT scope=shared fileExtensionToolbarActions=") + toolbarRulesText(rules);
    });
}

void ConfigurationSnapshotDiagnostics::sharedOpenFileWithApp(const QList<OpenFileWithAppRule>& rules)
{
    logSnapshot(
        [=] { return QStringLiteral("CONFIG-SNAPSHOT scope=shared openFileWithApp=") + openWithRulesText(rules); });
}

void ConfigurationSnapshotDiagnostics::sharedOcr(const OcrSettings& settings)
{
    logSnapshot(
        [=] { return QStringLiteral("CONFIG-SNAPSHOT scope=shared ocr={") + ocrText(settings) + QLatin1Char('}'); });
}

void ConfigurationSnapshotDiagnostics::fileDragLine(const QString& scope, const QString& bundle,
                                                    const FileDrag& fileDrag)
{
    logSnapshot([=] {
        return QStringLiteral("CONFIG-SNAPSHOT scope=") + scope + QStringLiteral(" bundle=") + bundle +
               QStringLiteral(" fileDrag={") + fileDragText(fileDrag) + QLatin1Char('}');
    });
}

void ConfigurationSnapshotDiagnostics::frontmostNoEffectiveConfig(const QString& bundle)
{
    logSnapshot([=] {
        return QStringLiteral("CONFIG-SNAPSHOT scope=frontmost bundle=") + bundle +
               QStringLiteral(" reason=no-effective-config");
    });
}

void ConfigurationSnapshotDiagnostics::frontmostNoBundle()
{
    logSnapshot([] { return QStringLiteral("CONFIG-SNAPSHOT scope=frontmost bundle=nil reason=no-frontmost-bundle"); });
}
