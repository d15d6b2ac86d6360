#include "clipboard/ClipboardHistoryQuickPaste.h"

#include "access/AccessibilityManager.h"
#include "access/ClipboardMonitorSuppression.h"
#include "access/SyntheticEditGuard.h"
#include "access/ToastPresenter.h"
#include "appconfig/AppConfigManager.h"
#include "appconfig/ShortcutMatching.h"
#include "clipboard/ClipboardHistoryCombinedPaste.h"
#include "clipboard/ClipboardHistoryRestore.h"
#include "clipboard/ClipboardHistoryStore.h"
#include "clipboard/ClipboardPasteActionCandidates.h"
#include "foundation/Localization.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Queues.h"
#include "foundation/Scheduler.h"
#include "platform/HotKeyCenter.h"
#include "platform/KeyPoster.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"

#include <QCoreApplication>
#include <QApplication>

namespace {

constexpr quint64 quickPasteDeviceBits = 0xFFFF;
const QList<quint16> quickPasteModifierKeys{55, 54, 58, 61, 56, 60, 59, 62};

}  // namespace

ClipboardHistoryQuickPaste::Environment ClipboardHistoryQuickPaste::Environment::standard()
{
    Environment e;
    const Platform& platform = Platform::current();
    e.pasteboard = platform.pasteboard;
    e.input = platform.inputMonitor;
    e.workspace = platform.workspace;
    e.keyPoster = platform.keyPoster;
    e.hotKeys = platform.hotKeys;
    e.ownBundleIdentifier = QStringLiteral("cn.corvane.quivyx");
    e.quickPasteModifier = [] { return PreferencesManager::shared().clipboardHistoryQuickPasteModifier(); };
    e.frontmostAppHasFocusedTextElement = [] { return AXManager::shared().frontmostAppHasFocusedTextElement(); };
    e.isAccessibilityTrusted = [] { return AccessibilityManager::shared().isTrusted(); };
    e.itemAtIndex = [](qint64 index) { return ClipboardHistoryStore::shared().itemAtIndex(index); };
    e.recordPaste = [](const QString& id, bool notify) {
        ClipboardHistoryStore::shared().recordPaste(id, false, notify);
    };
    e.candidateItems = [](const ClipboardHistoryCombinedPasteAction& action) {
        return ClipboardPasteActionCandidates::candidateItems(action, ClipboardHistoryStore::shared());
    };
    e.mixedFileMode = [](const std::optional<QString>& bundleID) {
        return AppConfigManager::shared().mixedCombinedPasteFileMode(bundleID);
    };
    e.beep = [] {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
    };
    e.showToast = [](const QString& message) {
        MainQueue::async([message] {
            ToastPresenter::shared().showToast(ToastKind::info, std::nullopt, message, 2.0,
                                               NotificationPosition::topRight);
        });
    };
    e.pressPasteMenuItem = [](qint32 pid) { return AXManager::performEditMenuCommand(SystemMenuItem::paste, pid); };
    e.restorePasteTargetFocus = [](ClipboardHistoryPasteTarget target) -> QCoro::Task<void> {
        auto restore = AXMenuCommandProbe::shared().run([target](AXMenuCommandProbe&) {
            return AXManager::shared().restorePasteTargetFocus(target.application, target.focusedTextElement);
        });
        co_await restore;
    };
    e.sandboxed = AXManager::isSandboxed();
    return e;
}

ClipboardHistoryQuickPaste& ClipboardHistoryQuickPaste::shared()
{
    static auto* quickPaste = new ClipboardHistoryQuickPaste(Environment::standard());
    return *quickPaste;
}

ClipboardHistoryQuickPaste::ClipboardHistoryQuickPaste(Environment environment) : m_environment(std::move(environment))
{}

ClipboardHistoryQuickPaste::~ClipboardHistoryQuickPaste()
{
    setChordsTaken(false);
}

