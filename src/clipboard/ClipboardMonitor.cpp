#include "clipboard/ClipboardMonitor.h"

#include "access/AccessibilityManager.h"
#include "access/ClipboardMonitorSuppression.h"
#include "appconfig/AppConfigManager.h"
#include "appconfig/ShortcutMatching.h"
#include "clipboard/ClipboardHistoryMonitor.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"

namespace {

constexpr quint64 copyMonitorCommandFlag = 0x100000;
constexpr quint16 copyMonitorCKey = 8;

// Both pasteboard watchers behind the one suppression every writer reaches: the history flag
// goes to the history monitor, the copy flag and the timed pauses to the copy trigger, scoped
// pauses to both.
class ClipboardMonitorsSuppression : public ClipboardMonitorSuppression {
public:
    ClipboardMonitorsSuppression(ClipboardHistoryMonitor& history, ClipboardMonitor& copy)
        : m_history(history), m_copy(copy)
    {}
    void setCopyMonitorSuppressed(bool suppressed) override { m_copy.setSuppressed(suppressed); }
    bool isCopyMonitorSuppressed() const override { return m_copy.isSuppressed(); }
    void setHistoryMonitorSuppressed(bool suppressed) override { m_history.setHistoryMonitorSuppressed(suppressed); }
    bool isHistoryMonitorSuppressed() const override { return m_history.isHistoryMonitorSuppressed(); }
    void beginTimedSuppression(const QString& reason, bool resync, double seconds) override
    {
        m_copy.beginTimedSuppression(reason, resync, seconds);
    }
    bool hasTimedSuppression(const QString& reason) const override { return m_copy.hasTimedSuppression(reason); }
    void beginScopedSuppression(const QString& reason) override
    {
        m_copy.beginScopedSuppression(reason);
        m_history.beginScopedSuppression(reason);
    }
    void endScopedSuppression(const QString& reason) override { endScopedSuppression(reason, false); }
    void endScopedSuppression(const QString& reason, bool resync) override
    {
        m_copy.endScopedSuppression(resync);
        m_history.endScopedSuppression(reason, resync);
    }
    bool isScopedSuppressed() const override { return m_history.isScopedSuppressed(); }
    void noteSelectionGestureMouseUp() override { m_copy.handleSelectionMouseUp(); }

private:
    ClipboardHistoryMonitor& m_history;
    ClipboardMonitor& m_copy;
};

}  // namespace

ClipboardMonitor::Environment ClipboardMonitor::Environment::standard()
{
    Environment e;
    e.pasteboard = Platform::current().pasteboard;
    e.input = Platform::current().inputMonitor;
    e.frontmostApplication = []() -> std::optional<RunningApplication> {
        if (Workspace* workspace = Platform::current().workspace) return workspace->frontmostApplication();
        return std::nullopt;
    };
    e.isAccessibilityTrusted = [] { return AccessibilityManager::shared().isTrusted(); };
    e.clipboardTriggerResolution = [](const std::optional<QString>& id) {
        return AppConfigManager::shared().clipboardTriggerResolution(id);
    };
    e.triggerBypassShortcutResolution = [](const std::optional<QString>& id) {
        return AppConfigManager::shared().triggerBypassShortcutResolution(id);
    };
    e.basicPanelTriggerResolution = [](const std::optional<QString>& id, bool trusted) {
        return AppConfigManager::shared().basicPanelTriggerResolution(id, trusted);
    };
    return e;
}

ClipboardMonitor& ClipboardMonitor::shared()
{
    static ClipboardMonitor* monitor = [] {
        ClipboardHistoryMonitor& history = ClipboardHistoryMonitor::shared();  // installs itself first
        auto* made = new ClipboardMonitor(Environment::standard());
        ClipboardMonitorSuppression::install(new ClipboardMonitorsSuppression(history, *made));
        return made;
    }();
    return *monitor;
}

ClipboardMonitor::ClipboardMonitor(Environment environment) : m_environment(std::move(environment))
{
    if (m_environment.pasteboard) m_lastChangeCount = m_environment.pasteboard->changeCount();
}

ClipboardMonitor::~ClipboardMonitor()
{
    stop();
}

Instant ClipboardMonitor::now() const
{
    return Scheduler::shared().uptime();
}

std::optional<QString> ClipboardMonitor::frontmostBundleID() const
{
    const auto front = m_environment.frontmostApplication ? m_environment.frontmostApplication() : std::nullopt;
    return front ? front->bundleIdentifier : std::nullopt;
}

