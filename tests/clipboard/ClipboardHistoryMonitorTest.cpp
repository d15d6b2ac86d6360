#include "ClipboardStoreFixture.h"

#include "clipboard/ClipboardHistoryMonitor.h"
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
    std::unique_ptr<ClipboardHistoryMonitor> monitor;

    ClipboardMonitorFixture()
    {
        Scheduler::install(&clock);
        ClipboardHistoryMonitor::Environment environment;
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