void ClipboardHistoryQuickPaste::setChordsTaken(bool taken)
{
    if (taken == m_chordsTaken) return;
    m_chordsTaken = taken;
    if (!taken) {
        releaseChords();
        if (m_settingsObserver)
            NotificationCenter::defaultCenter().removeObserver(*std::exchange(m_settingsObserver, {}));
        return;
    }
    grabChords();
    std::weak_ptr<bool> alive = m_alive;
    m_settingsObserver = NotificationCenter::defaultCenter().addObserver(SettingsNotification::triggerSettingsDidChange,
                                                                         [this, alive](const Notification&) {
                                                                             if (alive.lock() && m_chordsTaken)
                                                                                 grabChords();
                                                                         });
}

void ClipboardHistoryQuickPaste::grabChords()
{
    const auto modifier = ShortcutRecord::normalizedModifierOnly(
        m_environment.quickPasteModifier ? m_environment.quickPasteModifier() : std::nullopt);
    const quint64 flags = modifier ? modifier->modifierFlags & ShortcutRecord::modifierOnlyMask : 0;
    if (flags == m_chordFlags) return;
    releaseChords();
    m_chordFlags = flags;
    if (!m_environment.hotKeys || !flags) return;
    // The press itself reaches us through the input monitor, which pastes: the grab only keeps
    // the key from the focused window.
    for (quint16 key : {18, 19, 20, 21, 23, 22, 26, 28, 25, 29}) {
        const HotKeyCenter::Registration registration =
            m_environment.hotKeys->registerHotKey(key, flags, [](quint32) {});
        if (registration.ok()) m_chordGrabs.append(registration.id);
    }
}

void ClipboardHistoryQuickPaste::releaseChords()
{
    if (m_environment.hotKeys)
        for (quint64 id : std::exchange(m_chordGrabs, {})) m_environment.hotKeys->unregisterHotKey(id);
    m_chordGrabs.clear();
    m_chordFlags = 0;
}

std::optional<qint64> ClipboardHistoryQuickPaste::quickPasteIndexForKeyCode(quint16 keyCode)
{
    static const QList<quint16> codes{18, 19, 20, 21, 23, 22, 26, 28, 25, 29};
    const qsizetype index = codes.indexOf(keyCode);
    if (index < 0) return std::nullopt;
    return qint64(index);
}

std::optional<ShortcutRecord> ClipboardHistoryQuickPaste::makeQuickPasteChord(quint16 keyCode) const
{
    const auto modifier = ShortcutRecord::normalizedModifierOnly(
        m_environment.quickPasteModifier ? m_environment.quickPasteModifier() : std::nullopt);
    if (!modifier || !(modifier->modifierFlags & ShortcutRecord::modifierOnlyMask)) return std::nullopt;
    std::optional<QList<quint16>> codes;
    if (modifier->modifierKeyCodes && !modifier->modifierKeyCodes->isEmpty())
        codes = deduplicateKeyCodes(*modifier->modifierKeyCodes);
    return ShortcutRecord(keyCode, modifier->modifierFlags & ShortcutRecord::modifierOnlyMask, codes, false, 1);
}

QList<quint16> ClipboardHistoryQuickPaste::heldModifierKeyCodes(const InputEvent& event) const
{
    QList<quint16> held{event.keyCode};
    if (event.modifierKeysDown) {
        for (quint16 key : *event.modifierKeysDown)
            if (quickPasteModifierKeys.contains(key)) held.append(key);
    } else if (m_environment.input) {
        held += m_environment.input->keysDown(quickPasteModifierKeys);
    }
    return deduplicateKeyCodes(held);
}

void ClipboardHistoryQuickPaste::markOwnWrite(bool suppressed)
{
    ClipboardMonitorSuppression& suppression =
        m_environment.suppression ? *m_environment.suppression : ClipboardMonitorSuppression::shared();
    suppression.setHistoryMonitorSuppressed(suppressed);
    suppression.setCopyMonitorSuppressed(suppressed);
}

void ClipboardHistoryQuickPaste::beep()
{
    if (m_environment.beep) m_environment.beep();
}

void ClipboardHistoryQuickPaste::toast(const QString& message)
{
    if (m_environment.showToast) m_environment.showToast(message);
}

