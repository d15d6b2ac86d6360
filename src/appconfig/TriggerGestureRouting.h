#pragma once

#include <optional>

#include "appconfig/AppConfigManager.h"

enum class TriggerRoutingDisposition { immediateQuickTrigger, pending, immediateStandardToolbar, ignored };
QUIVYX_STORED_ENUM(TriggerRoutingDisposition,
                   {TriggerRoutingDisposition::immediateQuickTrigger, "immediateQuickTrigger"},
                   {TriggerRoutingDisposition::pending, "pending"},
                   {TriggerRoutingDisposition::immediateStandardToolbar, "immediateStandardToolbar"},
                   {TriggerRoutingDisposition::ignored, "ignored"});

// Where a finished selection gesture goes, why, and the facts the decision rested on.
struct TriggerGestureRoutingEvaluation {
    std::optional<QString> bundleID;
    std::optional<TriggerConfigurationOrigin> configOrigin;
    std::optional<QuickTriggerTiming> enhancedTriggerTiming;
    std::optional<ShortcutRecord> requiredEnhancedShortcut;
    std::optional<ShortcutRecord> customBasicPanelShortcut;
    std::optional<ShortcutRecord> standardToolbarTriggerShortcut;
    bool standardToolbarRouteEnabled = false;
    bool suppressesAfterQuickTriggers = false;
    QStringList effectiveQuickTriggerIDs;
    QString quickTriggerRouteSummary = QStringLiteral("none");
    std::optional<QuickTriggerConfig> immediateQuickTrigger;
    QList<QuickTriggerConfig> pendingQuickTriggers;
    std::optional<ShortcutRecord> pendingEnhancedShortcut;
    bool shouldOpenStandardToolbarImmediately = false;
    TriggerRoutingDisposition disposition = TriggerRoutingDisposition::ignored;
    QString reason;

    QString diagnosticDescription() const;
};

TriggerGestureRoutingEvaluation evaluateTriggerGestureRouting(
    const SelectionGestureType& gesture, const std::optional<TriggerConfigurationResolution>& resolution,
    const TriggerModifierSnapshot& gestureStart, const TriggerModifierSnapshot& current,
    const QList<TriggerModifierSnapshot>& taps, const std::optional<ShortcutRecord>& customBasicPanelShortcut);
// Whether a quick trigger timed after the gesture, whose single-tap modifier chord is not yet
// satisfied, could still be completed by adding modifiers to those held now (they begin it).
bool canStillCompleteModifierQuickTrigger(const SelectionGestureType& gesture,
                                          const std::optional<TriggerConfigurationResolution>& resolution,
                                          const TriggerModifierSnapshot& gestureStart,
                                          const TriggerModifierSnapshot& current,
                                          const QList<TriggerModifierSnapshot>& taps);

std::optional<ShortcutRecord> enhancedTriggerShortcutForGesture(const SelectionGestureType& gesture,
                                                                const AppConfig& config);
QList<QuickTriggerConfig> quickTriggersMatchingGesture(const SelectionGestureType& gesture, const AppConfig& config);
QList<QuickTriggerConfig> routingCandidateQuickTriggers(const SelectionGestureType& gesture, const AppConfig& config,
                                                        bool immediateOnly);
std::optional<QuickTriggerConfig> selectImmediateQuickTrigger(const QList<QuickTriggerConfig>& candidates,
                                                              const TriggerModifierSnapshot& gestureStart,
                                                              const TriggerModifierSnapshot& current,
                                                              const QList<TriggerModifierSnapshot>& taps,
                                                              bool suppressGestureOnly);
QList<QuickTriggerConfig> collectPendingQuickTriggers(const QList<QuickTriggerConfig>& candidates,
                                                      const TriggerModifierSnapshot& gestureStart,
                                                      const TriggerModifierSnapshot& current,
                                                      const QList<TriggerModifierSnapshot>& taps);