void ClipboardMonitor::start()
{
    if (m_isRunning) return;
    if (m_environment.pasteboard) m_lastChangeCount = m_environment.pasteboard->changeCount();
    m_pending.reset();
    if (m_pendingDispatchWorkItem) Scheduler::shared().cancel(*m_pendingDispatchWorkItem);
    m_pendingDispatchWorkItem.reset();
    m_activeModifierKeyCodes.clear();
    m_activeModifierFlags = currentModifierFlags();
    m_lastObservedKeyboardCopyAt.reset();
    m_activeExplicitKeyboardCopyGraceWindow = standardExplicitKeyboardCopyGraceWindow;
    m_customBasicPanelCopyArmedUntil.reset();
    m_isRunning = true;
    installEventMonitors();
    // The pasteboard says when it changed; the poll runs only while a trigger waits for its
    // confirmation, so an idle process stays asleep.
    std::weak_ptr<bool> alive = m_alive;
    if (m_environment.pasteboard)
        m_pasteboardObserver = m_environment.pasteboard->addChangeObserver([this, alive] {
            if (!alive.expired() && m_isRunning) checkPasteboard();
        });
}

void ClipboardMonitor::startPendingTriggerPoll()
{
    if (m_timer || !m_isRunning) return;
    std::weak_ptr<bool> alive = m_alive;
    m_timer = Scheduler::shared().every(fromSeconds(fallbackPollingInterval), [this, alive] {
        if (alive.expired()) return;
        pollTick();
        if (!m_pending && m_timer) Scheduler::shared().cancel(std::exchange(m_timer, 0));
    });
}

void ClipboardMonitor::stop()
{
    if (m_timer) Scheduler::shared().cancel(m_timer);
    m_timer = 0;
    if (m_pasteboardObserver && m_environment.pasteboard)
        m_environment.pasteboard->removeChangeObserver(std::exchange(m_pasteboardObserver, 0));
    cancelCopyChecks();
    removeEventMonitors();
    m_isRunning = false;
    m_pending.reset();
    if (m_pendingDispatchWorkItem) Scheduler::shared().cancel(*m_pendingDispatchWorkItem);
    m_pendingDispatchWorkItem.reset();
    m_activeModifierKeyCodes.clear();
    m_lastObservedKeyboardCopyAt.reset();
    m_activeModifierFlags = 0;
    m_activeExplicitKeyboardCopyGraceWindow = standardExplicitKeyboardCopyGraceWindow;
    m_customBasicPanelCopyArmedUntil.reset();
    for (const auto& timed : std::as_const(m_timed)) Scheduler::shared().cancel(timed.workItem);
    m_timed.clear();
    m_scopedSuppressionReasons.clear();
}

void ClipboardMonitor::accessibilityDidChange()
{
    if (!m_isRunning) return;
    removeEventMonitors();
    m_activeModifierKeyCodes.clear();
    m_activeModifierFlags = currentModifierFlags();
    m_lastObservedKeyboardCopyAt.reset();
    m_activeExplicitKeyboardCopyGraceWindow = standardExplicitKeyboardCopyGraceWindow;
    m_customBasicPanelCopyArmedUntil.reset();
    installEventMonitors();
    cancelPendingTrigger();
}

void ClipboardMonitor::installEventMonitors()
{
    if (!m_environment.input || !m_environment.isAccessibilityTrusted || !m_environment.isAccessibilityTrusted())
        return;
    std::weak_ptr<bool> alive = m_alive;
    const auto flags =
        m_environment.input->addGlobalMonitor(InputEventMask::flagsChanged, [this, alive](const InputEvent& event) {
            if (!alive.expired()) handleFlagsChanged(event);
        });
    if (flags) m_flagsChangedMonitor = flags;
    const auto keys =
        m_environment.input->addGlobalMonitor(InputEventMask::keyDown, [this, alive](const InputEvent& event) {
            if (!alive.expired()) handleKeyDown(event);
        });
    if (keys) m_keyDownMonitor = keys;
}

void ClipboardMonitor::removeEventMonitors()
{
    if (m_environment.input) {
        if (m_flagsChangedMonitor) m_environment.input->removeMonitor(*m_flagsChangedMonitor);
        if (m_keyDownMonitor) m_environment.input->removeMonitor(*m_keyDownMonitor);
    }
    m_flagsChangedMonitor.reset();
    m_keyDownMonitor.reset();
}

quint64 ClipboardMonitor::currentModifierFlags() const
{
    if (hasFlagsMonitor()) return m_activeModifierFlags & keyboardStateModifierMask;
    return m_environment.input ? m_environment.input->currentModifierFlags() & keyboardStateModifierMask : 0;
}

ClipboardMonitor::Snapshot ClipboardMonitor::heldKeySnapshot(const QList<quint16>& probe) const
{
    Snapshot snapshot{currentModifierFlags(), hasFlagsMonitor() ? m_activeModifierKeyCodes : QList<quint16>{}};
    for (quint16 code : probe) {
        if (ShortcutRecord::isModifierKeyCode(code) && hasFlagsMonitor()) continue;
        if (m_environment.input && m_environment.input->isKeyDown(code)) snapshot.held.append(code);
    }
    snapshot.held = deduplicateKeyCodes(snapshot.held);
    return snapshot;
}