bool ClipboardHistoryQuickPaste::performQuickPaste(const InputEvent& event)
{
    const auto index = quickPasteIndexForKeyCode(event.keyCode);
    if (!index) return false;
    const auto chord = makeQuickPasteChord(event.keyCode);
    if (!chord) return false;
    if (!modifierChordMatchesHeldKeys(*chord, event.modifierFlags & ~quickPasteDeviceBits, heldModifierKeyCodes(event),
                                      false))
        return false;
    const std::optional<RunningApplication> front =
        m_environment.workspace ? m_environment.workspace->frontmostApplication() : std::nullopt;
    if (front && front->bundleIdentifier && front->bundleIdentifier == m_environment.ownBundleIdentifier) return false;
    if (!m_environment.frontmostAppHasFocusedTextElement || !m_environment.frontmostAppHasFocusedTextElement())
        return false;
    const auto item = m_environment.itemAtIndex ? m_environment.itemAtIndex(*index) : std::nullopt;
    if (!item) {
        beep();
        return true;
    }
    markOwnWrite(true);
    if (!m_environment.pasteboard ||
        !ClipboardHistoryRestore::restoreClipboardHistoryItem(*m_environment.pasteboard, *item, false)) {
        // Nothing changed on the pasteboard: the user's next copy must still be recorded.
        markOwnWrite(false);
        beep();
        return true;
    }
    if (m_environment.recordPaste) m_environment.recordPaste(item->id, true);
    if (m_environment.isAccessibilityTrusted && m_environment.isAccessibilityTrusted())
        // The application in front at the chord is the target: when the desktop answers the same
        // chord by switching applications, nothing is pasted into the one it brought forward.
        pasteIntoTarget(front, std::nullopt, {});
    else
        toast(localized("Clipboard item copied. Enable Accessibility permission to paste automatically."));
    return true;
}

bool ClipboardHistoryQuickPaste::performCombinedPaste(const ClipboardHistoryCombinedPasteAction& action,
                                                      qint64 requestedCount,
                                                      const std::optional<RunningApplication>& target,
                                                      bool fallbackToFirstItemSourceApp)
{
    const qint64 limit =
        action.kind == ClipboardPasteActionKind::singleItem ? 1 : std::clamp<qint64>(requestedCount, 1, 50000);
    if (target && target->bundleIdentifier && target->bundleIdentifier == m_environment.ownBundleIdentifier)
        return false;
    const bool targetIsFrontmost = !target || isApplicationFrontmost(*target);
    QList<ClipboardHistoryItem> taken =
        m_environment.candidateItems ? m_environment.candidateItems(action) : QList<ClipboardHistoryItem>{};
    taken = taken.mid(0, qsizetype(std::min<qint64>(limit, taken.size())));

    auto fileMode = target && m_environment.mixedFileMode ? m_environment.mixedFileMode(target->bundleIdentifier)
                                                          : ClipboardHistoryMixedCombinedPasteFileMode::fileName;
    if (fileMode == ClipboardHistoryMixedCombinedPasteFileMode::fileResource)
        fileMode = ClipboardHistoryMixedCombinedPasteFileMode::fileName;
    QList<ClipboardHistoryItem> inPasteOrder = taken;
    if (action.order == ClipboardHistoryCombinedPasteOrder::forward)
        std::reverse(inPasteOrder.begin(), inPasteOrder.end());
    const QStringList texts = ClipboardHistoryCombinedPaste::collectPasteableTexts(inPasteOrder);
    const QList<QUrl> files = ClipboardHistoryCombinedPaste::collectExistingFileURLs(inPasteOrder);

    const bool filePaste = texts.isEmpty() && !files.isEmpty();
    if (texts.isEmpty() && files.isEmpty()) {
        beep();
        return true;
    }
    if (filePaste) {
        markOwnWrite(true);
        const auto result = m_environment.pasteboard
                                ? ClipboardHistoryRestore::writeFileURLs(*m_environment.pasteboard, files, {})
                                : ClipboardHistoryRestore::WriteResult::failed;
        if (result != ClipboardHistoryRestore::WriteResult::written) {
            markOwnWrite(false);
            beep();
            return true;
        }
    } else {
        const QStringList segments =
            files.isEmpty() ? texts : ClipboardHistoryCombinedPaste::combinedPasteTextSegments(inPasteOrder, fileMode);
        const QString text = segments.isEmpty()
                                 ? QString()
                                 : ClipboardHistoryCombinedPaste::joinCombinedPasteSegments(segments, action.format);
        if (text.isEmpty()) {
            beep();
            return true;
        }
        if (targetIsFrontmost &&
            (!m_environment.frontmostAppHasFocusedTextElement || !m_environment.frontmostAppHasFocusedTextElement()))
            return false;
        markOwnWrite(true);
        bool written = false;
        if (Pasteboard* pasteboard = m_environment.pasteboard) {
            // One replacing write: a clear and a write would be two changes, and the one-shot flag
            // covers only the first, so the history would record our own paste.
            PasteboardItem item;
            item.setString(PasteboardType::string, text);
            written = pasteboard->writeItems({item});
        }
        if (!written) {
            markOwnWrite(false);
            beep();
            return true;
        }
    }

    if (m_environment.recordPaste)
        for (const auto& item : taken) m_environment.recordPaste(item.id, false);
    NotificationCenter::defaultCenter().post(clipboardHistoryDidChangeNotification);

    if (m_environment.isAccessibilityTrusted && m_environment.isAccessibilityTrusted()) {
        std::optional<RunningApplication> pasteTarget;
        if (target) {
            if (target->activationPolicy == ActivationPolicy::regular && m_environment.workspace)
                m_environment.workspace->activate(*target);
            pasteTarget = target;
        } else if (fallbackToFirstItemSourceApp && !taken.isEmpty()) {
            pasteTarget = activateHistoryItemSourceApp(taken.first());
        }
        pasteIntoTarget(pasteTarget, std::nullopt, {});
    } else {
        toast(
            filePaste
                ? localized("Combined clipboard files copied. Enable Accessibility permission to paste automatically.")
                : localized("Combined clipboard text copied. Enable Accessibility permission to paste automatically."));
    }
    return true;
}

