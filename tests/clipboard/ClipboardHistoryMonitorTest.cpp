#include "ClipboardStoreFixture.h"

#include "clipboard/ClipboardHistoryKeyringPause.h"
#include "clipboard/ClipboardHistoryMonitor.h"
#include "clipboard/ClipboardHistoryPayloadCache.h"
#include "foundation/AppGroupContainer.h"
#include "platform/UserNotifications.h"

#include <QDir>
#include "foundation/Scheduler.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakePasteboard.h"

using namespace std::chrono_literals;

namespace {

struct MonitorRecorded {
    ClipboardHistoryItem item;
    std::optional<ClipboardHistorySourceApplication> source;
};

}  // namespace

struct ClipboardMonitorFixture : ClipboardStoreFixture {
    VirtualScheduler clock;
    FakePasteboard pasteboard;
    FakeInputMonitor input;
    std::optional<RunningApplication> frontmost;
    QSet<QString> sensitive{QStringLiteral("org.keepassxc.KeePassXC")};
    QSet<QString> ignoredApps{QStringLiteral("org.ignored.App")};
    QList<MonitorRecorded> recorded;
    ClipboardHistoryMonitor::Environment environment;
    std::unique_ptr<ClipboardHistoryMonitor> monitor;

    ClipboardMonitorFixture()
    {
        Scheduler::install(&clock);
        environment.pasteboard = &pasteboard;
        environment.input = &input;
        environment.frontmostApplication = [this] { return frontmost; };
        environment.isAccessibilityTrusted = [] { return true; };
        environment.isSensitiveApp = [this](const QString& id) { return sensitive.contains(id); };
        environment.isClipboardHistoryIgnored = [this](const std::optional<QString>& id) {
            return id && ignoredApps.contains(*id);
        };
        environment.ownBundleIdentifier = QStringLiteral("cn.corvane.quivyx");
        environment.captureSettings = [] { return ClipboardHistoryCapture::Settings{}; };
        environment.record = [this](const ClipboardHistoryItem& item,
                                    const std::optional<ClipboardHistorySourceApplication>& source) {
            recorded.append({item, source});
        };
        monitor = std::make_unique<ClipboardHistoryMonitor>(environment);
        monitor->start();
    }
    ~ClipboardMonitorFixture() override
    {
        monitor.reset();
        Scheduler::install(nullptr);
    }

    static RunningApplication app(const char* id)
    {
        RunningApplication application;
        application.bundleIdentifier = QString::fromLatin1(id);
        application.localizedName = QString::fromLatin1(id).section('.', -1);
        return application;
    }
    void press(quint16 keyCode, quint64 flags = 0x100000)
    {
        InputEvent event;
        event.type = InputEventType::keyDown;
        event.keyCode = keyCode;
        event.modifierFlags = flags;
        input.emitEvent(event);
    }
    void copy(const QString& text) { pasteboard.setExternalString(text); }
};

TEST_F(ClipboardMonitorFixture, KeyPressesClassifyTheNextChangeWithinTheGraceWindow)
{
    frontmost = app("org.editor.Editor");
    press(8);
    clock.advance(400ms);
    copy(QStringLiteral("first"));
    clock.advance(200ms);
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].item.operation, ClipboardHistoryOperation::copy);
    EXPECT_EQ(recorded[0].source->bundleIdentifier, QStringLiteral("org.editor.Editor"));

    copy(QStringLiteral("second"));  // the same key press classifies one change only
    clock.advance(200ms);
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded[1].item.operation, ClipboardHistoryOperation::programmatic);

    press(7);
    clock.advance(900ms);  // the keyboard checks found nothing; the press is too old by now
    copy(QStringLiteral("late"));
    clock.advance(200ms);
    EXPECT_EQ(recorded.last().item.operation, ClipboardHistoryOperation::programmatic);

    press(7, 0x100000 | 0x20000);  // Shift held as well
    copy(QStringLiteral("cut"));
    clock.advance(30ms);  // a keyboard check, before the next tick
    EXPECT_EQ(recorded.last().item.operation, ClipboardHistoryOperation::cut);
    press(8, 0x40000);  // Control alone does not classify
    copy(QStringLiteral("control"));
    clock.advance(200ms);
    EXPECT_EQ(recorded.last().item.operation, ClipboardHistoryOperation::programmatic);
}

