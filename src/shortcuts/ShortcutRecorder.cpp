#include "shortcuts/ShortcutRecorder.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "access/ToastPresenter.h"
#include "foundation/Localization.h"
#include "platform/InputMonitor.h"
#include "platform/LocalKeyMonitor.h"
#include "shortcuts/ShortcutHelpButton.h"
#include "ui/KitButton.h"

using namespace ShortcutRecorderLogic;

namespace {
constexpr quint16 escapeKey = 53, deleteKey = 51, forwardDeleteKey = 117;
constexpr double tapWindow = 0.45;
constexpr double resignStopDelay = 0.2;
constexpr double feedbackRepeatInterval = 1.2;
}  // namespace

QString ShortcutRecorder::defaultHelpText()
{
    return localized(
        "Left/right modifier sides, key order, and letter or number combos are recorded separately. Tap the "
        "same shortcut twice to record a double-tap shortcut. Fine-grained matching usually works best with "
        "Accessibility permission enabled.");
}

ShortcutRecorder::~ShortcutRecorder()
{
    stopRecording();
    Scheduler::shared().cancel(m_pendingResignStopWorkItem);
    Scheduler::shared().cancel(m_pendingShortcutTapCommitWorkItem);
}

// MARK: Properties

void ShortcutRecorder::setShortcut(const std::optional<ShortcutRecord>& shortcut)
{
    m_shortcut = shortcut;
    updateLabel();
}

void ShortcutRecorder::setAllowsModifierOnlyShortcuts(bool allows)
{
    m_allowsModifierOnlyShortcuts = allows;
    applyToolTip();
}

void ShortcutRecorder::setAllowsDoubleTapShortcuts(bool allows)
{
    m_allowsDoubleTapShortcuts = allows;
    applyToolTip();
}

void ShortcutRecorder::setAllowsPlainKeyShortcuts(bool allows)
{
    m_allowsPlainKeyShortcuts = allows;
    applyToolTip();
}

void ShortcutRecorder::setEnabled(bool enabled)
{
    if (enabled == m_isEnabled) return;
    m_isEnabled = enabled;
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    if (!enabled) stopRecording();
    updateAccessoryButtons();
    updateAppearance();
}

void ShortcutRecorder::setStylePreset(StylePreset preset)
{
    m_stylePreset = preset;
    applyStylePreset();
}

void ShortcutRecorder::setShowsHelpButton(bool shows)
{
    m_showsHelpButton = shows;
    updateAccessoryButtons();
    applyToolTip();
    invalidateIntrinsicSize();
}

void ShortcutRecorder::setShowsClearButtonInTriggerModal(bool shows)
{
    m_showsClearButtonInTriggerModal = shows;
    updateAccessoryButtons();
    invalidateIntrinsicSize();
}

void ShortcutRecorder::setMinimumIntrinsicWidth(double width)
{
    m_minimumIntrinsicWidth = width;
    invalidateIntrinsicSize();
}

void ShortcutRecorder::setHelpText(const QString& text)
{
    m_helpText = text;
    if (m_helpButton) m_helpButton->helpText = text;
}

void ShortcutRecorder::setValidationMessage(const std::optional<QString>& message)
{
    m_validationMessage = message;
    applyToolTip();
    updateAppearance();
}

void ShortcutRecorder::applyToolTip()
{
    setToolTip(m_validationMessage.value_or(QString()));
}

void ShortcutRecorder::clearValidationMessage()
{
    if (m_validationMessage) setValidationMessage(std::nullopt);
}

void ShortcutRecorder::setTapTrackingState(const ShortcutRecorderTapTrackingState& state)
{
    const bool changed = !(state == m_shortcutTapTrackingState);
    m_shortcutTapTrackingState = state;
    if (changed && m_isRecording) updateLabel();
}

void ShortcutRecorder::setModifierOnlyTrackingState(const ShortcutRecorderModifierOnlyTrackingState& state)
{
    const bool changed = !(state == m_modifierOnlyTrackingState);
    m_modifierOnlyTrackingState = state;
    if (changed && m_isRecording) updateLabel();
}

void ShortcutRecorder::resetTracking()
{
    m_activeModifierKeyCodes.clear();
    setTapTrackingState({});
    setModifierOnlyTrackingState({});
    m_modifierOnlySuppressionState = {};
}

QList<quint16> ShortcutRecorder::modifierKeyCodes(quint64 flags) const
{
    return ShortcutRecorderLogic::modifierKeyCodes(m_activeModifierKeyCodes, flags);
}

// MARK: Recording