QList<quint16> ClipboardMonitor::shortcutKeyCodes(const std::optional<ShortcutRecord>& shortcut)
{
    if (!shortcut) return {};
    QList<quint16> codes{shortcut->keyCode};
    if (shortcut->modifierKeyCodes && !shortcut->modifierKeyCodes->isEmpty()) {
        codes += *shortcut->modifierKeyCodes;
    } else {
        const quint64 f = shortcut->modifierFlags;
        if (f & ShortcutRecord::commandFlag) codes += {55, 54};
        if (f & ShortcutRecord::optionFlag) codes += {58, 61};
        if (f & ShortcutRecord::shiftFlag) codes += {56, 60};
        if (f & ShortcutRecord::controlFlag) codes += {59, 62};
    }
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

bool ClipboardMonitor::isBypassShortcutHeld(quint64 flags, const QList<quint16>& held)
{
    if (!m_environment.triggerBypassShortcutResolution) return false;
    const auto shortcut = m_environment.triggerBypassShortcutResolution(frontmostBundleID()).effectiveShortcut;
    if (!shortcut || !isModifierShortcutHeld(*shortcut, flags, held)) return false;
    cancelPendingTrigger();
    return true;
}

void ClipboardMonitor::pollTick()
{
    checkPasteboard();
    evaluatePendingTrigger();
}

void ClipboardMonitor::scheduleCopyChecks(const QList<double>& offsets, bool cancelEarlier)
{
    if (cancelEarlier) cancelCopyChecks();
    std::weak_ptr<bool> alive = m_alive;
    for (double offset : offsets)
        m_keyboardCopyCheckWorkItems.append(Scheduler::shared().after(fromSeconds(offset), [this, alive] {
            if (!alive.expired() && m_isRunning) checkPasteboard();
        }));
}

void ClipboardMonitor::cancelCopyChecks()
{
    for (Scheduler::Handle handle : std::as_const(m_keyboardCopyCheckWorkItems)) Scheduler::shared().cancel(handle);
    m_keyboardCopyCheckWorkItems.clear();
}

void ClipboardMonitor::handleSelectionMouseUp()
{
    if (!m_isRunning || !m_lastObservedKeyboardCopyAt ||
        m_activeExplicitKeyboardCopyGraceWindow <= standardExplicitKeyboardCopyGraceWindow)
        return;
    if (now() - *m_lastObservedKeyboardCopyAt > fromSeconds(m_activeExplicitKeyboardCopyGraceWindow)) return;
    scheduleCopyChecks(selectionGestureMouseUpCopyCheckRetryOffsets, false);
}

void ClipboardMonitor::checkPasteboard()
{
    if (!m_environment.pasteboard) return;
    const qint64 count = m_environment.pasteboard->changeCount();
    if (count == m_lastChangeCount) return;
    m_lastChangeCount = count;
    if (!m_scopedSuppressionReasons.isEmpty() || !m_timed.isEmpty()) return;
    if (m_isSuppressed) {
        m_isSuppressed = false;
        return;
    }
    if (isBypassShortcutHeld(m_activeModifierFlags, m_activeModifierKeyCodes)) return;
    const auto content = ClipboardTriggerContent::fromPasteboard(*m_environment.pasteboard);
    if (!content) return;
    const std::optional<QString> bundle = frontmostBundleID();
    const ClipboardTriggerResolution resolution = m_environment.clipboardTriggerResolution
                                                      ? m_environment.clipboardTriggerResolution(bundle)
                                                      : ClipboardTriggerResolution{};
    if (!resolution.isEnabled) {
        m_pending.reset();
        return;
    }
    const Instant at = now();

    if (m_environment.basicPanelTriggerResolution) {
        const bool trusted = m_environment.isAccessibilityTrusted && m_environment.isAccessibilityTrusted();
        const auto panel = m_environment.basicPanelTriggerResolution(bundle, trusted);
        const ShortcutRecord plainCopy(copyMonitorCKey, copyMonitorCommandFlag);
        const bool isPlainCopy =
            panel.effectiveShortcut.tapCount == 1 && panel.effectiveShortcut.matchesPhysicalInput(plainCopy);
        if (panel.isEnhancedModeAvailable && !isPlainCopy) {
            const bool open = m_customBasicPanelCopyArmedUntil && *m_customBasicPanelCopyArmedUntil >= at;
            m_customBasicPanelCopyArmedUntil.reset();
            if (!open) {
                cancelPendingTrigger();
                return;
            }
        }
    }

    if (hasKeyDownMonitor()) {
        auto useUp = [this] {
            m_lastObservedKeyboardCopyAt.reset();
            m_activeExplicitKeyboardCopyGraceWindow = standardExplicitKeyboardCopyGraceWindow;
        };
        if (m_lastObservedKeyboardCopyAt &&
            at - *m_lastObservedKeyboardCopyAt > fromSeconds(m_activeExplicitKeyboardCopyGraceWindow))
            useUp();
        const Snapshot snapshot = heldKeySnapshot({copyMonitorCKey});
        if (snapshot.flags == copyMonitorCommandFlag && snapshot.held.contains(copyMonitorCKey)) {
            useUp();
        } else if (!m_lastObservedKeyboardCopyAt) {
            cancelPendingTrigger();
            return;
        } else if (at - *m_lastObservedKeyboardCopyAt <= fromSeconds(m_activeExplicitKeyboardCopyGraceWindow)) {
            useUp();
        } else {
            cancelPendingTrigger();
            return;
        }
    }

    const auto shortcut = resolution.effectiveShortcut;
    const auto normalized =
        shortcut && hasKeyDownMonitor() ? ShortcutRecord::normalized(shortcut, 0x1F0000, true) : std::nullopt;
    if (!normalized) {
        m_pending.reset();
        deliverTrigger(*content, bundle);
        return;
    }
    armPendingTrigger(*content, bundle, *normalized);
}

void ClipboardMonitor::armPendingTrigger(const ClipboardTriggerContent& content, const std::optional<QString>& bundle,
                                         const ShortcutRecord& shortcut)
{
    const Snapshot snapshot = heldKeySnapshot(shortcutKeyCodes(shortcut));
    const bool heldNow = modifierChordMatchesHeldKeys(shortcut, snapshot.flags, snapshot.held, true);
    PendingClipboardTrigger pending;
    pending.triggerContent = content;
    pending.sourceBundleID = bundle;
    pending.requiredShortcut = shortcut;
    pending.armedAt = now();
    pending.hasObservedReleaseSinceArming = !heldNow;
    m_pending = pending;
    startPendingTriggerPoll();
}

void ClipboardMonitor::deliverTrigger(const ClipboardTriggerContent& content, const std::optional<QString>& bundle)
{
    if (m_pendingDispatchWorkItem) Scheduler::shared().cancel(*m_pendingDispatchWorkItem);
    std::weak_ptr<bool> alive = m_alive;
    m_pendingDispatchWorkItem = Scheduler::shared().after(Duration::zero(), [this, alive, content, bundle] {
        if (alive.expired()) return;
        m_pendingDispatchWorkItem.reset();
        if (onClipboardTriggerReady) onClipboardTriggerReady(content, bundle);
    });
}

void ClipboardMonitor::cancelPendingTrigger()
{
    if (!m_pending && !m_pendingDispatchWorkItem) return;
    m_pending.reset();
    if (m_pendingDispatchWorkItem) Scheduler::shared().cancel(*m_pendingDispatchWorkItem);
    m_pendingDispatchWorkItem.reset();
}

void ClipboardMonitor::beginTimedSuppression(const QString& reason, bool resync, double duration)
{
    const quint64 identifier = m_nextTimedIdentifier++;
    std::weak_ptr<bool> alive = m_alive;
    const Scheduler::Handle item = Scheduler::shared().after(fromSeconds(duration), [this, alive, identifier, resync] {
        if (!alive.expired()) endTimedSuppression(identifier, resync);
    });
    m_timed.insert(identifier, {reason, item});
}

bool ClipboardMonitor::hasTimedSuppression(const QString& reason) const
{
    return std::any_of(m_timed.begin(), m_timed.end(), [&](const auto& t) { return t.reason == reason; });
}

void ClipboardMonitor::endTimedSuppression(quint64 identifier, bool resync)
{
    if (!m_timed.remove(identifier)) return;
    if (resync && m_environment.pasteboard) m_lastChangeCount = m_environment.pasteboard->changeCount();
}

void ClipboardMonitor::endScopedSuppression(bool resync)
{
    if (!m_scopedSuppressionReasons.isEmpty()) m_scopedSuppressionReasons.removeLast();
    if (resync && m_environment.pasteboard) m_lastChangeCount = m_environment.pasteboard->changeCount();
}

quint32 ClipboardMonitor::carbonHotKeyModifiers(quint64 flags)
{
    quint32 mask = 0;
    if (flags & ShortcutRecord::commandFlag) mask |= 0x100;
    if (flags & ShortcutRecord::shiftFlag) mask |= 0x200;
    if (flags & ShortcutRecord::capsLockFlag) mask |= 0x400;
    if (flags & ShortcutRecord::optionFlag) mask |= 0x800;
    if (flags & ShortcutRecord::controlFlag) mask |= 0x1000;
    return mask;
}
