#include "diagnostics/events/TriggerRoutingDiagnostics.h"

#include <QStringList>

#include "diagnostics/DiagnosticFormat.h"
#include "diagnostics/LogManager.h"
#include "diagnostics/events/RouteLogging.h"
#include "foundation/Localization.h"

using namespace DiagnosticFormat;

namespace {
using RouteLogging::logSelection;
QString shortcutOrNone(const std::optional<ShortcutRecord>& shortcut)
{
    return shortcut ? shortcut->displayString() : QStringLiteral("none");
}
}  // namespace

QString TriggerRoutingDiagnostics::resolutionSummary(const QString& bundleID, const QString& originCaseName,
                                                     int quickTriggerCount, bool enhancedTimingAfter)
{
    return QStringLiteral("bundle=") + bundleID + QStringLiteral(" origin=") + originCaseName +
           QStringLiteral(" quickTriggers=") + QString::number(quickTriggerCount) + QStringLiteral(" enhancedTiming=") +
           (enhancedTimingAfter ? QStringLiteral("after") : QStringLiteral("before"));
}

QString TriggerRoutingDiagnostics::unresolvedSummary(const std::optional<QString>& bundleID)
{
    return QStringLiteral("bundle=") + optionalText(bundleID) +
           QStringLiteral(" origin=none quickTriggers=0 enhancedTiming=none");
}

QString TriggerRoutingDiagnostics::standardRouteDetail(const SelectionGestureType& gesture,
                                                       const std::optional<ShortcutRecord>& fastPathShortcut,
                                                       bool fastPathAllowsDisabledGesture)
{
    return QStringLiteral("gesture=") + gesture.description() + QStringLiteral(" shortcutFastPath=") +
           shortcutOrNone(fastPathShortcut) + QStringLiteral(" disabledGestureBypass=") +
           boolText(fastPathShortcut.has_value() && fastPathAllowsDisabledGesture);
}

QString TriggerRoutingDiagnostics::targetKindLabel(QuickTriggerTargetKind kind)
{
    switch (kind) {
    case QuickTriggerTargetKind::quivyx: return QStringLiteral("Quivyx");
    case QuickTriggerTargetKind::builtInAction: return localized("Built-in");
    case QuickTriggerTargetKind::plugin: return QStringLiteral("QuivyxX");
    }
    return QString();
}

QString TriggerRoutingDiagnostics::quickTriggerDetail(const QString& triggerID, QuickTriggerTargetKind kind)
{
    return QStringLiteral("trigger=") + triggerID + QStringLiteral(" targetKind=") + targetKindLabel(kind);
}

QString TriggerRoutingDiagnostics::clipboardTriggerSummary(const std::optional<QString>& bundleID, bool isEnabled,
                                                           const QString& modeCaseName, bool usesGlobalShortcut,
                                                           const std::optional<ShortcutRecord>& storedShortcut,
                                                           const std::optional<ShortcutRecord>& effectiveShortcut)
{
    const bool required = isEnabled && effectiveShortcut.has_value();
    return QStringList{
        QStringLiteral("bundle=") + optionalText(bundleID),
        QStringLiteral("enabled=") + boolText(isEnabled),
        QStringLiteral("mode=") + modeCaseName,
        QStringLiteral("usesGlobalShortcut=") + boolText(usesGlobalShortcut),
        QStringLiteral("storedShortcut=") + shortcutOrNone(storedShortcut),
        QStringLiteral("effectiveShortcut=") + shortcutOrNone(effectiveShortcut),
        QStringLiteral("runtimeRequiredShortcut=") +
            (required ? effectiveShortcut->displayString() : QStringLiteral("none")),
        QStringLiteral("triggersImmediately=") + boolText(isEnabled && !effectiveShortcut.has_value()),
    }
        .join(QLatin1Char(' '));
}

QString TriggerRoutingDiagnostics::routingContextMessage(const QString& route, const QString& reason,
                                                         const QString& configurationSummary,
                                                         const std::optional<QString>& detail)
{
    QString message = QStringLiteral("Trigger routing context route=") + route + QStringLiteral(" reason=") + reason +
                      QLatin1Char(' ') + configurationSummary;
    if (detail) message += QLatin1Char(' ') + *detail;
    return message;
}

void TriggerRoutingDiagnostics::routingContext(const QString& route, const QString& reason,
                                               const QString& configurationSummary,
                                               const std::optional<QString>& detail)
{
    LogManager::logDiagnostic([=] { return routingContextMessage(route, reason, configurationSummary, detail); },
                              "StandardToolbarRoute", std::nullopt, false);
}

void TriggerRoutingDiagnostics::quickTriggerResolving(const FetchResult& preliminary)
{
    logSelection([=] {
        return QStringLiteral("Quick trigger resolving selection. preliminary=") + preliminary.logDescription();
    });
}

void TriggerRoutingDiagnostics::quickTriggerResolved(const FetchResult& preliminary, const TextContent& content)
{
    logSelection([=] {
        return QStringLiteral("Quick trigger resolved selection. preliminary=") + preliminary.logDescription() +
               QLatin1Char(' ') + content.diagnosticDescription();
    });
}

void TriggerRoutingDiagnostics::quickTriggerAbortedNoTriggerableContent(const FetchResult& preliminary)
{
    logSelection([=] {
        return QStringLiteral("Quick trigger aborted reason=no-triggerable-content preliminary=") +
               preliminary.logDescription();
    });
}