std::optional<RunningApplication> ClipboardHistoryQuickPaste::activateHistoryItemSourceApp(
    const ClipboardHistoryItem& item)
{
    if (!item.sourceAppBundleID || !m_environment.workspace) return std::nullopt;
    for (const RunningApplication& app : m_environment.workspace->runningApplications()) {
        if (app.bundleIdentifier != item.sourceAppBundleID || app.activationPolicy != ActivationPolicy::regular)
            continue;
        if (app.bundleIdentifier != m_environment.ownBundleIdentifier) m_environment.workspace->activate(app);
        return app;
    }
    return std::nullopt;
}

bool ClipboardHistoryQuickPaste::isApplicationFrontmost(const RunningApplication& application)
{
    Workspace* workspace = m_environment.workspace;
    if (!workspace || workspace->isTerminated(application)) return false;
    const auto front = workspace->frontmostApplication();
    if (!front) return false;
    if (front->processIdentifier == application.processIdentifier) return true;
    return front->bundleIdentifier && application.bundleIdentifier &&
           front->bundleIdentifier == application.bundleIdentifier;
}

QCoro::Task<bool> ClipboardHistoryQuickPaste::waitUntilApplicationFrontmost(
    std::optional<RunningApplication> application, double timeout, double pollInterval)
{
    if (!application) co_return true;
    if (timeout <= 0) co_return isApplicationFrontmost(*application);
    std::weak_ptr<bool> alive = m_alive;
    double elapsed = 0;
    while (true) {
        const bool terminated = !m_environment.workspace || m_environment.workspace->isTerminated(*application);
        if (terminated) co_return false;
        if (isApplicationFrontmost(*application)) co_return true;
        auto pause = Scheduler::shared().sleep(fromSeconds(pollInterval));
        co_await pause;
        if (alive.expired()) co_return false;
        if (elapsed + pollInterval >= timeout) co_return isApplicationFrontmost(*application);
        elapsed += pollInterval;
    }
}

