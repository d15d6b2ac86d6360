#include "FeedbackTestSupport.h"

#include "actions/model/BuiltInActionCloneConfig.h"
#include "feedback/CompressionBatchTracker.h"
#include "feedback/CompressionTaskScheduler.h"
#include "feedback/model/CompressionTaskEvent.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "settings/PreferencesManager.h"

#include <QThread>

#include <qcoro/qcorotask.h>

#include <random>
#include <set>

using namespace std::chrono_literals;

namespace {

BuiltInActionCloneConfig fileTaskClone(const QString& id, const QString& source)
{
    BuiltInActionCloneConfig clone;
    clone.id = id;
    clone.sourceActionIdentifier = source;
    return clone;
}

}  // namespace

TEST(FileTaskModel, KindsOfActionsFollowClonesToTheirBuiltInBase)
{
    const QList<BuiltInActionCloneConfig> clones = {
        fileTaskClone(QStringLiteral("com.Quivyx.actions.clone.v1"),
                      QStringLiteral("com.Quivyx.actions.compress_video")),
        fileTaskClone(QStringLiteral("com.Quivyx.actions.clone.v2"), QStringLiteral("com.Quivyx.actions.clone.v1")),
        fileTaskClone(QStringLiteral("com.Quivyx.actions.clone.i1"),
                      QStringLiteral("com.Quivyx.actions.remove_image_background")),
    };
    CloneRegistry::setLookup([clones](const QString& id) { return BuiltInActionCloneConfig::find(id, clones); });
    const std::pair<const char*, std::optional<CompressionTaskKind>> cases[] = {
        {"com.Quivyx.actions.compress_image", CompressionTaskKind::image},
        {"com.Quivyx.actions.convert_image_format", CompressionTaskKind::image},
        {"com.Quivyx.actions.remove_image_background", CompressionTaskKind::image},
        {"com.Quivyx.actions.compress_video", CompressionTaskKind::video},
        {"com.Quivyx.actions.clone.v1", CompressionTaskKind::video},
        {"com.Quivyx.actions.clone.v2", CompressionTaskKind::video},
        {"com.Quivyx.actions.clone.i1", CompressionTaskKind::image},
        {"com.Quivyx.actions.clone.missing", std::nullopt},
        {"plugin.file_operation", std::nullopt},
        {"", std::nullopt},
        {"com.Quivyx.actions.translate", std::nullopt},
    };
    for (const auto& [id, kind] : cases) EXPECT_EQ(compressionTaskKindForAction(QString::fromLatin1(id)), kind) << id;
    CloneRegistry::setLookup({});

    EXPECT_EQ(fromString<CompressionBatchItemStatus>(QStringLiteral("Completed")), std::nullopt);
    EXPECT_EQ(fromString<CompressionBatchItemStatus>(QStringLiteral("conflicted")),
              CompressionBatchItemStatus::conflicted);
    EXPECT_EQ(fromString<CompressionFileTaskActionKind>(QStringLiteral("undoMoves")),
              CompressionFileTaskActionKind::undoMoves);
    EXPECT_FALSE(isFinal(CompressionBatchItemStatus::conflicted));
    EXPECT_TRUE(isFinal(CompressionBatchItemStatus::skipped));
}

TEST_F(FeedbackTest, FileTaskEventsArriveOnTheMainThreadAndOnlyEventsAreRecognised)
{
    QList<CompressionTaskEventPtr> received;
    QList<QThread*> threads;
    int otherObjects = 0;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    NotificationObservation observation(
        center, center.addObserver(compressionTaskDidChangeNotificationName, [&](const Notification& n) {
            threads << QThread::currentThread();
            if (CompressionTaskEventPtr event = compressionTaskEvent(n))
                received << event;
            else
                ++otherObjects;
        }));
    auto event = std::make_shared<CompressionTaskEvent>();
    event->fileName = QStringLiteral("a.png");
    const CompressionTaskEventPtr posted = event;
    std::unique_ptr<QThread> worker(QThread::create([posted] { postCompressionTaskDidChange(posted); }));
    worker->start();
    worker->wait();
    EXPECT_TRUE(received.isEmpty());  // queued: not delivered before the post returned
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], posted);
    EXPECT_EQ(threads.value(0), QCoreApplication::instance()->thread());

    int somethingElse = 5;
    center.post(compressionTaskDidChangeNotificationName, &somethingElse);
    EXPECT_EQ(otherObjects, 1);
    EXPECT_EQ(received.size(), 1);
}

