#include "TestSupport.h"

#include "foundation/Async.h"
#include "foundation/Queues.h"
#include "foundation/Scheduler.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <future>
#include <cmath>
#include <thread>

using namespace std::chrono_literals;

TEST(VirtualScheduler, RunsDueWorkInOrder)
{
    testApp();
    ScopedVirtualScheduler virt;
    Scheduler& s = Scheduler::shared();
    ASSERT_EQ(&s, &virt.scheduler);
    QStringList log;
    const Instant start = s.uptime();
    s.after(2s, [&] { log << "two"; });
    s.after(1s, [&] { log << "one-a"; });
    s.after(1s, [&] { log << "one-b"; });
    const auto cancelled = s.after(1500ms, [&] { log << "cancelled"; });
    const auto tick = s.every(750ms, [&] { log << QStringLiteral("tick@%1").arg(toSeconds(s.uptime() - start)); });
    s.after(500ms, [&] {
        log << "half";
        s.after(250ms, [&] { log << "nested"; });  // scheduled by running work, due within this advance
    });
    s.cancel(cancelled);

    virt.scheduler.advance(400ms);
    EXPECT_TRUE(log.isEmpty());
    virt.scheduler.advance(1700ms);
    EXPECT_EQ(log, (QStringList{"half", "tick@0.75", "nested", "one-a", "one-b", "tick@1.5", "two"}));
    EXPECT_EQ(s.uptime() - start, 2100ms);
    s.cancel(tick);
    virt.scheduler.advance(10s);
    EXPECT_EQ(log.size(), 7);
    EXPECT_EQ(virt.scheduler.pendingCount(), 0);
}

TEST(VirtualScheduler, WallClockFollowsAndCanBeSet)
{
    ScopedVirtualScheduler virt;
    const QDateTime before = virt.scheduler.now();
    virt.scheduler.advance(90s);
    EXPECT_EQ(before.secsTo(virt.scheduler.now()), 90);
    const QDateTime fixed(QDate(2030, 5, 6), QTime(7, 8, 9), Qt::UTC);
    virt.scheduler.setNow(fixed);
    virt.scheduler.advance(1s);
    EXPECT_EQ(virt.scheduler.now(), fixed.addSecs(1));
    virt.scheduler.after(5s, [] {});
    EXPECT_EQ(virt.scheduler.nextDueIn(), 5s);
}

namespace {
QCoro::Task<void> sleeper(double seconds, std::stop_token token, std::optional<bool>& result)
{
    result = co_await Scheduler::shared().sleep(fromSeconds(seconds), token);
}
}  // namespace

TEST(VirtualScheduler, CancellableSleep)
{
    testApp();
    ScopedVirtualScheduler virt;
    std::optional<bool> finished, cancelled, early;
    CancellationSource source;
    sleeper(3, {}, finished);
    sleeper(3, source.stopToken(), cancelled);
    virt.scheduler.advance(1s);
    EXPECT_FALSE(finished);
    source.cancel();
    virt.scheduler.runDue();  // the cancelled sleeper resumes from the queue
    EXPECT_EQ(cancelled, false);
    virt.scheduler.advance(2s);
    EXPECT_EQ(finished, true);
    sleeper(1, source.stopToken(), early);  // already cancelled: returns at once
    EXPECT_EQ(early, false);
    EXPECT_EQ(virt.scheduler.pendingCount(), 0);
}

namespace {
// Polls every 20 ms until half a second has passed since it began.
QCoro::Task<void> halfSecondPoller(int& polls, std::optional<Duration>& took)
{
    Scheduler& clock = Scheduler::shared();
    const Instant start = clock.uptime();
    while (clock.uptime() - start < 500ms) {
        ++polls;
        co_await clock.sleep(fromSeconds(0.02));
    }
    took = clock.uptime() - start;
}
}  // namespace

// Time is whole nanoseconds: twenty-five 20 ms sleeps make exactly 0.5 s, so the loop polls
// 25 times, not a 26th.
TEST(VirtualScheduler, DelaysAddUpExactly)
{
    testApp();
    ScopedVirtualScheduler virt;
    int polls = 0;
    std::optional<Duration> took;
    halfSecondPoller(polls, took);
    virt.scheduler.advance(1s);
    EXPECT_EQ(polls, 25);
    EXPECT_EQ(took, 500ms);
}