void ClipboardHistoryQuickPaste::postPasteChord()
{
    KeyPoster* poster = m_environment.keyPoster;
    if (!poster) return;
    if (poster->postSystemChord(SystemChord::paste) == PostResult::refusedTerminal)
        toast(SyntheticEditGuard::refusalMessage());
}

QCoro::Task<void> ClipboardHistoryQuickPaste::sendPasteToProcess(std::optional<qint32> pid, QList<double> retryDelays,
                                                                 double fallbackDelay)
{
    // Edit > Paste in a terminal, or in a window that may be one, is as much a synthetic paste as
    // the chord.
    if (!m_environment.keyPoster || m_environment.keyPoster->isFocusedWindowTerminal()) {
        toast(SyntheticEditGuard::refusalMessage());
        co_return;
    }
    if (!pid) {
        postPasteChord();
        co_return;
    }
    std::weak_ptr<bool> alive = m_alive;
    if (retryDelays.isEmpty()) retryDelays = {0.0};
    for (double delay : retryDelays) {
        if (delay > 0) {
            auto pause = Scheduler::shared().sleep(fromSeconds(delay));
            co_await pause;
            if (alive.expired()) co_return;
        }
        if (m_environment.sandboxed || !m_environment.pressPasteMenuItem) continue;
        auto press = m_environment.pressPasteMenuItem(*pid);
        const MenuCommandPressResult result = co_await press;
        if (alive.expired()) co_return;
        if (result == MenuCommandPressResult::refused) {
            toast(SyntheticEditGuard::refusalMessage());
            co_return;
        }
        if (result != MenuCommandPressResult::notPerformed) co_return;
    }
    auto pause = Scheduler::shared().sleep(fromSeconds(fallbackDelay));
    co_await pause;
    if (alive.expired()) co_return;
    postPasteChord();
}

void ClipboardHistoryQuickPaste::pasteIntoTarget(const std::optional<RunningApplication>& application,
                                                 const std::optional<ClipboardHistoryPasteTarget>& pasteTarget,
                                                 std::function<void()> completion,
                                                 const ClipboardHistoryPasteTiming& timing)
{
    runPaste(application, pasteTarget, std::move(completion), timing);
}

QCoro::Task<void> ClipboardHistoryQuickPaste::runPaste(std::optional<RunningApplication> application,
                                                       std::optional<ClipboardHistoryPasteTarget> pasteTarget,
                                                       std::function<void()> completion,
                                                       ClipboardHistoryPasteTiming timing)
{
    std::weak_ptr<bool> alive = m_alive;
    auto wait = waitUntilApplicationFrontmost(application, timing.activationTimeout, timing.activationPollInterval);
    const bool frontmost = co_await wait;
    if (alive.expired()) co_return;
    if (!frontmost) {
        if (completion) completion();
        co_return;
    }
    if (pasteTarget && m_environment.restorePasteTargetFocus) {
        auto restore = m_environment.restorePasteTargetFocus(*pasteTarget);
        co_await restore;
        if (alive.expired()) co_return;
    }
    auto settle = Scheduler::shared().sleep(fromSeconds(timing.settleDelay));
    co_await settle;
    if (alive.expired()) co_return;
    // Another application came forward meanwhile (the desktop may answer the chord itself):
    // the content stays on the clipboard instead of going there.
    if (application && !isApplicationFrontmost(*application)) {
        if (completion) completion();
        co_return;
    }
    if (m_environment.sandboxed) {
        postPasteChord();
        if (completion) completion();
        co_return;
    }
    std::optional<qint32> pid;
    if (application)
        pid = application->processIdentifier;
    else if (const auto front =
                 m_environment.workspace ? m_environment.workspace->frontmostApplication() : std::nullopt)
        pid = front->processIdentifier;
    auto send = sendPasteToProcess(pid, timing.menuPasteRetryDelays, timing.keyFallbackDelay);
    co_await send;
    if (alive.expired()) co_return;
    if (completion) completion();
}