void ShortcutRecorder::beginRecording()
{
    if (m_isRecording) return;
    Scheduler::shared().cancel(m_pendingResignStopWorkItem);
    m_pendingResignStopWorkItem = 0;
    clearValidationMessage();
    m_isRecording = true;
    updateAppearance();
    if (onRecordingStateChange) onRecordingStateChange(true);
    resetTracking();
    std::weak_ptr<bool> alive = m_alive;
    // Every key of the application is ours while recording, menu shortcuts included.
    m_localEventMonitor = std::make_unique<LocalKeyMonitor>(InputEventMask::keyDown | InputEventMask::flagsChanged,
                                                            [this, alive](const InputEvent& event) {
                                                                if (!alive.lock()) return false;
                                                                if (event.type == InputEventType::keyDown)
                                                                    handleKeyDown(event);
                                                                else
                                                                    handleFlagsChanged(event);
                                                                return true;
                                                            });
    // A shortcut we grab globally, typed into the recorder, must reach the recorder, not the grab.
    grabKeyboard();
    setFocus(Qt::OtherFocusReason);
}

void ShortcutRecorder::stopRecording()
{
    if (!m_isRecording) return;
    Scheduler::shared().cancel(m_pendingResignStopWorkItem);
    Scheduler::shared().cancel(m_pendingShortcutTapCommitWorkItem);
    m_pendingResignStopWorkItem = 0;
    m_pendingShortcutTapCommitWorkItem = 0;
    m_isRecording = false;
    updateAppearance();
    if (onRecordingStateChange) onRecordingStateChange(false);
    resetTracking();
    releaseKeyboard();
    m_localEventMonitor.reset();
}

void ShortcutRecorder::handleKeyDown(const InputEvent& event)
{
    if (event.isARepeat) return;
    if (!m_allowsPlainKeyShortcuts) {
        if (event.keyCode == escapeKey) {
            stopRecording();
            return;
        }
        if (event.keyCode == deleteKey || event.keyCode == forwardDeleteKey) {
            clearRecording();
            stopRecording();
            return;
        }
    }
    const quint64 flags = event.modifierFlags & 0xFFFF0000ULL;
    const auto candidate = keyDownCandidate(event.keyCode, flags, modifierKeyCodes(flags), m_allowsPlainKeyShortcuts);
    if (!candidate) return;
    setModifierOnlyTrackingState({});
    m_modifierOnlySuppressionState.isSuppressingUntilFullRelease = true;
    commitCandidate(*candidate);
}

void ShortcutRecorder::handleFlagsChanged(const InputEvent& event)
{
    if (!ShortcutRecord::isModifierKeyCode(event.keyCode)) return;
    const quint64 flags = event.modifierFlags & 0xFFFF0000ULL;
    m_activeModifierKeyCodes = updatedActiveModifierKeyCodes(m_activeModifierKeyCodes, event.keyCode, flags);
    if (m_modifierOnlySuppressionState.isSuppressingUntilFullRelease) {
        m_modifierOnlySuppressionState.isSuppressingUntilFullRelease = (flags & ShortcutRecord::modifierOnlyMask) != 0;
        setModifierOnlyTrackingState({});
        return;
    }
    const auto outcome = advanceModifierOnlyTracking(m_modifierOnlyTrackingState, event.keyCode, flags,
                                                     modifierKeyCodes(flags), m_allowsModifierOnlyShortcuts);
    if (outcome.kind == ShortcutRecorderModifierOnlyTrackingOutcome::Kind::commit)
        commitCandidate(outcome.shortcut);
    else
        setModifierOnlyTrackingState(outcome.state);
}

void ShortcutRecorder::commitCandidate(const ShortcutRecord& candidate)
{
    Scheduler::shared().cancel(m_pendingShortcutTapCommitWorkItem);
    m_pendingShortcutTapCommitWorkItem = 0;
    const Instant now = Scheduler::shared().uptime();
    if (!m_allowsDoubleTapShortcuts) {
        setTapTrackingState({});
        ShortcutRecord single = candidate;
        if (single.modifierKeyCodes) single.modifierKeyCodes = deduplicateKeyCodes(*single.modifierKeyCodes);
        single.tapCount = 1;
        commitShortcut(single);
        return;
    }
    const ShortcutRecord doubleTap = candidate.withTapCount(1).withTapCount(2);
    const auto& pending = m_shortcutTapTrackingState.pendingSequence;
    if (pending && isSecondTap(*pending, doubleTap, now) && pending->completedTapCount + 1 >= 2) {
        setTapTrackingState({});
        commitShortcut(doubleTap);
        return;
    }
    const ShortcutTapSequenceState sequence{doubleTap, 1, now};
    setTapTrackingState({sequence});
    updateLabel();
    scheduleTapCommit(sequence);
}

