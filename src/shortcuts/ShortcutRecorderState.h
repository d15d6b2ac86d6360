#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

#include "appconfig/ShortcutMatching.h"
#include "settings/ShortcutRecord.h"

// The recording state of a shortcut recorder, and the pure steps that advance it.

// A first tap waiting for its second.
struct ShortcutRecorderTapTrackingState {
    std::optional<ShortcutTapSequenceState> pendingSequence;
    bool operator==(const ShortcutRecorderTapTrackingState&) const = default;
};

// The modifier chord previewed while modifiers are held.
struct ShortcutRecorderModifierOnlyTrackingState {
    std::optional<ShortcutRecord> pendingShortcut;
    std::optional<ModifierOnlyShortcutConfirmationState> confirmationState;
    bool operator==(const ShortcutRecorderModifierOnlyTrackingState&) const = default;
};

// Blocks modifier-only recording after a key combination until every modifier is released.
struct ShortcutRecorderModifierOnlySuppressionState {
    bool isSuppressingUntilFullRelease = false;
    bool operator==(const ShortcutRecorderModifierOnlySuppressionState&) const = default;
};

// The last validation toast, for repeat suppression.
struct ShortcutRecorderValidationFeedbackState {
    std::optional<QString> lastPresentedMessage;
    std::optional<Instant> lastPresentedAt;  // Scheduler uptime
    bool operator==(const ShortcutRecorderValidationFeedbackState&) const = default;
};

struct ShortcutRecorderModifierOnlyTrackingOutcome {
    enum class Kind { idle, preview, commit };
    Kind kind = Kind::idle;
    ShortcutRecorderModifierOnlyTrackingState state;  // idle and preview
    ShortcutRecord shortcut;                          // commit

    static ShortcutRecorderModifierOnlyTrackingOutcome idle(ShortcutRecorderModifierOnlyTrackingState s)
    {
        return {Kind::idle, std::move(s), {}};
    }
    static ShortcutRecorderModifierOnlyTrackingOutcome preview(ShortcutRecorderModifierOnlyTrackingState s)
    {
        return {Kind::preview, std::move(s), {}};
    }
    static ShortcutRecorderModifierOnlyTrackingOutcome commit(ShortcutRecord r)
    {
        return {Kind::commit, {}, std::move(r)};
    }
    bool operator==(const ShortcutRecorderModifierOnlyTrackingOutcome&) const = default;
};

namespace ShortcutRecorderLogic {
// The held side-specific modifier keys after one modifier-change event (Caps Lock never stays).
QList<quint16> updatedActiveModifierKeyCodes(const QList<quint16>& codes, quint16 keyCode, quint64 flags);
// The entries of the held keys whose family flag is in the flags, in order; other codes dropped.
QList<quint16> modifierKeyCodes(const QList<quint16>& active, quint64 flags);
// The shortcut a key-down records, if any.
std::optional<ShortcutRecord> keyDownCandidate(quint16 keyCode, quint64 flags, const QList<quint16>& held,
                                               bool plainKeysAllowed);
ShortcutRecorderModifierOnlyTrackingOutcome advanceModifierOnlyTracking(
    const ShortcutRecorderModifierOnlyTrackingState& state, quint16 keyCode, quint64 flags, const QList<quint16>& held,
    bool allowed);
// Whether a candidate is the second tap of a pending first tap made at lastTapCompletedAt.
bool isSecondTap(const ShortcutTapSequenceState& pending, const ShortcutRecord& doubleTap, Instant now);
}  // namespace ShortcutRecorderLogic
