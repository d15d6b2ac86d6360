// Work that throws, handed to the scheduler or a queue: the exception stops at the runner, is
// logged, and the next work runs.
#include "TestSupport.h"

#include "foundation/Queues.h"
#include "foundation/Scheduler.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Collects the program's log lines while it lives.
class LogCapture {
public:
    LogCapture()
    {
        {
            std::lock_guard lock(mutex());
            captured().clear();
        }
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const
    {
        std::lock_guard lock(mutex());
        return captured();
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard lock(mutex());
        captured() << message;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& captured()
    {
        static QStringList lines;
        return lines;
    }
    QtMessageHandler m_previous = nullptr;
};

void processEventsUntil(const std::atomic<bool>& done)
{
    for (int i = 0; i < 1000 && !done; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

TEST(WorkBoundary, AThrowingJobIsLoggedAndTheNextJobRuns)
{
    testApp();
    SerialQueue queue(QStringLiteral("com.quivyx.test.boundary"));
    ScopedVirtualScheduler* virtualClock = nullptr;
    struct Runner {
        const char* name;  // as the log line names it
        std::function<void(std::function<void()>)> post;
        std::function<void(const std::atomic<bool>&)> drain;
    };
    const Runner runners[] = {
        {"MainQueue", [](auto job) { MainQueue::async(std::move(job)); }, processEventsUntil},
        {"SerialQueue com.quivyx.test.boundary", [&](auto job) { queue.async(std::move(job)); },
         [&](const std::atomic<bool>&) { queue.sync([] {}); }},
        {"Scheduler", [](auto job) { Scheduler::real().after(Duration::zero(), std::move(job)); }, processEventsUntil},
        {"Scheduler", [&](auto job) { virtualClock->scheduler.after(1s, std::move(job)); },
         [&](const std::atomic<bool>&) { virtualClock->scheduler.advance(1s); }},
    };
    int index = 0;
    for (const Runner& runner : runners) {
        ScopedVirtualScheduler clock;
        virtualClock = &clock;
        LogCapture log;
        std::atomic<bool> nextRan{false};
        const QString message = QStringLiteral("broken job %1").arg(index++);
        runner.post([message] { throw std::runtime_error(message.toStdString()); });
        runner.post([&] { nextRan = true; });
        runner.drain(nextRan);
        EXPECT_TRUE(nextRan) << runner.name;
        EXPECT_TRUE(log.lines().contains(
            QStringLiteral("Uncaught exception in work run by %1: %2").arg(QLatin1String(runner.name), message)))
            << runner.name << ": " << log.lines().join(QLatin1Char('\n')).toStdString();
    }
    // Not a standard exception either: still stopped and named as such.
    LogCapture log;
    std::atomic<bool> nextRan{false};
    MainQueue::async([] { throw 42; });
    MainQueue::async([&] { nextRan = true; });
    processEventsUntil(nextRan);
    EXPECT_TRUE(nextRan);
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("Uncaught exception in work run by MainQueue: an exception of unknown type")));
}

TEST(WorkBoundary, SyncWorkThrowsToTheWaitingCaller)
{
    testApp();
    SerialQueue queue(QStringLiteral("com.quivyx.test.sync"));
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("refused"); }), std::runtime_error);
    bool ran = false;
    queue.sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}