TEST_F(ClipboardMonitorFixture, OwnWritesSuppressionsAndSkippedApplications)
{
    frontmost = app("org.editor.Editor");
    monitor->setHistoryMonitorSuppressed(true);
    copy(QStringLiteral("ours"));
    clock.advance(200ms);
    copy(QStringLiteral("theirs"));
    clock.advance(200ms);
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].item.fullText, QStringLiteral("theirs"));

    monitor->beginScopedSuppression(QStringLiteral("scopedOperation"));
    copy(QStringLiteral("borrowed"));
    clock.advance(200ms);
    copy(QStringLiteral("restored"));
    monitor->endScopedSuppression(QStringLiteral("scopedOperation"), true);
    clock.advance(200ms);
    EXPECT_EQ(recorded.size(), 1);

    for (const char* id : {"cn.corvane.quivyx", "org.keepassxc.KeePassXC", "org.ignored.App"}) {
        frontmost = app(id);
        copy(QString::fromLatin1(id));
        clock.advance(200ms);
        EXPECT_EQ(recorded.size(), 1) << id;
    }
    // Concealed content is never recorded.
    frontmost = app("org.editor.Editor");
    PasteboardItem secret;
    secret.setString(PasteboardType::string, QStringLiteral("hunter2"));
    secret.setData(PasteboardType::concealed, QByteArray());
    pasteboard.setExternalItems({secret});
    clock.advance(200ms);
    EXPECT_EQ(recorded.size(), 1);

    // Stopped: changes meanwhile are never recorded.
    monitor->stop();
    copy(QStringLiteral("while stopped"));
    monitor->start();
    clock.advance(200ms);
    EXPECT_EQ(recorded.size(), 1);
}

