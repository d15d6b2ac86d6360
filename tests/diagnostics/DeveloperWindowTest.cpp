#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <atomic>
#include <thread>

#include "TestSupport.h"
#include "diagnostics/DeveloperViewController.h"
#include "diagnostics/DiagnosticCheckupRegistry.h"
#include "foundation/Localization.h"
#include "foundation/TestSupport.h"

using namespace std::chrono_literals;

namespace {

QApplication& application()
{
    return testApplication<QApplication>("developer_window_tests");
}

LogEntry entry(LogLevel level, const QString& category, const QString& message,
               std::optional<QString> source = std::nullopt, std::optional<QString> bundle = std::nullopt)
{
    LogEntry e;
    e.id = QStringLiteral("00000000-0000-0000-0000-000000000000");
    e.timestamp = QDateTime(QDate(2026, 12, 16), QTime(14, 3, 27, 512), Qt::LocalTime);
    e.level = level;
    e.category = category;
    e.message = message;
    e.sourceApp = source;
    e.sourceAppBundleID = bundle;
    e.function = e.file = QStringLiteral("redacted");
    e.diagnosticSessionID = DiagnosticRecording::shared().lastSessionID();
    return e;
}

class DeveloperWindowTest : public ::testing::Test, public DiagnosticsFixture {
protected:
    static void SetUpTestSuite() { application(); }
    void TearDown() override { DiagnosticCheckupRegistry::setClipboardCloudCheckup({}); }
};

TEST(DeveloperWindowFilters, LineFormatSearchTextAndTopics)
{
    EXPECT_EQ(DeveloperViewController::formatLine(entry(LogLevel::info, "D04", "m", "Safari", "com.apple.Safari")),
              "14:03:27.512 [INFO] [Safari/com.apple.Safari] [D04] m");
    EXPECT_EQ(DeveloperViewController::formatLine(entry(LogLevel::warning, "D02", "m")),
              "14:03:27.512 [WARN] [System] [D02] m");
    EXPECT_EQ(DeveloperViewController::formatLine(entry(LogLevel::info, "D02", "m", std::nullopt, "org.x")),
              "14:03:27.512 [INFO] [System/org.x] [D02] m");

    LogEntry op = entry(LogLevel::info, "D06", "Msg", "Quivyx", "cn.corvane.quivyx");
    op.operationID = "clip-sync-1";
    EXPECT_EQ(DeveloperViewController::searchText(op),
              "info quivyx cn.corvane.quivyx d06 msg clip-sync-1 redacted redacted");

    const std::vector<std::tuple<QString, QString, bool>> trigger = {
        {"D02", "INPUT mouseDown bundle=com.a", true},
        {"D04", "TOOLBAR x bundle=com.a", false},
        {"D04", "Quick trigger resolved selection.", true},
        {"EventMonitor", "gesture seen", true},
        {"D01", "nothing here", false},
    };
    for (const auto& [category, message, expected] : trigger)
        EXPECT_EQ(DeveloperViewController::matchesTriggerRulesTopic(entry(LogLevel::info, category, message)), expected)
            << message.toStdString();
    EXPECT_TRUE(
        DeveloperViewController::matchesDisabledTopic(entry(LogLevel::info, "D04", "STANDARD aborted reason=x")));
    EXPECT_TRUE(DeveloperViewController::matchesDisabledTopic(entry(LogLevel::info, "D04", "已禁用")));
    EXPECT_FALSE(DeveloperViewController::matchesDisabledTopic(entry(LogLevel::info, "D04", "TOOLBAR presenting")));
}

TEST_F(DeveloperWindowTest, RecordFilterCopyAndGrab)
{
    DeveloperViewController view;
    view.setWindowTitle(localized("Diagnostic Logs"));
    view.show();
    EXPECT_FALSE(view.copyButton()->isEnabled());
    EXPECT_TRUE(view.logText().isEmpty());
    EXPECT_EQ(view.recordButton()->text(), "Start Issue Recording");
    EXPECT_EQ(view.recordingStatusLabel()->text(), "Issue Recording Ready");

    view.recordButton()->click();
    EXPECT_TRUE(DiagnosticRecording::shared().isActive());
    EXPECT_EQ(view.recordButton()->text(), "Stop Recording");
    EXPECT_EQ(view.recordingStatusLabel()->text(), "Issue Recording Active");
    EXPECT_TRUE(view.copyButton()->isEnabled());
    const QString session = *DiagnosticRecording::shared().activeSessionID();
    EXPECT_TRUE(
        view.logText().contains("[Quivyx/cn.corvane.quivyx] [D01] DIAGNOSTIC-RECORDING started. session=" + session));

    LogManager::logDiagnostic(QStringLiteral("INPUT mouseDown clickCount=1 modifierFlags=0 hasPendingGesture=false"),
                              "EventMonitor", std::nullopt, false);
    LogManager::logDiagnostic(QStringLiteral("STANDARD aborted reason=single-click count=1"), "StandardToolbarRoute",
                              std::nullopt, false);
    LogManager::logDiagnostic(
        QStringLiteral("Routing engine ignored gesture for bundle=com.apple.TextEdit. reason=off"), "EventMonitor",
        std::nullopt, false);
    LogManager::logDiagnostic(QStringLiteral("TOOLBAR presenting actionCount=4 frame=(100.0, 612.5, 320.0, 44.0)"),
                              "ToolbarCoordinator", std::nullopt, false);
    LogEntry older = entry(LogLevel::info, "D04", "from an older session");
    older.diagnosticSessionID = QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
    InMemoryLogStore::shared().addLog(older);  // another session's record is not shown
    clock.scheduler.advance(200ms);              // the store's notification reloads the visible window
    QStringList lines = view.logText().split('\n');
    ASSERT_EQ(lines.size(), 5) << view.logText().toStdString();
    EXPECT_TRUE(lines[1].endsWith("[INFO] [TextEdit/com.apple.TextEdit] [D02] INPUT mouseDown clickCount=1 "
                                  "modifierFlags=0 hasPendingGesture=false"));

    view.disabledDecisionsCheckbox()->setChecked(true);
    lines = view.logText().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("aborted"));
    EXPECT_TRUE(lines[1].contains("ignored"));
    view.triggerRulesCheckbox()->setChecked(true);  // either topic passes
    EXPECT_EQ(view.logText().split('\n').size(), 3);
    view.disabledDecisionsCheckbox()->setChecked(false);
    view.triggerRulesCheckbox()->setChecked(false);

