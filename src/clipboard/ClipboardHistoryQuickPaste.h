#pragma once

#include "access/AXManager.h"
#include "clipboard/model/ClipboardHistoryItem.h"
#include "clipboard/model/CombinedPasteRecords.h"
#include "platform/InputMonitor.h"
#include "platform/Workspace.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ClipboardMonitorSuppression;
class HotKeyCenter;
class KeyPoster;
class Pasteboard;

// The pauses of a paste into another application, in seconds.
struct ClipboardHistoryPasteTiming {
    double activationTimeout = 0.75;
    double activationPollInterval = 0.05;
    double settleDelay = 0.18;
    QList<double> menuPasteRetryDelays{0.0, 0.08, 0.18};
    double keyFallbackDelay = 0.04;
};

// Puts history content back into the application the user works in: one item by the quick paste
// chord (a modifier and a digit), or a quick paste action's items joined into one paste. The
// pasteboard is written as our own write; pasting goes through the application's Edit > Paste,
// else the paste chord, never into a terminal nor a window that cannot be identified. Main thread only.
class ClipboardHistoryQuickPaste {
public:
    struct Environment {
        Pasteboard* pasteboard = nullptr;
        InputMonitor* input = nullptr;
        Workspace* workspace = nullptr;
        KeyPoster* keyPoster = nullptr;
        HotKeyCenter* hotKeys = nullptr;  // takes the chords from the desktop
        ClipboardMonitorSuppression* suppression = nullptr;
        std::optional<QString> ownBundleIdentifier;
        std::function<std::optional<ShortcutRecord>()> quickPasteModifier;
        std::function<bool()> frontmostAppHasFocusedTextElement;
        std::function<bool()> isAccessibilityTrusted;
        std::function<std::optional<ClipboardHistoryItem>(qint64 index)> itemAtIndex;
        std::function<void(const QString& itemID, bool notify)> recordPaste;
        std::function<QList<ClipboardHistoryItem>(const ClipboardHistoryCombinedPasteAction&)> candidateItems;
        std::function<ClipboardHistoryMixedCombinedPasteFileMode(const std::optional<QString>&)> mixedFileMode;
        std::function<void()> beep;
        std::function<void(const QString& message)> showToast;
        // Presses Edit > Paste of the process (a fresh lookup on the menu probe's actor).
        std::function<QCoro::Task<MenuCommandPressResult>(qint32 pid)> pressPasteMenuItem;
        std::function<QCoro::Task<void>(ClipboardHistoryPasteTarget)> restorePasteTargetFocus;
        bool sandboxed = false;
        static Environment standard();
    };

    static ClipboardHistoryQuickPaste& shared();
    explicit ClipboardHistoryQuickPaste(Environment environment);
    ~ClipboardHistoryQuickPaste();

    // A key press that is the quick paste chord with a digit pastes the item at that position
    // (1 the newest … 0 the tenth). True when handled. The press comes from the input monitor,
    // whether or not the chord is taken.
    bool performQuickPaste(const InputEvent& event);
    // While taken, the chords (the modifier with each digit) are grabbed from the desktop, so the
    // focused window never types the digit beside the paste; a change of the modifier setting
    // moves the grabs. Where another client holds a chord it stays the desktop's.
    void setChordsTaken(bool taken);
    bool areChordsTaken() const { return m_chordsTaken; }
    // False when nothing was done: the target is this application, or text would go where no text
    // field has the focus. True otherwise, also when it only beeped.
    bool performCombinedPaste(const ClipboardHistoryCombinedPasteAction& action, qint64 requestedCount,
                              const std::optional<RunningApplication>& target, bool fallbackToFirstItemSourceApp);
    std::optional<RunningApplication> activateHistoryItemSourceApp(const ClipboardHistoryItem& item);

    // Starts the paste and returns at once; the completion runs when it ended (pasted or not).
    void pasteIntoTarget(const std::optional<RunningApplication>& application,
                         const std::optional<ClipboardHistoryPasteTarget>& pasteTarget,
                         std::function<void()> completion, const ClipboardHistoryPasteTiming& timing = {});
    bool isApplicationFrontmost(const RunningApplication& application);
    QCoro::Task<bool> waitUntilApplicationFrontmost(std::optional<RunningApplication> application, double timeout,
                                                    double pollInterval);
    QCoro::Task<void> sendPasteToProcess(std::optional<qint32> pid, QList<double> retryDelays, double fallbackDelay);

    static std::optional<qint64> quickPasteIndexForKeyCode(quint16 keyCode);
    std::optional<ShortcutRecord> makeQuickPasteChord(quint16 keyCode) const;
    QList<quint16> heldModifierKeyCodes(const InputEvent& event) const;

private:
    QCoro::Task<void> runPaste(std::optional<RunningApplication> application,
                               std::optional<ClipboardHistoryPasteTarget> pasteTarget, std::function<void()> completion,
                               ClipboardHistoryPasteTiming timing);
    void markOwnWrite(bool suppressed);
    void postPasteChord();
    void beep();
    void toast(const QString& message);

    void grabChords();
    void releaseChords();

    Environment m_environment;
    bool m_chordsTaken = false;
    QList<quint64> m_chordGrabs;
    quint64 m_chordFlags = 0;  // the modifiers grabbed with each digit
    std::optional<quint64> m_settingsObserver;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