TEST_F(ClipboardMonitorFixture, ChangesAreHeardFromThePasteboardWithNoTimerRunning)
{
    EXPECT_EQ(clock.pendingCount(), 0);  // nothing wakes an idle monitor
    frontmost = app("org.editor.Editor");
    copy(QStringLiteral("first"));
    clock.runDue();  // the clock stands still: no timer can fire
    ASSERT_EQ(recorded.size(), 1);
    EXPECT_EQ(recorded[0].item.fullText, QStringLiteral("first"));

    // Our own write is heard too, so its flag never swallows the user's next copy.
    monitor->setHistoryMonitorSuppressed(true);
    PasteboardItem ours;
    ours.setString(PasteboardType::string, QStringLiteral("ours"));
    pasteboard.writeItems({ours});
    clock.runDue();
    copy(QStringLiteral("theirs"));
    clock.runDue();
    ASSERT_EQ(recorded.size(), 2);
    EXPECT_EQ(recorded[1].item.fullText, QStringLiteral("theirs"));
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(ClipboardMonitorFixture, EchoesOfRemoteItemsAreSkippedForTenMinutes)
{
    frontmost = app("org.editor.Editor");
    ClipboardHistoryItem remote;
    remote.fullText = QStringLiteral("from the other computer\r\n");
    monitor->noteAppliedRemoteItem(remote, double(clock.now().toMSecsSinceEpoch()) / 1000.0);
    clock.advance(300s);
    copy(QStringLiteral("  from the other computer"));
    clock.advance(200ms);
    EXPECT_TRUE(recorded.isEmpty());
    clock.advance(301s);
    copy(QStringLiteral("from the other computer"));
    clock.advance(200ms);
    EXPECT_EQ(recorded.size(), 1);
    ClipboardHistoryItem nothing;
    EXPECT_FALSE(ClipboardHistoryRemoteEchoSignature::fromItem(nothing));
}

TEST(ClipboardHistoryMonitorChords, QuickPasteChordsAreTakenOnlyWhileTheirPressesAreSeen)
{
    VirtualScheduler clock;
    Scheduler::install(&clock);
    FakeInputMonitor input;
    bool trusted = false;
    QList<bool> taken;
    ClipboardHistoryMonitor::Environment environment;
    environment.input = &input;
    environment.isAccessibilityTrusted = [&] { return trusted; };
    environment.takeQuickPasteChords = [&](bool take) { taken << take; };
    {
        ClipboardHistoryMonitor monitor(environment);
        monitor.start();
        EXPECT_TRUE(taken.isEmpty());  // no key monitor without trust: the digit must reach the editor
        trusted = true;
        monitor.accessibilityDidChange();
        EXPECT_EQ(taken, QList<bool>{true});
        trusted = false;
        monitor.accessibilityDidChange();
        EXPECT_EQ(taken, (QList<bool>{true, false}));
        trusted = true;
        monitor.accessibilityDidChange();
        monitor.stop();
        monitor.stop();
    }
    EXPECT_EQ(taken, (QList<bool>{true, false, true, false}));
    Scheduler::install(nullptr);
}

// A locked keyring pauses the history: nothing is captured or written, the user is told once per
// session, and the history resumes by itself once the keyring answers again, with the same key.
TEST_F(ClipboardMonitorFixture, ALockedKeyringPausesTheHistoryUntilItIsUnlocked)
{
    QList<UserNotificationRequest> told;
    int changes = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(clipboardHistoryKeyringPauseDidChangeNotification,
                                                                       [&](const Notification&) { ++changes; });
    ClipboardHistoryKeyringPause::Environment pauseEnvironment;
    pauseEnvironment.probe = [](std::function<void(bool)> answer) {
        answer(!ClipboardHistoryKeySet::derive() && clipboardHistoryKeyringLocked());
    };
    pauseEnvironment.notify = [&](const UserNotificationRequest& request) { told << request; };
    ClipboardHistoryKeyringPause pause(pauseEnvironment);
    auto& s = open();
    environment.record = [&](const ClipboardHistoryItem& item,
                             const std::optional<ClipboardHistorySourceApplication>& source) {
        s.recordCapturedItem(item, source);
    };
    environment.keyringAnswered = [&](bool locked) { pause.noteKeyringAnswer(locked); };
    monitor = std::make_unique<ClipboardHistoryMonitor>(environment);
    monitor->start();
    frontmost = app("org.editor.Editor");
    const QList<KeychainItem> keyBefore = installed.keychain.items();
    const QString cacheFolder = sharedClipboardPayloadCacheDirectoryURL().toLocalFile();

    installed.keychain.setFailure(KeychainStatus::interactionNotAllowed);
    copy(QStringLiteral("secret one ").repeated(4000));  // large enough for a cache file
    clock.runDue();
    EXPECT_TRUE(pause.isPaused());
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].body, QStringLiteral("Clipboard history is paused until the keyring is unlocked."));
    copy(QStringLiteral("secret two"));
    clock.advance(ClipboardHistoryKeyringPause::probeInterval);  // asked again: still locked
    EXPECT_TRUE(pause.isPaused());
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(clock.pendingCount(), 1);

    installed.keychain.setFailure(KeychainStatus::success);
    clock.advance(ClipboardHistoryKeyringPause::probeInterval);  // resumes with no copy made
    EXPECT_FALSE(pause.isPaused());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(clock.pendingCount(), 0);
    // Nothing of the locked time reached the database or the cache, in the clear or not.
    EXPECT_TRUE(all().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM clipboard_history_items")), 0);
    EXPECT_TRUE(QDir(cacheFolder).entryList(QDir::Files | QDir::Hidden).isEmpty());

    copy(QStringLiteral("after unlocking"));
    clock.runDue();
    EXPECT_EQ(previews(), QStringList{QStringLiteral("after unlocking")});
    const QList<KeychainItem> keyAfter = installed.keychain.items();
    ASSERT_EQ(keyAfter.size(), 1);
    EXPECT_EQ(keyAfter[0].data, keyBefore.value(0).data);

    // Locked again later in the session: paused again, told no more.
    installed.keychain.setFailure(KeychainStatus::interactionNotAllowed);
    copy(QStringLiteral("locked again"));
    clock.runDue();
    EXPECT_TRUE(pause.isPaused());
    EXPECT_EQ(told.size(), 1);
    installed.keychain.setFailure(KeychainStatus::success);
    monitor.reset();
    NotificationCenter::defaultCenter().removeObserver(token);
}