TEST(Time, SecondsConvertToTheNearestNanosecond)
{
    const struct {
        double seconds;
        Duration expected;
    } cases[] = {
        {0.02, 20ms},
        {1.2, 1200ms},
        {1.0 / 60, 16666667ns},
        {-0.25, -250ms},
        {4e-10, 0ns},
        {6e-10, 1ns},
        {std::nan(""), 0ns},
        {1e300, Duration(9'200'000'000'000'000'000)},
        {-1e300, Duration(-9'200'000'000'000'000'000)},
    };
    for (const auto& c : cases) EXPECT_EQ(fromSeconds(c.seconds), c.expected) << c.seconds;
    EXPECT_EQ(toSeconds(1200ms), 1.2);
    EXPECT_EQ(25 * fromSeconds(0.02), 500ms);
}

TEST(Scheduler, RealSchedulerRunsOnTheMainThread)
{
    testApp();
    Scheduler& s = Scheduler::shared();
    std::atomic<int> ran{0};
    std::atomic<bool> onMain{false};
    QThread* mainThread = QThread::currentThread();
    QEventLoop loop;
    std::thread worker([&] {
        s.after(10ms, [&] {
            onMain = QThread::currentThread() == mainThread;
            ++ran;
            loop.quit();
        });
    });
    worker.join();
    const auto cancelled = s.after(5ms, [&] { ran += 100; });
    s.cancel(cancelled);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // safety net only
    loop.exec();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(onMain);
    EXPECT_GT(s.uptime().time_since_epoch(), Duration::zero());
}

TEST(Queues, SerialQueueRunsInOrderAndSyncInline)
{
    SerialQueue queue(QStringLiteral("test.queue"));
    std::vector<int> order;
    for (int i = 0; i < 100; ++i) queue.async([&order, i] { order.push_back(i); });
    bool inside = false, nested = false;
    queue.sync([&] {
        inside = queue.isCurrent();
        queue.sync([&] { nested = true; });  // already on the queue: runs at once
    });
    EXPECT_TRUE(inside);
    EXPECT_TRUE(nested);
    EXPECT_FALSE(queue.isCurrent());
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[size_t(i)], i);
}

