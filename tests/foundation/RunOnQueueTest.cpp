#include "TestSupport.h"

#include "foundation/Async.h"
#include "foundation/Queues.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// Awaits one submission and records what the awaiting side saw.
QCoro::Task<void> submit(SerialQueue& queue, int index, std::vector<int>& log, std::atomic<int>& inside,
                         bool& overlapped, QThread*& resumedOn, int& done)
{
    const int value = co_await runOn(queue, [&queue, index, &log, &inside, &overlapped] {
        if (inside.fetch_add(1) != 0 || !queue.isCurrent()) overlapped = true;
        QThread::usleep(500);
        log.push_back(index);
        inside.fetch_sub(1);
        return index * 10;
    });
    EXPECT_EQ(value, index * 10);
    resumedOn = QThread::currentThread();
    ++done;
}

QCoro::Task<QString> failing(SerialQueue& queue)
{
    const int never = co_await runOn(queue, []() -> int { throw std::runtime_error("broken on the queue"); });
    co_return QString::number(never);
}

QCoro::Task<QString> caught(SerialQueue& queue)
{
    try {
        const QString text = co_await failing(queue);
        co_return text;
    } catch (const std::runtime_error& error) {
        co_return QString::fromUtf8(error.what());
    }
}

QCoro::Task<int> voidThenValue(SerialQueue& queue, int& ran)
{
    co_await runOn(queue, [&ran] { ++ran; });
    const int value = co_await runOn(queue, [&ran] { return ran + 1; });
    co_return value;
}

// A coroutine started on another queue's thread awaits the first queue.
QCoro::Task<void> hopFrom(SerialQueue& target, QThread*& workedOn, QThread*& resumedOn, std::atomic<bool>& finished)
{
    co_await runOn(target, [&workedOn] { workedOn = QThread::currentThread(); });
    resumedOn = QThread::currentThread();
    finished = true;
}

}  // namespace

TEST(RunOnQueue, SubmissionsRunOneAtATimeInOrderAndResumeOnTheCaller)
{
    QCoreApplication& app = testApp();
    SerialQueue queue(QStringLiteral("test.runon"));
    constexpr int count = 8;
    std::vector<int> log;
    std::atomic<int> inside{0};
    bool overlapped = false;
    QThread* resumedOn[count] = {};
    int done = 0;
    for (int i = 0; i < count; ++i) submit(queue, i, log, inside, overlapped, resumedOn[i], done);
    QDeadlineTimer deadline(5000);
    while (done < count && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(done, count);
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(overlapped);
    for (QThread* thread : resumedOn) EXPECT_EQ(thread, app.thread());
}

TEST(RunOnQueue, ResultsExceptionsAndVoidThroughWaitForOnTheMainThread)
{
    testApp();
    SerialQueue queue(QStringLiteral("test.runon"));
    EXPECT_EQ(QCoro::waitFor(runOn(queue, [] { return QStringLiteral("answer"); })), QStringLiteral("answer"));
    EXPECT_EQ(QCoro::waitFor(caught(queue)), QStringLiteral("broken on the queue"));
    int ran = 0;
    EXPECT_EQ(QCoro::waitFor(voidThenValue(queue, ran)), 2);
    EXPECT_EQ(ran, 1);
}

TEST(RunOnQueue, ResumesOnTheThreadOfAnotherQueue)
{
    testApp();
    SerialQueue target(QStringLiteral("test.target"));
    SerialQueue caller(QStringLiteral("test.caller"));
    QThread* callerThread = nullptr;
    caller.sync([&] { callerThread = QThread::currentThread(); });
    QThread* workedOn = nullptr;
    QThread* resumedOn = nullptr;
    std::atomic<bool> finished{false};
    caller.async([&] { hopFrom(target, workedOn, resumedOn, finished); });
    QDeadlineTimer deadline(5000);
    while (!finished && !deadline.hasExpired()) QThread::msleep(1);
    ASSERT_TRUE(finished);
    EXPECT_NE(workedOn, callerThread);
    EXPECT_EQ(resumedOn, callerThread);
}

TEST(RunOnQueue, TheCallersEventLoopRunsWhileTheQueueIsBusy)
{
    testApp();
    SerialQueue queue(QStringLiteral("test.runon"));
    std::mutex mutex;
    std::condition_variable released;
    bool mainItemRan = false;
    // The work waits until an item queued on the main thread after it has run there.
    auto task = runOn(queue, [&] {
        std::unique_lock lock(mutex);
        return released.wait_for(lock, std::chrono::seconds(5), [&] { return mainItemRan; });
    });
    MainQueue::async([&] {
        std::lock_guard lock(mutex);
        mainItemRan = true;
        released.notify_all();
    });
    EXPECT_TRUE(QCoro::waitFor(task));
}

// A caller waits a short while awake, then asleep: both ways it gets the work's end, on the
// queue's thread, in order, with what the work threw.
TEST(RunOnQueue, SyncRunsOnTheQueueInOrderAndRethrowsWhetherTheWorkIsShortOrLong)
{
    testApp();
    SerialQueue queue(QStringLiteral("test.sync"));
    QThread* queueThread = nullptr;
    queue.sync([&] { queueThread = QThread::currentThread(); });
    ASSERT_NE(queueThread, QThread::currentThread());
    for (const int workMilliseconds : {0, 20}) {
        std::vector<int> log;
        queue.async([&] { log.push_back(1); });
        QThread* ranOn = nullptr;
        queue.sync([&] {
            QThread::msleep(static_cast<unsigned long>(workMilliseconds));
            ranOn = QThread::currentThread();
            log.push_back(2);
        });
        EXPECT_EQ(ranOn, queueThread) << workMilliseconds;
        EXPECT_EQ(log, (std::vector<int>{1, 2})) << workMilliseconds;
        EXPECT_THROW(queue.sync([&] {
            QThread::msleep(static_cast<unsigned long>(workMilliseconds));
            throw std::runtime_error("failed on the queue");
        }),
                     std::runtime_error)
            << workMilliseconds;
    }
}
