#include "clipboard/ClipboardHistoryMonitor.h"

#include "access/AccessibilityManager.h"
#include "appconfig/AppConfigManager.h"
#include "clipboard/ClipboardHistoryKeyringPause.h"
#include "clipboard/ClipboardHistoryPayloadCache.h"
#include "clipboard/ClipboardHistoryQuickPaste.h"
#include "clipboard/ClipboardHistoryStore.h"
#include "foundation/Queues.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"

#include <QDir>

namespace {

constexpr quint64 monitorCommandFlag = 0x100000;
constexpr double monitorGraceWindow = 0.8;
constexpr double monitorEchoWindow = 600;

QString monitorNormalized(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.trimmed();
}

std::optional<ClipboardHistorySourceApplication> monitorSource(const std::optional<RunningApplication>& app)
{
    if (!app) return std::nullopt;
    ClipboardHistorySourceApplication source;
    source.bundleIdentifier = app->bundleIdentifier;
    if (!app->localizedName.isEmpty()) source.localizedName = app->localizedName;
    return source;
}

}  // namespace

std::optional<ClipboardHistoryRemoteEchoSignature> ClipboardHistoryRemoteEchoSignature::fromItem(
    const ClipboardHistoryItem& item)
{
    if (item.fullText)
        if (const QString text = monitorNormalized(*item.fullText); !text.isEmpty())
            return ClipboardHistoryRemoteEchoSignature{QStringLiteral("text:") + text};
    QStringList urls;
    for (const QString& url : item.remoteURLStrings)
        if (!url.trimmed().isEmpty()) urls << url.trimmed();
    if (!urls.isEmpty()) return ClipboardHistoryRemoteEchoSignature{QStringLiteral("remoteURLs:") + urls.join('\n')};
    QStringList paths;
    for (const QString& path : item.localFilePaths)
        if (const QString p = QDir::cleanPath(QUrl::fromLocalFile(path).toLocalFile()); !p.isEmpty() && !path.isEmpty())
            paths << p;
    if (!paths.isEmpty()) return ClipboardHistoryRemoteEchoSignature{QStringLiteral("localFiles:") + paths.join('\n')};
    if (const QString preview = monitorNormalized(item.preview); !preview.isEmpty())
        return ClipboardHistoryRemoteEchoSignature{QStringLiteral("preview:") + preview};
    return std::nullopt;
}

ClipboardHistoryMonitor::Environment ClipboardHistoryMonitor::Environment::standard()
{
    Environment environment;
    environment.pasteboard = Platform::current().pasteboard;
    environment.input = Platform::current().inputMonitor;
    environment.frontmostApplication = []() -> std::optional<RunningApplication> {
        if (Workspace* workspace = Platform::current().workspace) return workspace->frontmostApplication();
        return std::nullopt;
    };
    environment.isAccessibilityTrusted = [] { return AccessibilityManager::shared().isTrusted(); };
    environment.isSensitiveApp = [](const QString& id) { return AppConfigManager::shared().isSensitiveApp(id); };
    environment.isClipboardHistoryIgnored = [](const std::optional<QString>& id) {
        return AppConfigManager::shared().isClipboardHistoryIgnored(id);
    };
    environment.ownBundleIdentifier = QStringLiteral("cn.corvane.quivyx");
    environment.captureSettings = [] { return ClipboardHistoryCapture::Settings::current(); };
    // The capture (and its key for the cache files) runs on a worker; the store is called from
    // the main thread, where the change notification belongs.
    static SerialQueue captureQueue(QStringLiteral("com.quivyx.clipboard-history.capture"));
    environment.offMainThread = [](auto capture, auto done) {
        captureQueue.async([capture, done] {
            auto item = capture();
            MainQueue::async([done, item] { done(item); });
        });
    };
    environment.finishOffMainThread = [] { captureQueue.sync([] {}); };
    environment.record = [](const ClipboardHistoryItem& item,
                            const std::optional<ClipboardHistorySourceApplication>& source) {
        ClipboardHistoryStore::shared().recordCapturedItem(item, source);
    };
    environment.keyringAnswered = [](bool locked) { ClipboardHistoryKeyringPause::shared().noteKeyringAnswer(locked); };
    environment.performQuickPaste = [](const InputEvent& event) {
        return ClipboardHistoryQuickPaste::shared().performQuickPaste(event);
    };
    environment.takeQuickPasteChords = [](bool taken) { ClipboardHistoryQuickPaste::shared().setChordsTaken(taken); };
    return environment;
}

ClipboardHistoryMonitor& ClipboardHistoryMonitor::shared()
{
    static ClipboardHistoryMonitor* monitor = [] {
        auto* made = new ClipboardHistoryMonitor(Environment::standard());
        ClipboardMonitorSuppression::install(made);
        return made;
    }();
    return *monitor;
}

ClipboardHistoryMonitor::ClipboardHistoryMonitor(Environment environment) : m_environment(std::move(environment))
{
    // Flags set before the monitor existed still count.
    m_isSuppressed = ClipboardMonitorSuppression::shared().isHistoryMonitorSuppressed();
    if (m_environment.pasteboard) m_lastChangeCount = m_environment.pasteboard->changeCount();
}

