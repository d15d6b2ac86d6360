#include <gtest/gtest.h>

#include "TestSupport.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Uuid.h"

namespace {

class RecordingTest : public ::testing::Test, public DiagnosticsFixture {
protected:
    void SetUp() override
    {
        token = NotificationCenter::defaultCenter().addObserver(DiagnosticRecording::didChangeNotification,
                                                                [this](const Notification& n) { posted.push_back(n); });
    }
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(token); }

    NotificationCenter::Token token = 0;
    std::vector<Notification> posted;
};

TEST_F(RecordingTest, StartAndStopAnnounceAndKeepTheLastSession)
{
    auto& recording = DiagnosticRecording::shared();
    EXPECT_FALSE(recording.isActive());

    const QString first = recording.start();
    EXPECT_TRUE(Uuid::isValid(first));
    EXPECT_EQ(first, first.toUpper());
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].object, &recording);
    EXPECT_EQ(posted[0].userInfo.value("isRecording").toBool(), true);
    EXPECT_EQ(posted[0].userInfo.value("sessionID").toString(), first);
    EXPECT_EQ(recording.activeSessionID(), first);

    const QString second = recording.start();  // replaces the running session
    EXPECT_NE(second, first);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].userInfo.value("sessionID").toString(), second);

    recording.stop();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_FALSE(posted[2].userInfo.value("isRecording").toBool());
    EXPECT_FALSE(posted[2].userInfo.contains("sessionID"));
    EXPECT_FALSE(recording.isActive());
    EXPECT_FALSE(recording.activeSessionID());
    EXPECT_EQ(recording.lastSessionID(), second);

    recording.stop();  // idle: nothing changes, nothing posted
    EXPECT_EQ(posted.size(), 3u);
    EXPECT_EQ(recording.lastSessionID(), second);
}

TEST_F(RecordingTest, NothingIsBuiltOrRecordedOutsideASession)
{
    int built = 0;
    LogManager::logDiagnostic(
        [&] {
            ++built;
            return QStringLiteral("x");
        },
        "EventMonitor", std::nullopt, false);
    LogManager::logDiagnostic(QStringLiteral("ready"), "EventMonitor", std::nullopt, false);
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(InMemoryLogStore::shared().snapshot().isEmpty());
    EXPECT_TRUE(capturedLines().isEmpty());
}

TEST_F(RecordingTest, StartEmptiesTheStoreAndStopKeepsIt)
{
    auto& recording = DiagnosticRecording::shared();
    recording.start();
    LogManager::logDiagnostic(QStringLiteral("one"), "DiagnosticSession", std::nullopt, true);
    const QString second = recording.start();
    LogManager::logDiagnostic(QStringLiteral("two"), "DiagnosticSession", std::nullopt, true);
    recording.stop();
    const auto logs = InMemoryLogStore::shared().snapshot();
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0].message, QStringLiteral("two"));
    EXPECT_EQ(logs[0].diagnosticSessionID, second);
}

TEST_F(RecordingTest, RecordCarriesTheRoutineValues)
{
    const QString session = DiagnosticRecording::shared().start();
    int built = 0;
    LogManager::logDiagnostic(
        [&] {
            ++built;
            return QStringLiteral("INPUT mouseDown clickCount=1");
        },
        "EventMonitor", std::nullopt, false);
    LogManager::logDiagnostic(QStringLiteral("DIAGNOSTIC-RECORDING started."), "DiagnosticSession",
                              QStringLiteral("op-12345678"), true);
    EXPECT_EQ(built, 1);

    const auto logs = InMemoryLogStore::shared().snapshot();
    ASSERT_EQ(logs.size(), 2);
    const LogEntry& input = logs[0];
    EXPECT_TRUE(Uuid::isValid(input.id));
    EXPECT_EQ(input.level, LogLevel::info);
    EXPECT_EQ(input.category, QStringLiteral("D02"));
    EXPECT_EQ(input.sourceApp, QStringLiteral("TextEdit"));
    EXPECT_EQ(input.sourceAppBundleID, QStringLiteral("com.apple.TextEdit"));
    EXPECT_FALSE(input.operationID);
    EXPECT_EQ(input.diagnosticSessionID, session);
    EXPECT_TRUE(input.isUserVisible);
    EXPECT_EQ(input.function, QStringLiteral("redacted"));
    EXPECT_EQ(input.file, QStringLiteral("redacted"));
    EXPECT_EQ(input.line, 0);
    EXPECT_EQ(input.timestamp, clock.scheduler.now());

    const LogEntry& own = logs[1];
    EXPECT_EQ(own.sourceApp, QStringLiteral("Quivyx"));
    EXPECT_EQ(own.sourceAppBundleID, QStringLiteral("cn.corvane.quivyx"));
    EXPECT_EQ(own.operationID, QStringLiteral("op-12345678"));
    EXPECT_NE(own.id, input.id);

    const QStringList lines = capturedLines();
    ASSERT_EQ(lines.size(), 2);
    const QString time = clock.scheduler.now().toLocalTime().toString("HH:mm:ss.zzz");
    EXPECT_EQ(lines[0], "[" + time + "] [TextEdit] [D02] INPUT mouseDown clickCount=1");
    EXPECT_EQ(lines[1], "[" + time + "] [Quivyx] [D01 [5678]] DIAGNOSTIC-RECORDING started.");
}

