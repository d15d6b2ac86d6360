// End to end on the test session's X display: other programs' copies reach the history monitor
// through the real pasteboard, and an owner that stops answering never holds up the main thread.
#include "clipboard/ClipboardTestSupport.h"

#include "clipboard/ClipboardHistoryMonitor.h"
#include "foundation/Queues.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/x11/X11Pasteboard.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QGuiApplication& clipboardX11App()
{
    static int argc = 1;
    static char name[] = "clipboard_x11_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

bool clipboardX11WaitUntil(const std::function<bool()>& condition, double seconds = 10.0)
{
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// xclip owning CLIPBOARD with one target until it is stopped or another owner takes over.
std::unique_ptr<QProcess> clipboardX11Owner(const QByteArray& data, const QString& target)
{
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("xclip"), {"-quiet", "-i", "-selection", "clipboard", "-t", target});
    process->waitForStarted();
    process->write(data);
    process->closeWriteChannel();
    return process;
}

}  // namespace

struct ClipboardHistoryX11 : ::testing::Test {
    QTemporaryDir home;
    QByteArray previousHome = qgetenv("QUIVYX_HOME");
    ClipboardTestKeychain installed;
    FakeInputMonitor input;
    std::unique_ptr<X11Pasteboard> pasteboard;
    SerialQueue captureQueue{QStringLiteral("clipboard-x11-test.capture")};
    QList<ClipboardHistoryItem> recorded;
    std::unique_ptr<ClipboardHistoryMonitor> monitor;

    ClipboardHistoryX11()
    {
        clipboardX11App();
        qputenv("QUIVYX_HOME", home.path().toUtf8());
        installed.holdKnownKey();
        pasteboard = std::make_unique<X11Pasteboard>();
        ClipboardHistoryMonitor::Environment environment;
        environment.pasteboard = pasteboard.get();
        environment.input = &input;
        environment.frontmostApplication = [] { return std::optional<RunningApplication>(); };
        environment.isAccessibilityTrusted = [] { return true; };
        environment.isSensitiveApp = [](const QString&) { return false; };
        environment.isClipboardHistoryIgnored = [](const std::optional<QString>&) { return false; };
        environment.ownBundleIdentifier = QStringLiteral("cn.corvane.quivyx");
        environment.captureSettings = [] { return ClipboardHistoryCapture::Settings{}; };
        environment.offMainThread = [this](auto capture, auto done) {
            captureQueue.async([capture, done] {
                auto item = capture();
                MainQueue::async([done, item] { done(item); });
            });
        };
        environment.record = [this](const ClipboardHistoryItem& item, const auto&) { recorded << item; };
        monitor = std::make_unique<ClipboardHistoryMonitor>(environment);
        monitor->start();
    }
    ~ClipboardHistoryX11() override
    {
        monitor.reset();
        pasteboard.reset();
        qputenv("QUIVYX_HOME", previousHome);
    }

    bool recordedText(const QString& text)
    {
        return std::any_of(recorded.begin(), recorded.end(),
                           [&](const ClipboardHistoryItem& item) { return item.fullText == text; });
    }
};

TEST_F(ClipboardHistoryX11, CopiesByAnotherProgramAreRecordedByType)
{
    ASSERT_TRUE(pasteboard->isAvailable());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    struct Case {
        const char* name;
        QByteArray data;
        QString target;
        ClipboardHistoryKind kind;
    };
    const Case cases[] = {
        {"text", "copied by xclip", QStringLiteral("UTF8_STRING"), ClipboardHistoryKind::text},
        {"image", png, QStringLiteral("image/png"), ClipboardHistoryKind::image},
        {"files", "file:///tmp/quivyx%20x11.txt\r\n", QStringLiteral("text/uri-list"), ClipboardHistoryKind::file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = recorded.size();
        auto owner = clipboardX11Owner(c.data, c.target);
        ASSERT_TRUE(clipboardX11WaitUntil([&] { return recorded.size() > before; }));
        const ClipboardHistoryItem& item = recorded.constLast();
        EXPECT_EQ(item.kind, c.kind);
        if (c.kind == ClipboardHistoryKind::text) EXPECT_EQ(item.fullText, QStringLiteral("copied by xclip"));
        if (c.kind == ClipboardHistoryKind::image)
            EXPECT_EQ(item.previewImageTypeIdentifier, QStringLiteral("public.png"));
        if (c.kind == ClipboardHistoryKind::file)
            EXPECT_EQ(item.localFilePaths, QStringList{QStringLiteral("/tmp/quivyx x11.txt")});
        owner->kill();
        owner->waitForFinished(3000);
    }

    // A password manager's copy carries the hint: never recorded. Its owner gone, the next copy is.
    auto other = std::make_unique<X11Pasteboard>();
    PasteboardItem secret;
    secret.setString(PasteboardType::string, QStringLiteral("hunter2"));
    secret.setData(PasteboardType::concealed, "secret");
    const qint64 beforeSecret = pasteboard->changeCount();
    ASSERT_TRUE(other->writeItems({secret}));
    ASSERT_TRUE(clipboardX11WaitUntil([&] { return pasteboard->changeCount() > beforeSecret; }));
    monitor->checkPasteboard();  // read now, while its owner still answers
    auto owner = clipboardX11Owner("after the secret", QStringLiteral("UTF8_STRING"));
    ASSERT_TRUE(clipboardX11WaitUntil([&] { return recordedText(QStringLiteral("after the secret")); }));
    EXPECT_FALSE(recordedText(QStringLiteral("hunter2")));
    other.reset();
    owner->kill();
    owner->waitForFinished(3000);
}

// The server tells no one of our own writes: the pasteboard does, or the flag of our write would
// swallow the user's next copy.
TEST_F(ClipboardHistoryX11, OurOwnWriteIsHeardSoTheNextCopyIsRecorded)
{
    monitor->setHistoryMonitorSuppressed(true);
    PasteboardItem ours;
    ours.setString(PasteboardType::string, QStringLiteral("written by us"));
    ASSERT_TRUE(pasteboard->writeItems({ours}));
    ASSERT_TRUE(clipboardX11WaitUntil([&] { return !monitor->isHistoryMonitorSuppressed(); }));
    auto owner = clipboardX11Owner("copied after ours", QStringLiteral("UTF8_STRING"));
    EXPECT_TRUE(clipboardX11WaitUntil([&] { return recordedText(QStringLiteral("copied after ours")); }));
    EXPECT_FALSE(recordedText(QStringLiteral("written by us")));
    owner->kill();
    owner->waitForFinished(3000);
}

TEST_F(ClipboardHistoryX11, AStoppedOwnerNeverHoldsUpTheMainThread)
{
    monitor->stop();  // this change is read by hand, after the owner stopped
    const qint64 start = pasteboard->changeCount();
    auto owner = clipboardX11Owner("from a stopped owner", QStringLiteral("UTF8_STRING"));
    ASSERT_TRUE(clipboardX11WaitUntil([&] { return pasteboard->changeCount() > start; }));
    const pid_t pid = pid_t(owner->processId());
    ::kill(pid, SIGSTOP);
    monitor->checkPasteboard();
    // Only the main thread wakes the owner again. Were the read waiting there, the owner would
    // stay stopped until the read gave up, and nothing would be recorded.
    QTimer::singleShot(0, [pid] { ::kill(pid, SIGCONT); });
    EXPECT_TRUE(clipboardX11WaitUntil([&] { return recordedText(QStringLiteral("from a stopped owner")); }));
    owner->kill();
    owner->waitForFinished(3000);
}
