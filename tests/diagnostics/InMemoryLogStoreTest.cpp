#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TestSupport.h"
#include "foundation/NotificationCenter.h"

using namespace std::chrono_literals;

namespace {

LogEntry entryWithMessage(const QString& message)
{
    LogEntry entry;
    entry.message = message;
    return entry;
}

class StoreTest : public ::testing::Test, public DiagnosticsFixture {
protected:
    void SetUp() override
    {
        clock.scheduler.advance(1s);  // let the fixture's own clear notify first
        token = NotificationCenter::defaultCenter().addObserver(
            InMemoryLogStore::didUpdateLogsNotification,
            [this](const Notification&) { notifiedAt.push_back(clock.scheduler.uptime()); });
    }
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(token); }

    InMemoryLogStore store;
    NotificationCenter::Token token = 0;
    std::vector<Instant> notifiedAt;
};

TEST_F(StoreTest, KeepsTheNewest2000InOrder)
{
    for (int i = 0; i < 2000; ++i) store.addLog(entryWithMessage(QString::number(i)));
    auto logs = store.snapshot();
    ASSERT_EQ(logs.size(), 2000);
    EXPECT_EQ(logs.first().message, "0");
    EXPECT_EQ(logs.last().message, "1999");

    store.addLog(entryWithMessage("2000"));
    logs = store.snapshot();
    ASSERT_EQ(logs.size(), 2000);
    EXPECT_EQ(logs.first().message, "1");
    EXPECT_EQ(logs.last().message, "2000");
    for (int i = 0; i < logs.size(); ++i) EXPECT_EQ(logs[i].message, QString::number(i + 1));
}

TEST_F(StoreTest, ABurstGivesOneNotification200msAfterItsFirstChange)
{
    const Instant start = clock.scheduler.uptime();
    for (int i = 0; i < 100; ++i) {
        store.addLog(entryWithMessage(QString::number(i)));
        if (i % 10 == 9) clock.scheduler.advance(5ms);  // 100 appends within 50 ms
    }
    clock.scheduler.advance(140ms);
    EXPECT_TRUE(notifiedAt.empty());
    clock.scheduler.advance(20ms);
    ASSERT_EQ(notifiedAt.size(), 1u);
    EXPECT_EQ(notifiedAt[0] - start, 200ms);

    // The first change after the reset schedules the next one.
    clock.scheduler.advance(1s);
    store.addLog(entryWithMessage("later"));
    const Instant later = clock.scheduler.uptime();
    clock.scheduler.advance(300ms);
    ASSERT_EQ(notifiedAt.size(), 2u);
    EXPECT_EQ(notifiedAt[1] - later, 200ms);
}

TEST_F(StoreTest, ClearingAnEmptyStoreStillNotifies)
{
    store.clear();
    EXPECT_TRUE(store.snapshot().isEmpty());
    clock.scheduler.advance(200ms);
    EXPECT_EQ(notifiedAt.size(), 1u);
}

TEST_F(StoreTest, SnapshotSeesOwnAppendAndClearSynchronouslyEmpties)
{
    store.addLog(entryWithMessage("a"));
    EXPECT_EQ(store.snapshot().size(), 1);
    store.clearSynchronously();
    EXPECT_TRUE(store.snapshot().isEmpty());
    store.addLog(entryWithMessage("b"));
    EXPECT_EQ(store.snapshot().size(), 1);
    const auto copy = store.snapshot();
    store.addLog(entryWithMessage("c"));
    EXPECT_EQ(copy.size(), 1);  // a reader's copy never changes
}

TEST_F(StoreTest, ThreadsLogWhileAReaderTakesSnapshots)
{
    const QString session = DiagnosticRecording::shared().start();
    constexpr int threads = 6;
    constexpr int perThread = 800;
    std::atomic<bool> done{false};
    std::atomic<int> badSnapshots{0};
    std::thread reader([&] {
        while (!done.load()) {
            const auto logs = InMemoryLogStore::shared().snapshot();
            if (logs.size() > InMemoryLogStore::maxEntries) ++badSnapshots;
            // Per thread, the entries must stay in submission order.
            QHash<QString, int> last;
            for (const LogEntry& entry : logs) {
                const QStringList parts = entry.message.split(':');
                const int n = parts.value(1).toInt();
                if (last.contains(parts[0]) && last[parts[0]] >= n) ++badSnapshots;
                last[parts[0]] = n;
            }
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                LogManager::logDiagnostic([=] { return QStringLiteral("w%1:%2").arg(t).arg(i); }, "EventMonitor",
                                          std::nullopt, t % 2 == 0);
        });
    }
    for (auto& w : writers) w.join();
    done = true;
    reader.join();
    EXPECT_EQ(badSnapshots.load(), 0);
    const auto logs = InMemoryLogStore::shared().snapshot();
    EXPECT_EQ(logs.size(), InMemoryLogStore::maxEntries);
    for (const LogEntry& entry : logs) EXPECT_EQ(entry.diagnosticSessionID, session);
    EXPECT_EQ(capturedLines().size(), threads * perThread);
}

}  // namespace