TEST_F(RecordingTest, NoFrontmostApplicationGivesNoSourceAndSystemInTheLine)
{
    DiagnosticRecording::shared().start();
    frontmost.reset();
    LogManager::logDiagnostic(QStringLiteral("m"), "ToolbarObserver", std::nullopt, false);
    frontmost = FrontmostApplicationInfo{QString(), QStringLiteral("org.example.nameless")};
    LogManager::logDiagnostic(QStringLiteral("m"), "ToolbarObserver", std::nullopt, false);
    const auto logs = InMemoryLogStore::shared().snapshot();
    ASSERT_EQ(logs.size(), 2);
    EXPECT_FALSE(logs[0].sourceApp || logs[0].sourceAppBundleID);
    EXPECT_EQ(logs[0].category, QStringLiteral("D04"));
    EXPECT_FALSE(logs[1].sourceApp);
    EXPECT_EQ(logs[1].sourceAppBundleID, QStringLiteral("org.example.nameless"));
    for (const QString& line : capturedLines()) EXPECT_TRUE(line.contains("] [System] [D04] m")) << line.toStdString();
}

TEST_F(RecordingTest, SessionStoppedWhileBuildingDropsTheMessage)
{
    DiagnosticRecording::shared().start();
    int built = 0;
    LogManager::logDiagnostic(
        [&] {
            ++built;
            DiagnosticRecording::shared().stop();
            return QStringLiteral("late");
        },
        "EventMonitor", std::nullopt, false);
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(InMemoryLogStore::shared().snapshot().isEmpty());
    EXPECT_TRUE(capturedLines().isEmpty());
}

}  // namespace

#include "platform/Platform.h"
#include "platform/fake/FakeWorkspace.h"

namespace {

TEST_F(RecordingTest, TheWorkspaceNamesTheFrontmostApplicationUntilItAnnouncesAChange)
{
    FakeWorkspace workspace;
    RunningApplication editor;
    editor.processIdentifier = 10;
    editor.bundleIdentifier = QStringLiteral("org.gnome.TextEditor");
    editor.localizedName = QStringLiteral("Text Editor");
    RunningApplication terminal;
    terminal.processIdentifier = 11;
    terminal.bundleIdentifier = QStringLiteral("org.gnome.Terminal");
    terminal.localizedName = QStringLiteral("Terminal");
    workspace.setApplications({editor, terminal});
    workspace.setFrontmost(10);
    const Platform saved = Platform::current();
    Platform services = saved;
    services.workspace = &workspace;
    Platform::install(services);
    LogManager::shared().setFrontmostApplicationProvider({});

    DiagnosticRecording::shared().start();
    LogManager::logDiagnostic(QStringLiteral("one"), "EventMonitor", std::nullopt, false);
    workspace.setFrontmost(11);
    LogManager::logDiagnostic(QStringLiteral("two"), "EventMonitor", std::nullopt, false);
    workspace.setFrontmost(std::nullopt);
    LogManager::logDiagnostic(QStringLiteral("three"), "EventMonitor", std::nullopt, false);
    DiagnosticRecording::shared().stop();
    Platform::install(saved);

    const auto logs = InMemoryLogStore::shared().snapshot();
    ASSERT_EQ(logs.size(), 3);
    EXPECT_EQ(logs[0].sourceApp, "Text Editor");
    EXPECT_EQ(logs[0].sourceAppBundleID, "org.gnome.TextEditor");
    EXPECT_EQ(logs[1].sourceApp, "Terminal");
    EXPECT_FALSE(logs[2].sourceApp || logs[2].sourceAppBundleID);
}

}  // namespace