ClipboardHistoryMonitor::~ClipboardHistoryMonitor()
{
    *m_alive = false;
    stop();
}

double ClipboardHistoryMonitor::now() const
{
    return double(Scheduler::shared().now().toMSecsSinceEpoch()) / 1000.0;
}

void ClipboardHistoryMonitor::start()
{
    if (m_isRunning) {
        installKeyMonitors();
        return;
    }
    if (m_environment.pasteboard) m_lastChangeCount = m_environment.pasteboard->changeCount();
    m_isRunning = true;
    installKeyMonitors();
    // Told of every change, so nothing copied is missed and an idle process stays asleep.
    std::weak_ptr<bool> alive = m_alive;
    if (m_environment.pasteboard)
        m_pasteboardObserver = m_environment.pasteboard->addChangeObserver([this, alive] {
            if (alive.lock() && m_isRunning) checkPasteboard();
        });
}

void ClipboardHistoryMonitor::stop()
{
    if (m_pasteboardObserver && m_environment.pasteboard)
        m_environment.pasteboard->removeChangeObserver(std::exchange(m_pasteboardObserver, 0));
    cancelKeyboardCopyChecks();
    if (m_globalKeyDownMonitor && m_environment.input) m_environment.input->removeMonitor(*m_globalKeyDownMonitor);
    m_globalKeyDownMonitor.reset();
    takeQuickPasteChords(false);
    m_isRunning = false;
    m_recentOperation.reset();
    m_scopedReasons.clear();
}

void ClipboardHistoryMonitor::finishPendingCaptures()
{
    if (m_environment.finishOffMainThread) m_environment.finishOffMainThread();
}

void ClipboardHistoryMonitor::installKeyMonitors()
{
    // Key presses in our own windows never make a recorded copy (our own copies are skipped), so
    // only other applications' presses are watched.
    if (!m_environment.input || m_globalKeyDownMonitor) return;
    if (!m_environment.isAccessibilityTrusted || !m_environment.isAccessibilityTrusted()) return;
    std::weak_ptr<bool> alive = m_alive;
    m_globalKeyDownMonitor =
        m_environment.input->addGlobalMonitor(InputEventMask::keyDown, [this, alive](const InputEvent& event) {
            if (alive.lock()) handleKeyDown(event);
        });
    // The chords are taken only while their presses are seen: else the digit would just be lost.
    takeQuickPasteChords(*m_globalKeyDownMonitor != 0);
}

void ClipboardHistoryMonitor::takeQuickPasteChords(bool taken)
{
    if (taken == m_quickPasteChordsTaken || !m_environment.takeQuickPasteChords) return;
    m_quickPasteChordsTaken = taken;
    m_environment.takeQuickPasteChords(taken);
}

void ClipboardHistoryMonitor::accessibilityDidChange()
{
    if (!m_isRunning) return;
    if (m_globalKeyDownMonitor && m_environment.input) m_environment.input->removeMonitor(*m_globalKeyDownMonitor);
    m_globalKeyDownMonitor.reset();
    takeQuickPasteChords(false);
    installKeyMonitors();
}

void ClipboardHistoryMonitor::handleKeyDown(const InputEvent& event)
{
    if (m_environment.performQuickPaste && m_environment.performQuickPaste(event)) return;
    if (!(event.modifierFlags & monitorCommandFlag)) return;
    ClipboardHistoryOperation operation;
    if (event.keyCode == 8)
        operation = ClipboardHistoryOperation::copy;
    else if (event.keyCode == 7)
        operation = ClipboardHistoryOperation::cut;
    else
        return;
    m_recentOperation = RecentOperation{
        operation, m_environment.frontmostApplication ? m_environment.frontmostApplication() : std::nullopt,
        Scheduler::shared().uptime()};
    scheduleKeyboardCopyChecks();
}

void ClipboardHistoryMonitor::scheduleKeyboardCopyChecks()
{
    std::weak_ptr<bool> alive = m_alive;
    for (const double offset : m_keyboardCopyCheckRetryOffsets)
        m_keyboardCopyChecks << Scheduler::shared().after(fromSeconds(offset), [this, alive] {
            if (alive.lock() && m_isRunning) checkPasteboard();
        });
    const qsizetype bound = 4 * m_keyboardCopyCheckRetryOffsets.size();
    if (m_keyboardCopyChecks.size() > bound) m_keyboardCopyChecks.remove(0, m_keyboardCopyChecks.size() - bound);
}

void ClipboardHistoryMonitor::cancelKeyboardCopyChecks()
{
    for (const Scheduler::Handle handle : std::exchange(m_keyboardCopyChecks, {})) Scheduler::shared().cancel(handle);
}