// A lingering queue stays awake until work comes, and ends its watch as soon as it does: with a
// window of a minute, the task queued meanwhile still runs at once, in order.
TEST(Queues, SerialQueueLingersOnlyUntilWorkComes)
{
    testApp();
    SerialQueue queue(QStringLiteral("linger"));
    std::promise<void> lingering;
    std::atomic<bool> lingered{false};
    std::vector<int> order;
    QElapsedTimer timer;
    timer.start();
    queue.async([&] {
        order.push_back(1);
        lingering.set_value();
        queue.lingerForWork(std::chrono::minutes(1));
        lingered = true;
    });
    lingering.get_future().wait();
    queue.sync([&] { order.push_back(2); });
    EXPECT_TRUE(lingered);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_LT(timer.elapsed(), 30'000);
    // Nothing queued: it returns when the window ends.
    queue.sync([&] { queue.lingerForWork(std::chrono::microseconds(200)); });
}

TEST(Queues, SerialQueueDrainsOnDestruction)
{
    std::atomic<int> count{0};
    {
        SerialQueue queue(QStringLiteral("drain"));
        for (int i = 0; i < 50; ++i) queue.async([&] { ++count; });
    }
    EXPECT_EQ(count.load(), 50);
}

TEST(Queues, MainQueueFromAWorker)
{
    testApp();
    EXPECT_TRUE(MainQueue::isCurrent());
    SerialQueue queue(QStringLiteral("worker"));
    std::atomic<bool> ranOnMain{false}, asyncRan{false};
    // sync from a worker blocks the worker until the main thread ran it, so pump events meanwhile.
    std::atomic<bool> done{false};
    queue.async([&] {
        EXPECT_FALSE(MainQueue::isCurrent());
        MainQueue::sync([&] { ranOnMain = MainQueue::isCurrent(); });
        MainQueue::async([&] { asyncRan = true; });
        done = true;
    });
    while (!done || !asyncRan) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(ranOnMain);
    bool m_inline = false;
    MainQueue::sync([&] { m_inline = true; });
    EXPECT_TRUE(m_inline);
}

namespace {
QCoro::Task<void> consume(AsyncStream<int>& stream, QList<int>& out, bool& ended)
{
    for (;;) {
        auto v = co_await stream.next();  // never in the loop's condition (see Async.h)
        if (!v) break;
        out << *v;
    }
    ended = true;
}

QCoro::Task<int> delayed(double seconds, int value, std::stop_token token)
{
    const bool slept = co_await Scheduler::shared().sleep(fromSeconds(seconds), token);
    if (!slept) throw CancellationError();
    co_return value;
}

QCoro::Task<void> gather(TaskGroup<int>& group, QList<int>& out, std::exception_ptr& error)
{
    try {
        for (int v : co_await group.waitForAll()) out << v;
    } catch (...) {
        error = std::current_exception();
    }
}
}  // namespace

TEST(Async, StreamDeliversBufferedValuesThenEnds)
{
    testApp();
    bool terminated = false;
    AsyncStream<int>::Continuation continuation;
    AsyncStream<int> stream([&](AsyncStream<int>::Continuation c) {
        continuation = c;
        c.setOnTermination([&] { terminated = true; });
        c.yield(1);
        c.yield(2);
    });
    QList<int> out;
    bool ended = false;
    consume(stream, out, ended);
    EXPECT_EQ(out, (QList<int>{1, 2}));  // buffered values read at once, then it waits
    continuation.yield(3);
    EXPECT_EQ(out, (QList<int>{1, 2, 3}));
    EXPECT_FALSE(ended);
    continuation.finish();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(terminated);
    EXPECT_FALSE(continuation.yield(4));
}

TEST(Async, StreamBufferingNewestAndCancel)
{
    AsyncStream<int> stream(2);
    auto c = stream.continuation();
    bool terminated = false;
    c.setOnTermination([&] { terminated = true; });
    for (int i = 0; i < 5; ++i) c.yield(i);
    QList<int> out;
    bool ended = false;
    c.finish();
    consume(stream, out, ended);
    EXPECT_EQ(out, (QList<int>{3, 4}));
    EXPECT_TRUE(ended);
    EXPECT_TRUE(terminated);

    // Cancelling ends a consumer that waits.
    AsyncStream<int> waited;
    QList<int> none;
    bool waitedEnded = false;
    consume(waited, none, waitedEnded);
    EXPECT_FALSE(waitedEnded);
    waited.cancel();
    EXPECT_TRUE(waitedEnded);

    AsyncStream<int> cancelled;
    bool cancelTerminated = false;
    cancelled.continuation().setOnTermination([&] { cancelTerminated = true; });
    cancelled.cancel();
    EXPECT_TRUE(cancelTerminated);
    EXPECT_TRUE(cancelled.continuation().isFinished());
}

TEST(Async, TaskGroupCompletionOrderAndCancellation)
{
    testApp();
    ScopedVirtualScheduler virt;
    {
        TaskGroup<int> group;
        group.addTask([](std::stop_token t) { return delayed(3, 30, t); });
        group.addTask([](std::stop_token t) { return delayed(1, 10, t); });
        group.addTask([](std::stop_token t) { return delayed(2, 20, t); });
        QList<int> out;
        std::exception_ptr error;
        gather(group, out, error);
        virt.scheduler.advance(5s);
        EXPECT_EQ(out, (QList<int>{10, 20, 30}));
        EXPECT_FALSE(error);
        EXPECT_TRUE(group.isEmpty());
    }
    {
        TaskGroup<int> group;
        group.addTask([](std::stop_token t) { return delayed(1, 1, t); });
        group.addTask([](std::stop_token t) { return delayed(10, 2, t); });
        QList<int> out;
        std::exception_ptr error;
        gather(group, out, error);
        virt.scheduler.advance(1s);
        group.cancelAll();
        virt.scheduler.runDue();
        EXPECT_EQ(out, QList<int>{});  // the error is rethrown once all children finished
        ASSERT_TRUE(error);
        EXPECT_THROW(std::rethrow_exception(error), CancellationError);
    }
    CancellationSource source;
    auto token = source.token();
    EXPECT_NO_THROW(token.checkCancellation());
    source.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_THROW(token.checkCancellation(), CancellationError);
}