void ShortcutRecorder::scheduleTapCommit(const std::optional<ShortcutTapSequenceState>& sequence)
{
    if (!sequence) return;
    const ShortcutRecord single = sequence->shortcut.withTapCount(1);
    const ShortcutRecorderTapTrackingState expected{sequence};
    std::weak_ptr<bool> alive = m_alive;
    m_pendingShortcutTapCommitWorkItem = Scheduler::shared().after(fromSeconds(tapWindow), [this, alive, single, expected] {
        if (!alive.lock() || !m_isRecording || !(m_shortcutTapTrackingState == expected)) return;
        m_pendingShortcutTapCommitWorkItem = 0;
        setTapTrackingState({});
        updateLabel();
        commitShortcut(single);
    });
}

void ShortcutRecorder::commitShortcut(const ShortcutRecord& shortcut)
{
    Scheduler::shared().cancel(m_pendingShortcutTapCommitWorkItem);
    m_pendingShortcutTapCommitWorkItem = 0;
    setTapTrackingState({});
    setModifierOnlyTrackingState({});
    m_modifierOnlySuppressionState = {};
    setShortcut(shortcut);
    stopRecording();
    if (delegate) delegate->shortcutRecorderDidChange(this, shortcut);
}

void ShortcutRecorder::clearRecording()
{
    if (!m_isEnabled) return;
    clearValidationMessage();
    Scheduler::shared().cancel(m_pendingShortcutTapCommitWorkItem);
    m_pendingShortcutTapCommitWorkItem = 0;
    setTapTrackingState({});
    setModifierOnlyTrackingState({});
    m_modifierOnlySuppressionState = {};
    setShortcut(std::nullopt);
    if (delegate) delegate->shortcutRecorderDidClear(this);
}

void ShortcutRecorder::scheduleResignStop()
{
    if (!m_isRecording) return;
    Scheduler::shared().cancel(m_pendingResignStopWorkItem);
    std::weak_ptr<bool> alive = m_alive;
    m_pendingResignStopWorkItem = Scheduler::shared().after(fromSeconds(resignStopDelay), [this, alive] {
        if (!alive.lock() || !m_isRecording) return;
        m_pendingResignStopWorkItem = 0;
        QWidget* focus = window() ? window()->focusWidget() : nullptr;
        if (!window() || !focus || focus != this) stopRecording();
    });
}

void ShortcutRecorder::presentValidationFeedback(const QString& message, bool presentsToast)
{
    const Instant now = Scheduler::shared().uptime();
    const QString trimmed = message.trimmed();
    if (!presentsToast || trimmed.isEmpty()) return;
    const auto& last = m_validationFeedbackState;
    if (last.lastPresentedMessage == trimmed && last.lastPresentedAt &&
        now - *last.lastPresentedAt < fromSeconds(feedbackRepeatInterval))
        return;
    m_validationFeedbackState = {trimmed, now};
    ToastPresenter::shared().showToast(ToastKind::error, std::nullopt, trimmed, 4.0, NotificationPosition::topRight);
}

void ShortcutRecorder::playConflictShake()
{
    // 0, -6, 6, -4, 4, -2, 2, 0 points over 0.26 s; a new shake replaces a running one.
    static const double values[] = {0, -6, 6, -4, 4, -2, 2, 0};
    const QPoint origin = pos() - QPoint(int(m_shakeOffset), 0);
    UiAnimations::run(this, 0.26, [this, origin](double t) {
        const double eased = t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        const double at = eased * 7;
        const int i = std::min(int(at), 6);
        m_shakeOffset = values[i] + (values[i + 1] - values[i]) * (at - i);
        move(origin + QPoint(int(std::lround(m_shakeOffset)), 0));
    });
}

// MARK: View behaviour

void ShortcutRecorder::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_isEnabled) return;
    if (m_isRecording)
        stopRecording();
    else
        beginRecording();
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event)
{
    const auto code = LocalKeyMonitor::keyCodeOf(*event);
    if (m_isEnabled && !m_isRecording && m_shortcut && code && (*code == deleteKey || *code == forwardDeleteKey)) {
        clearRecording();
        return;
    }
    LayerWidget::keyPressEvent(event);
}

void ShortcutRecorder::focusInEvent(QFocusEvent* event)
{
    Scheduler::shared().cancel(m_pendingResignStopWorkItem);
    m_pendingResignStopWorkItem = 0;
    LayerWidget::focusInEvent(event);
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event)
{
    scheduleResignStop();
    LayerWidget::focusOutEvent(event);
}