    view.searchField()->setText("  toolbar  ");
    EXPECT_EQ(view.logText().split('\n').size(), 1);  // records keep the code, not the category name
    view.searchField()->setText("redacted");
    EXPECT_EQ(view.logText().split('\n').size(), 5);
    view.searchField()->setText("   ");
    EXPECT_EQ(view.logText().split('\n').size(), 5);

    view.errorCheckbox()->setChecked(true);
    view.infoCheckbox()->setChecked(false);
    EXPECT_TRUE(view.logText().isEmpty());
    view.infoCheckbox()->setChecked(true);
    view.searchField()->clear();

    view.resize(660, 460);
    const QImage image = view.grab().toImage();
    EXPECT_EQ(image.size(), QSize(660, 460) * image.devicePixelRatio());
    const QString out = qEnvironmentVariable("QUIVYX_GRAB_DIR", QStringLiteral("/tmp"));
    EXPECT_TRUE(image.save(out + "/developer-window.png"));

    view.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view.logText());

    view.recordButton()->click();  // stop: the stop line ends the session's log and stays shown
    EXPECT_FALSE(DiagnosticRecording::shared().isActive());
    EXPECT_TRUE(view.copyButton()->isEnabled());
    EXPECT_TRUE(view.logText().endsWith("[D01] DIAGNOSTIC-RECORDING stopped by user."));

    view.clearButton()->click();
    EXPECT_TRUE(view.logText().isEmpty());
    EXPECT_FALSE(DiagnosticRecording::shared().isActive());
}

TEST_F(DeveloperWindowTest, CheckupStartsASessionAndRunsOnce)
{
    std::function<void()> finish;
    int runs = 0;
    DiagnosticCheckupRegistry::setClipboardCloudCheckup([&](const QString& reason, std::function<void()> done) {
        ++runs;
        EXPECT_EQ(reason, "developer-panel");
        finish = std::move(done);
    });
    DeveloperViewController view;
    view.show();
    view.searchField()->setText("zzz");
    view.warningCheckbox()->setChecked(false);

    view.clipboardSyncCheckupButton()->click();
    EXPECT_TRUE(DiagnosticRecording::shared().isActive());
    EXPECT_TRUE(view.isClipboardSyncCheckupRunning());
    EXPECT_EQ(view.clipboardSyncCheckupButton()->text(), "Checking...");
    EXPECT_FALSE(view.clipboardSyncCheckupButton()->isEnabled());
    EXPECT_EQ(view.recordingStatusLabel()->text(), "Clipboard Cloud Checkup Running");
    EXPECT_TRUE(view.searchField()->text().isEmpty());
    EXPECT_TRUE(view.warningCheckbox()->isChecked());
    const QStringList lines = view.logText().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("DIAGNOSTIC-RECORDING auto-started for clipboard iCloud checkup. session="));
    EXPECT_TRUE(lines[1].endsWith("DIAGNOSTIC-CHECKUP requested=clipboard-icloud source=developer-panel"));

    view.clipboardSyncCheckupClicked();  // running: nothing
    EXPECT_EQ(runs, 1);
    finish();
    EXPECT_FALSE(view.isClipboardSyncCheckupRunning());
    EXPECT_EQ(view.clipboardSyncCheckupButton()->text(), "Cloud Checkup");
    EXPECT_TRUE(DiagnosticRecording::shared().isActive());  // the session stays for the user to stop

    // During a session: no second session, no auto-start line; the default check-up ends at once.
    DiagnosticCheckupRegistry::setClipboardCloudCheckup({});
    const auto session = DiagnosticRecording::shared().activeSessionID();
    view.clipboardSyncCheckupButton()->click();
    EXPECT_EQ(DiagnosticRecording::shared().activeSessionID(), session);
    EXPECT_FALSE(view.isClipboardSyncCheckupRunning());
    EXPECT_EQ(view.logText().count("auto-started"), 1);
}

TEST_F(DeveloperWindowTest, ReadsWhileThreadsLog)
{
    DeveloperViewController view;
    view.show();
    view.recordButton()->click();
    std::atomic<bool> done{false};
    std::atomic<int> written{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&done, &written, t] {
            int i = 0;
            while (!done.load())
                LogManager::logDiagnostic([=] { return QStringLiteral("thread %1 event %2").arg(t).arg(i); },
                                          "EventMonitor", std::nullopt, false),
                    ++i, ++written;
        });
    for (int i = 0; i < 50; ++i) {
        clock.scheduler.advance(200ms);
        view.reloadData();
        EXPECT_LE(view.logText().count('\n'), InMemoryLogStore::maxEntries - 1);
    }
    // On a busy machine the writers may not have filled the store yet.
    while (written.load() < InMemoryLogStore::maxEntries) std::this_thread::yield();
    done = true;
    for (auto& w : writers) w.join();
    view.reloadData();
    EXPECT_EQ(view.logText().count('\n') + 1, InMemoryLogStore::maxEntries);
}

}  // namespace