TEST(FileTaskTracker, ItemsMoveToOneFinalStatusAndTotalsFollow)
{
    CompressionBatchTracker empty({});
    EXPECT_EQ(empty.snapshot().progress, 0);
    EXPECT_EQ(empty.snapshot().savedRatio, std::nullopt);
    EXPECT_EQ(empty.snapshot(1.0).progress, 1);

    CompressionBatchTracker tracker({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")});
    // Progress: clamped below 1, never down, NaN ignored; a queued item becomes processing.
    EXPECT_EQ(tracker.updateProgress(0, 1.5).batchItems[0].status, CompressionBatchItemStatus::processing);
    EXPECT_DOUBLE_EQ(tracker.snapshot().progress, 0.99 / 3);
    tracker.updateProgress(1, 0.6);
    tracker.updateProgress(1, 0.4);
    tracker.updateProgress(1, std::nan(""));
    tracker.updateProgress(2, -0.2);
    EXPECT_DOUBLE_EQ(tracker.snapshot().progress, (0.99 + 0.6 + 0) / 3);

    CompressionBatchSnapshot s = tracker.markCompleted(0, QStringLiteral("a-small.png"), 1000, 250);
    EXPECT_EQ(s.completedCount, 1);
    EXPECT_EQ(s.savedRatio, 0.75);
    EXPECT_EQ(s.batchItems[0].outputFileName, QStringLiteral("a-small.png"));
    // Completing the same index again counts once; progress on a final item changes nothing.
    s = tracker.markCompleted(0, QStringLiteral("again.png"), 5000, 1);
    tracker.updateProgress(0, 0.1);
    EXPECT_EQ(s.completedCount, 1);
    EXPECT_EQ(s.totalInputBytes, 1000);

    // Skipping without an output size adds the input to both totals.
    s = tracker.markSkipped(1, 100, std::nullopt, QStringLiteral("already small"));
    EXPECT_EQ(s.skippedCount, 1);
    EXPECT_EQ(s.totalInputBytes, 1100);
    EXPECT_EQ(s.totalOutputBytes, 350);
    EXPECT_DOUBLE_EQ(*s.savedRatio, (1100.0 - 350.0) / 1100.0);
    EXPECT_EQ(s.batchItems[1].detailText, QStringLiteral("already small"));
    EXPECT_EQ(s.batchItems[1].outputBytes, 100);

    // A failure counts neither as completed nor skipped and keeps its sizes out.
    s = tracker.markFailed(2, QStringLiteral("unreadable"));
    EXPECT_EQ(s.completedCount, 1);
    EXPECT_EQ(s.skippedCount, 1);
    EXPECT_EQ(s.totalInputBytes, 1100);
    EXPECT_EQ(s.batchItems[2].errorMessage, QStringLiteral("unreadable"));
    EXPECT_DOUBLE_EQ(s.progress, 1.0);

    // Outside the list: nothing changes.
    EXPECT_EQ(tracker.markFailed(7, QStringLiteral("x")), tracker.snapshot());
    EXPECT_EQ(tracker.markProcessing(-1).batchItems, tracker.batchItemsSnapshot());
}

TEST(FileTaskTracker, ManyThreadsNeitherLoseNorDoubleCountAFile)
{
    const int files = 400;
    QStringList names;
    for (int i = 0; i < files; ++i) names << QStringLiteral("f%1.jpg").arg(i);
    CompressionBatchTracker tracker(names);
    // Eight threads each try to finish every file; each file's final status is fixed by its index.
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back(QThread::create([&tracker, t, files] {
            for (int k = 0; k < files; ++k) {
                const int i = (k * 7 + t * 53) % files;
                tracker.updateProgress(i, 0.5);
                if (i % 3 == 0)
                    tracker.markCompleted(i, QStringLiteral("out"), 100, 40);
                else if (i % 3 == 1)
                    tracker.markSkipped(i, 100, 90, QStringLiteral("small"));
                else
                    tracker.markFailed(i, QStringLiteral("bad"));
            }
        }));
        threads.back()->start();
    }
    for (auto& thread : threads) thread->wait();
    const CompressionBatchSnapshot s = tracker.snapshot();
    const qint64 completed = (files + 2) / 3;  // indices ≡ 0 (mod 3)
    const qint64 skipped = (files + 1) / 3;    // indices ≡ 1
    EXPECT_EQ(s.completedCount, completed);
    EXPECT_EQ(s.skippedCount, skipped);
    EXPECT_EQ(s.totalInputBytes, 100 * (completed + skipped));
    EXPECT_EQ(s.totalOutputBytes, 40 * completed + 90 * skipped);
    EXPECT_DOUBLE_EQ(s.progress, 1.0);
}

class FileTaskSchedulerTest : public FeedbackTest {
protected:
    FileTaskSchedulerTest() { clearLimits(); }
    ~FileTaskSchedulerTest() override { clearLimits(); }
    static void clearLimits()
    {
        PreferencesManager::shared().userDefaults.remove(QStringLiteral("imageCompressionSettings"));
        PreferencesManager::shared().userDefaults.remove(QStringLiteral("videoCompressionSettings"));
    }
    static void setImageLimit(qint64 limit)
    {
        ImageCompressionSettings settings = PreferencesManager::shared().imageCompressionSettings();
        settings.maxConcurrentTasks = limit;
        PreferencesManager::shared().setImageCompressionSettings(settings);
    }

    // Takes a slot and holds it until `release` is set.
    QCoro::Task<void> holdSlot(CompressionTaskScheduler& scheduler, CompressionTaskKind kind, int& holding,
                               bool& release)
    {
        CompressionTaskSlot slot = co_await scheduler.acquire(kind);
        ++holding;
        while (!release) {
            auto tick = Scheduler::shared().sleep(100ms);
            co_await tick;
        }
        --holding;
    }
    void run(double seconds)
    {
        for (double t = 0; t < seconds; t += 0.1) advance(100ms);
    }
};

TEST_F(FileTaskSchedulerTest, LimitsComeFromTheSettingsClamped)
{
    const std::pair<qint64, qint64> limits[] = {{0, 1}, {-4, 1}, {1, 1}, {3, 3}, {8, 8}, {12, 8}};
    for (const auto& [stored, expected] : limits) {
        setImageLimit(stored);
        EXPECT_EQ(CompressionTaskScheduler::settingsLimit(CompressionTaskKind::image), expected) << stored;
    }
    UserDefaults& defaults = PreferencesManager::shared().userDefaults;
    defaults.set(QStringLiteral("imageCompressionSettings"), QByteArray(R"({"quality":0.5})"));
    EXPECT_EQ(CompressionTaskScheduler::settingsLimit(CompressionTaskKind::image), 1);
    defaults.set(QStringLiteral("videoCompressionSettings"), QByteArray("not json"));
    EXPECT_EQ(CompressionTaskScheduler::settingsLimit(CompressionTaskKind::video), 1);
    EXPECT_EQ(CompressionTaskScheduler::settingsLimit(CompressionTaskKind::fileOperation), 1);
}

TEST_F(FileTaskSchedulerTest, ThirdCallerWaitsForARelease)
{
    setImageLimit(2);
    CompressionTaskScheduler scheduler;
    int holding = 0;
    bool releaseFirst = false, releaseRest = false;
    auto a = holdSlot(scheduler, CompressionTaskKind::image, holding, releaseFirst);
    auto b = holdSlot(scheduler, CompressionTaskKind::image, holding, releaseRest);
    auto c = holdSlot(scheduler, CompressionTaskKind::image, holding, releaseRest);
    // Another kind never waits for this one.
    auto v = holdSlot(scheduler, CompressionTaskKind::video, holding, releaseRest);
    run(0.5);
    EXPECT_EQ(holding, 3);
    EXPECT_EQ(scheduler.activeCount(CompressionTaskKind::image), 2);
    EXPECT_EQ(scheduler.waitingCount(CompressionTaskKind::image), 1);
    releaseFirst = true;
    run(0.5);
    EXPECT_TRUE(a.isReady());
    EXPECT_EQ(holding, 3);
    EXPECT_EQ(scheduler.waitingCount(CompressionTaskKind::image), 0);
    releaseRest = true;
    run(0.5);
    EXPECT_EQ(holding, 0);
    EXPECT_EQ(scheduler.activeCount(CompressionTaskKind::image), 0);
    EXPECT_EQ(scheduler.activeCount(CompressionTaskKind::video), 0);
}

TEST_F(FileTaskSchedulerTest, RaisingTheLimitLetsTheQueuedBatchRunSideBySide)
{
    setImageLimit(1);
    CompressionTaskScheduler scheduler;
    int holding = 0;
    bool releaseFirst = false, releaseRest = false;
    auto first = holdSlot(scheduler, CompressionTaskKind::image, holding, releaseFirst);
    std::vector<QCoro::Task<void>> queued;
    for (int i = 0; i < 4; ++i) queued.push_back(holdSlot(scheduler, CompressionTaskKind::image, holding, releaseRest));
    run(0.3);
    EXPECT_EQ(holding, 1);
    EXPECT_EQ(scheduler.waitingCount(CompressionTaskKind::image), 4);

    // The user raises the limit: the line moves up to it at once, without any release.
    setImageLimit(3);
    run(0.3);
    EXPECT_EQ(holding, 3);
    EXPECT_EQ(scheduler.waitingCount(CompressionTaskKind::image), 2);
    // One release lets in as many as the limit allows again.
    setImageLimit(5);
    releaseFirst = true;
    run(0.3);
    EXPECT_EQ(holding, 4);
    EXPECT_EQ(scheduler.waitingCount(CompressionTaskKind::image), 0);
    releaseRest = true;
    run(0.3);
    EXPECT_EQ(holding, 0);
    EXPECT_EQ(scheduler.activeCount(CompressionTaskKind::image), 0);
}

TEST_F(FileTaskSchedulerTest, ASlotGoesBackWhenTheWorkThrows)
{
    CompressionTaskScheduler scheduler([](CompressionTaskKind) { return 1; });
    bool failNow = false;
    auto failing = [&]() -> QCoro::Task<void> {
        CompressionTaskSlot slot = co_await scheduler.acquire(CompressionTaskKind::fileOperation);
        while (!failNow) {
            auto tick = Scheduler::shared().sleep(100ms);
            co_await tick;
        }
        throw std::runtime_error("disk gone");
    };
    auto failed = [&]() -> QCoro::Task<bool> {
        try {
            co_await failing();
        } catch (const std::runtime_error&) {
            co_return true;
        }
        co_return false;
    }();
    int holding = 0;
    bool release = false;
    auto next = holdSlot(scheduler, CompressionTaskKind::fileOperation, holding, release);
    run(0.3);
    EXPECT_EQ(holding, 0);
    EXPECT_EQ(scheduler.waitingCount(CompressionTaskKind::fileOperation), 1);
    failNow = true;
    run(0.3);
    EXPECT_TRUE(failed.isReady());
    EXPECT_EQ(holding, 1);  // the failed file's slot went to the next in line
    release = true;
    run(0.3);
    EXPECT_EQ(scheduler.activeCount(CompressionTaskKind::fileOperation), 0);
}

TEST_F(FileTaskSchedulerTest, ManyConcurrentFilesStayWithinTheLimitAndCountEachFileOnce)
{
    setImageLimit(3);
    CompressionTaskScheduler scheduler;
    const int files = 60;
    QStringList names;
    for (int i = 0; i < files; ++i) names << QStringLiteral("img%1.png").arg(i);
    CompressionBatchTracker tracker(names);
    int running = 0, maxRunning = 0;
    std::mt19937 random(7);
    std::vector<double> durations;
    for (int i = 0; i < files; ++i) durations.push_back(0.1 * (1 + random() % 5));

    auto work = [&](int i) -> QCoro::Task<void> {
        CompressionTaskSlot slot = co_await scheduler.acquire(CompressionTaskKind::image);
        maxRunning = std::max(maxRunning, ++running);
        tracker.markProcessing(i);
        co_await Scheduler::shared().sleep(fromSeconds(durations[i] / 2));
        tracker.updateProgress(i, 0.5);
        co_await Scheduler::shared().sleep(fromSeconds(durations[i] / 2));
        if (i % 4 == 3)
            tracker.markFailed(i, QStringLiteral("bad"));
        else if (i % 4 == 2)
            tracker.markSkipped(i, 1000, std::nullopt, QStringLiteral("small"));
        else
            tracker.markCompleted(i, names[i], 1000, 400);
        --running;
    };
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < files; ++i) tasks.push_back(work(i));
    run(20);
    for (auto& task : tasks) EXPECT_TRUE(task.isReady());
    EXPECT_EQ(maxRunning, 3);
    EXPECT_EQ(running, 0);
    const CompressionBatchSnapshot s = tracker.snapshot();
    EXPECT_EQ(s.completedCount, 30);
    EXPECT_EQ(s.skippedCount, 15);
    EXPECT_EQ(s.totalInputBytes, 45 * 1000);
    EXPECT_EQ(s.totalOutputBytes, 30 * 400 + 15 * 1000);
    EXPECT_EQ(std::count_if(s.batchItems.begin(), s.batchItems.end(),
                            [](const CompressionBatchItem& item) { return isFinal(item.status); }),
              files);
    EXPECT_EQ(scheduler.activeCount(CompressionTaskKind::image), 0);
}
