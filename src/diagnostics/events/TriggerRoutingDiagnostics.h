#pragma once

#include <QString>

#include <optional>

#include "input/model/FetchResult.h"
#include "input/model/SelectionGestureType.h"
#include "input/model/TextContent.h"
#include "settings/ShortcutRecord.h"

// Where a trigger route commits to a selection or rejects it, and how the gesture quick trigger
// resolved its selection.
class TriggerRoutingDiagnostics {
public:
    enum class QuickTriggerTargetKind { quivyx, builtInAction, plugin };

    // "bundle=… origin=… quickTriggers=N enhancedTiming=after|before" of a resolved configuration.
    static QString resolutionSummary(const QString& bundleID, const QString& originCaseName, int quickTriggerCount,
                                     bool enhancedTimingAfter);
    // The summary of a configuration that did not resolve.
    static QString unresolvedSummary(const std::optional<QString>& bundleID);
    // "gesture=… shortcutFastPath=… disabledGestureBypass=…" of the standard route.
    static QString standardRouteDetail(const SelectionGestureType& gesture,
                                       const std::optional<ShortcutRecord>& fastPathShortcut,
                                       bool fastPathAllowsDisabledGesture);
    // "Quivyx", the localized "Built-in", or "QuivyxX".
    static QString targetKindLabel(QuickTriggerTargetKind kind);
    static QString quickTriggerDetail(const QString& triggerID, QuickTriggerTargetKind kind);
    // The eight items of a clipboard trigger resolution.
    static QString clipboardTriggerSummary(const std::optional<QString>& bundleID, bool isEnabled,
                                           const QString& modeCaseName, bool usesGlobalShortcut,
                                           const std::optional<ShortcutRecord>& storedShortcut,
                                           const std::optional<ShortcutRecord>& effectiveShortcut);

    static QString routingContextMessage(const QString& route, const QString& reason,
                                         const QString& configurationSummary, const std::optional<QString>& detail);
    // Summary and detail are composed by the route; the message waits for the session test.
    static void routingContext(const QString& route, const QString& reason, const QString& configurationSummary,
                               const std::optional<QString>& detail);

    static void quickTriggerResolving(const FetchResult& preliminary);
    static void quickTriggerResolved(const FetchResult& preliminary, const TextContent& content);
    static void quickTriggerAbortedNoTriggerableContent(const FetchResult& preliminary);
};
