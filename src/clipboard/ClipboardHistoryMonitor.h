#pragma once

#include "access/ClipboardMonitorSuppression.h"
#include "clipboard/ClipboardHistoryCapture.h"
#include "clipboard/model/ClipboardHistoryItem.h"
#include "foundation/Scheduler.h"
#include "platform/InputMonitor.h"
#include "platform/Workspace.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Pasteboard;
class SerialQueue;

// Content of an item independent of its identity: "text:", "remoteURLs:", "localFiles:" or "preview:".
struct ClipboardHistoryRemoteEchoSignature {
    QString value;
    bool operator==(const ClipboardHistoryRemoteEchoSignature&) const = default;
    static std::optional<ClipboardHistoryRemoteEchoSignature> fromItem(const ClipboardHistoryItem& item);
};

// Turns every change of the general pasteboard into a history record: told of each change,
// tells Ctrl+C / Ctrl+X from other changes, skips our own writes, sensitive and ignored
// applications and echoes of what cloud sync just applied. The pasteboard is read once per change
// on a worker with a timeout, so a frozen owner never blocks the main thread. It is the installed
// ClipboardMonitorSuppression, whose history flag every writer of ours sets.
class ClipboardHistoryMonitor : public ClipboardMonitorSuppression {
public:
    struct Environment {
        Pasteboard* pasteboard = nullptr;
        InputMonitor* input = nullptr;
        std::function<std::optional<RunningApplication>()> frontmostApplication;
        std::function<bool()> isAccessibilityTrusted;
        std::function<bool(const QString&)> isSensitiveApp;
        std::function<bool(const std::optional<QString>&)> isClipboardHistoryIgnored;
        std::optional<QString> ownBundleIdentifier;
        std::function<ClipboardHistoryCapture::Settings()> captureSettings;
        // Runs a capture off the main thread, then hands its result back to the main thread.
        std::function<void(std::function<std::optional<ClipboardHistoryItem>()> capture,
                           std::function<void(std::optional<ClipboardHistoryItem>)> done)>
            offMainThread;
        // Waits for a capture running off the main thread, if any.
        std::function<void()> finishOffMainThread;
        std::function<void(const ClipboardHistoryItem&, const std::optional<ClipboardHistorySourceApplication>&)>
            record;
        // After each capture: whether the keyring was locked (the history pauses) or answered.
        std::function<void(bool locked)> keyringAnswered;
        // Single-item quick paste: true when it handled the key press.
        std::function<bool(const InputEvent&)> performQuickPaste;
        // Takes the quick paste chords from the desktop while the key monitor runs, or gives them back.
        std::function<void(bool taken)> takeQuickPasteChords;
        static Environment standard();
    };

    static ClipboardHistoryMonitor& shared();
    explicit ClipboardHistoryMonitor(Environment environment);
    ~ClipboardHistoryMonitor() override;

    void start();
    void stop();
    // At quit, after stop(): a capture still running uses what the process tears down after main.
    void finishPendingCaptures();
    void accessibilityDidChange();
    bool isRunning() const { return m_isRunning; }

    // The one-shot flag of our own writes, and scoped pauses.
    void setHistoryMonitorSuppressed(bool suppressed) override;
    bool isHistoryMonitorSuppressed() const override { return m_isSuppressed; }
    void beginScopedSuppression(const QString& reason) override;
    void endScopedSuppression(const QString& reason) override { endScopedSuppression(reason, false); }
    void endScopedSuppression(const QString& reason, bool resynchronize) override;
    bool isScopedSuppressed() const override { return !m_scopedReasons.isEmpty(); }

    // Cloud sync applied this item: the same content on our pasteboard within 600 s is an echo.
    void noteAppliedRemoteItem(const ClipboardHistoryItem& item, double date);

    std::function<void()> onShowClipboardHistory;

    void checkPasteboard();
    void handleKeyDown(const InputEvent& event);

private:
    struct RecentOperation {
        ClipboardHistoryOperation operation;
        std::optional<RunningApplication> sourceApp;
        Instant timestamp;  // Scheduler uptime
    };
    void installKeyMonitors();
    void takeQuickPasteChords(bool taken);
    void scheduleKeyboardCopyChecks();
    void cancelKeyboardCopyChecks();
    std::pair<ClipboardHistoryOperation, std::optional<RunningApplication>> consumeRecentOperation();
    bool isRemoteEcho(const ClipboardHistoryItem& item);
    double now() const;

    Environment m_environment;
    const QList<double> m_keyboardCopyCheckRetryOffsets{0.0, 0.025, 0.07, 0.14, 0.3};
    quint64 m_pasteboardObserver = 0;
    std::optional<InputMonitor::Token> m_globalKeyDownMonitor;
    QList<Scheduler::Handle> m_keyboardCopyChecks;
    qint64 m_lastChangeCount = 0;
    std::optional<RecentOperation> m_recentOperation;
    bool m_isSuppressed = false;
    QStringList m_scopedReasons;
    QHash<QString, double> m_recentlyAppliedRemoteSignatures;
    bool m_isRunning = false;
    bool m_quickPasteChordsTaken = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