std::pair<ClipboardHistoryOperation, std::optional<RunningApplication>>
ClipboardHistoryMonitor::consumeRecentOperation()
{
    const auto recent = std::exchange(m_recentOperation, std::nullopt);
    if (!recent || Scheduler::shared().uptime() - recent->timestamp > fromSeconds(monitorGraceWindow))
        return {ClipboardHistoryOperation::programmatic, std::nullopt};
    return {recent->operation, recent->sourceApp};
}

void ClipboardHistoryMonitor::setHistoryMonitorSuppressed(bool suppressed)
{
    m_isSuppressed = suppressed;
}

void ClipboardHistoryMonitor::beginScopedSuppression(const QString& reason)
{
    m_scopedReasons << reason;
}

void ClipboardHistoryMonitor::endScopedSuppression(const QString&, bool resynchronize)
{
    if (!m_scopedReasons.isEmpty()) m_scopedReasons.removeLast();
    if (resynchronize && m_environment.pasteboard) m_lastChangeCount = m_environment.pasteboard->changeCount();
}

void ClipboardHistoryMonitor::noteAppliedRemoteItem(const ClipboardHistoryItem& item, double date)
{
    const auto signature = ClipboardHistoryRemoteEchoSignature::fromItem(item);
    if (!signature) return;
    m_recentlyAppliedRemoteSignatures.insert(signature->value, date);
    for (auto it = m_recentlyAppliedRemoteSignatures.begin(); it != m_recentlyAppliedRemoteSignatures.end();)
        it = date - *it > monitorEchoWindow ? m_recentlyAppliedRemoteSignatures.erase(it) : std::next(it);
}

bool ClipboardHistoryMonitor::isRemoteEcho(const ClipboardHistoryItem& item)
{
    const double current = now();
    for (auto it = m_recentlyAppliedRemoteSignatures.begin(); it != m_recentlyAppliedRemoteSignatures.end();)
        it = current - *it > monitorEchoWindow ? m_recentlyAppliedRemoteSignatures.erase(it) : std::next(it);
    const auto signature = ClipboardHistoryRemoteEchoSignature::fromItem(item);
    if (!signature) return false;
    const auto it = m_recentlyAppliedRemoteSignatures.constFind(signature->value);
    return it != m_recentlyAppliedRemoteSignatures.constEnd() && current - *it <= monitorEchoWindow;
}

void ClipboardHistoryMonitor::checkPasteboard()
{
    Pasteboard* pasteboard = m_environment.pasteboard;
    if (!pasteboard) return;
    const qint64 changeCount = pasteboard->changeCount();
    if (changeCount == m_lastChangeCount) return;
    m_lastChangeCount = changeCount;
    if (m_isSuppressed) {
        m_isSuppressed = false;
        return;
    }
    if (!m_scopedReasons.isEmpty()) return;
    const auto [operation, keyPressApp] = consumeRecentOperation();
    const std::optional<RunningApplication> sourceApp =
        keyPressApp ? keyPressApp
                    : (m_environment.frontmostApplication ? m_environment.frontmostApplication() : std::nullopt);
    const std::optional<QString> bundleID = sourceApp ? sourceApp->bundleIdentifier : std::nullopt;
    if (bundleID == m_environment.ownBundleIdentifier) return;
    if (bundleID && m_environment.isSensitiveApp && m_environment.isSensitiveApp(*bundleID)) return;
    if (m_environment.isClipboardHistoryIgnored && m_environment.isClipboardHistoryIgnored(bundleID)) return;
    const auto source = monitorSource(sourceApp);
    const auto settings =
        m_environment.captureSettings ? m_environment.captureSettings() : ClipboardHistoryCapture::Settings{};
    std::weak_ptr<bool> alive = m_alive;
    const ClipboardHistoryOperation captured = operation;
    // One read of the owner's data, off the main thread and bounded by the pasteboard's timeout.
    pasteboard->readItemsAsync([this, alive, source, settings, captured](PasteboardRead read) {
        if (!alive.lock() || !read.ok()) return;
        if (ClipboardHistoryCapture::containsIgnoredType(read.items, settings)) return;  // concealed, transient
        // Written by the capture, read by done after it on the main thread.
        auto locked = std::make_shared<bool>(false);
        auto capture = [items = read.items, source, settings, captured, locked]() -> std::optional<ClipboardHistoryItem> {
            auto keys = ClipboardHistoryKeySet::derive();
            // A locked keyring: nothing to seal with, so nothing is captured (no cache file either).
            *locked = !keys && clipboardHistoryKeyringLocked();
            if (*locked) return std::nullopt;
            return ClipboardHistoryCapture::makeClipboardHistoryItem(items, source, captured, settings, keys);
        };
        auto done = [this, alive, source, locked](std::optional<ClipboardHistoryItem> item) {
            if (!alive.lock()) return;
            if (m_environment.keyringAnswered) m_environment.keyringAnswered(*locked);
            if (!item) return;
            if (isRemoteEcho(*item)) {
                ClipboardHistoryPayloadCache::removeFiles(item->id);
                return;
            }
            if (m_environment.record) m_environment.record(*item, source);
        };
        if (m_environment.offMainThread)
            m_environment.offMainThread(capture, done);
        else
            done(capture());
    });
}
