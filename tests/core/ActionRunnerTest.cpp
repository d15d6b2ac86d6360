#include "CoreTestSupport.h"

#include "core/ActionError.h"
#include "core/ActionRunner.h"
#include "core/BuiltInActionCatalog.h"
#include "core/BuiltInActionID.h"

#include <gtest/gtest.h>

using namespace QuivyxCore;
using namespace std::chrono_literals;

namespace {

ActionDescriptor descriptor(const char* id, std::set<ActionInputKind> kinds = {ActionInputKind::text})
{
    return ActionDescriptor{QString::fromUtf8(id), QStringLiteral("T"), QStringLiteral("S"),
                            std::nullopt,          std::move(kinds),    {ActionCapability::offline}};
}

ActionResult resultFor(const QString& id, const QString& text)
{
    ActionResult result;
    result.output = ActionOutput::text(text);
    result.provenance.actionIdentifier = id;
    return result;
}

ExecutionContext contextWithTimeout(double seconds)
{
    return ExecutionContext(ActionEntryPoint::test, QStringLiteral("en"), quint64(seconds * 1e9));
}

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override { coreTestApp(); }

    // Starts consuming the run; the outcome fills in as the clock is driven.
    void start(ActionRunning& runner, const ActionDescriptor& d, const ActionInput& input, const ExecutionContext& ctx)
    {
        stream = std::make_unique<ActionProgressStream>(runner.run(d, input, ctx));
        collectRun(*stream, outcome);
    }
    void finish(double seconds = 60)
    {
        drive(
            virt.scheduler, [this] { return outcome.done; }, seconds);
    }

    ScopedVirtualScheduler virt;
    std::unique_ptr<ActionProgressStream> stream;
    RunOutcome outcome;
};

// Sleeps on the scheduler's clock; honours cancellation unless told to ignore it.
auto sleeper(double seconds, bool honourCancellation, bool* sawCancellation = nullptr)
{
    return [=](ActionInput, ExecutionContext, ActionExecuting::ProgressHandler progress,
               CancellationToken token) -> QCoro::Task<ActionResult> {
        progress(ActionProgress::running(0.5, QStringLiteral("half")));
        // A named token: GCC 12 mishandles a temporary from ?: across co_await.
        std::stop_token sleepToken;
        if (honourCancellation) sleepToken = token.stopToken();
        const bool elapsed = co_await Scheduler::shared().sleep(fromSeconds(seconds), sleepToken);
        if (sawCancellation) *sawCancellation = token.isCancelled();
        if (!elapsed) throw CancellationError();
        co_return resultFor(QStringLiteral("slow"), QStringLiteral("late"));
    };
}

}  // namespace

TEST_F(RunnerTest, BuiltInRunDeliversQueuedRunningAndCompleted)
{
    auto runner = BuiltInActionCatalog::makeRunner(QStringLiteral("en"));
    BuiltInActionCatalog catalog(QStringLiteral("en"));
    start(*runner, catalog.findExecutor(BuiltInActionID::cleanText)->descriptor(),
          ActionInput::text(QStringLiteral(" a  b ")), contextWithTimeout(30));
    finish();
    ASSERT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.error.has_value());
    ASSERT_EQ(outcome.events.size(), 4);
    EXPECT_EQ(outcome.events[0], ActionProgress::queued());
    EXPECT_EQ(outcome.events[1], ActionProgress::running(0.15));
    EXPECT_EQ(outcome.events[2], ActionProgress::running(0.9));
    ASSERT_EQ(outcome.events[3].kind(), ActionProgress::Case::completed);
    EXPECT_EQ(outcome.events[3].result()->output, ActionOutput::text(QStringLiteral("a b")));
}

TEST_F(RunnerTest, LookupAndInputKindFailures)
{
    auto executor = std::make_shared<FunctionExecutor>(descriptor("x"), sleeper(0, true));
    ActionRunner runner({executor});
    start(runner, descriptor("missing"), ActionInput::text(QString()), contextWithTimeout(1));
    finish();
    EXPECT_EQ(outcome.events, QList<ActionProgress>{ActionProgress::queued()});
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, ActionError::actionNotFound(QStringLiteral("missing")));

    // The kind check comes first, also when no executor exists.
    outcome = {};
    start(runner, descriptor("missing"), ActionInput::image({}), contextWithTimeout(1));
    finish();
    EXPECT_EQ(*outcome.error, ActionError::unsupportedInput({ActionInputKind::text}, ActionInputKind::image));
    outcome = {};
    start(runner, descriptor("x"), ActionInput::mixed({ActionInput::text(QStringLiteral("a"))}), contextWithTimeout(1));
    finish();
    EXPECT_EQ(outcome.error->errorCase(), ActionError::Case::unsupportedInput);
    EXPECT_EQ(executor->calls, 0);
}

TEST_F(RunnerTest, ExecutorEventsAndErrors)
{
    auto chatty = std::make_shared<FunctionExecutor>(
        descriptor("chatty"),
        [](ActionInput, ExecutionContext, ActionExecuting::ProgressHandler progress,
           CancellationToken) -> QCoro::Task<ActionResult> {
            progress(ActionProgress::queued());
            progress(ActionProgress::running(0.1));
            progress(ActionProgress::completed(resultFor(QStringLiteral("x"), QStringLiteral("early"))));
            progress(ActionProgress::running(0.2));
            co_return resultFor(QStringLiteral("chatty"), QStringLiteral("done"));
        });
    auto invalid =
        std::make_shared<FunctionExecutor>(descriptor("invalid"),
                                           [](ActionInput, ExecutionContext, ActionExecuting::ProgressHandler,
                                              CancellationToken) -> QCoro::Task<ActionResult> {
                                               throw ActionError::invalidInput(QStringLiteral("nope"));
                                               co_return ActionResult();
                                           });
    auto foreign = std::make_shared<FunctionExecutor>(
        descriptor("foreign"),
        [](ActionInput, ExecutionContext, ActionExecuting::ProgressHandler,
           CancellationToken) -> QCoro::Task<ActionResult> {
            throw QuivyxError(QStringLiteral("d"), 3, QStringLiteral("disk on fire"));
            co_return ActionResult();
        });
    ActionRunner runner({chatty, invalid, foreign});

    start(runner, descriptor("chatty"), ActionInput::text(QString()), contextWithTimeout(5));
    finish();
    ASSERT_EQ(outcome.events.size(), 4);
    EXPECT_EQ(outcome.events[1], ActionProgress::running(0.1));
    EXPECT_EQ(outcome.events[2], ActionProgress::running(0.2));
    EXPECT_EQ(outcome.events[3].result()->output, ActionOutput::text(QStringLiteral("done")));

    outcome = {};
    start(runner, descriptor("invalid"), ActionInput::text(QString()), contextWithTimeout(5));
    finish();
    EXPECT_EQ(*outcome.error, ActionError::invalidInput(QStringLiteral("nope")));

    outcome = {};
    start(runner, descriptor("foreign"), ActionInput::text(QString()), contextWithTimeout(5));
    finish();
    EXPECT_EQ(*outcome.error, ActionError::executionFailed(QStringLiteral("disk on fire")));
}

TEST_F(RunnerTest, TimeOutOnTheVirtualClock)
{
    bool sawCancellation = false;
    auto slow = std::make_shared<FunctionExecutor>(descriptor("slow"), sleeper(10, true, &sawCancellation));
    ActionRunner runner({slow});
    const Instant begin = virt.scheduler.uptime();
    start(runner, descriptor("slow"), ActionInput::text(QString()), contextWithTimeout(2));
    finish(30);
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(*outcome.error, ActionError::timedOut());
    EXPECT_TRUE(sawCancellation);
    EXPECT_NEAR(toSeconds(virt.scheduler.uptime() - begin), 2.0, 0.11);
    ASSERT_EQ(outcome.events.size(), 2);
    EXPECT_EQ(outcome.events[1], ActionProgress::running(0.5, QStringLiteral("half")));
}

TEST_F(RunnerTest, TimeOutWaitsForAnExecutorThatIgnoresCancellation)
{
    auto stubborn = std::make_shared<FunctionExecutor>(descriptor("stubborn"), sleeper(5, false));
    ActionRunner runner({stubborn});
    const Instant begin = virt.scheduler.uptime();
    start(runner, descriptor("stubborn"), ActionInput::text(QString()), contextWithTimeout(1));
    drive(
        virt.scheduler, [] { return false; }, 3);
    EXPECT_FALSE(outcome.done);
    finish(30);
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(*outcome.error, ActionError::timedOut());
    EXPECT_GE(virt.scheduler.uptime() - begin, 5s);
}

TEST_F(RunnerTest, ZeroTimeOut)
{
    auto slow = std::make_shared<FunctionExecutor>(descriptor("slow"), sleeper(1, true));
    ActionRunner runner(BuiltInActionCatalog::makeExecutors(QStringLiteral("en")));
    runner.registerExecutor(slow);
    start(runner, descriptor("slow"), ActionInput::text(QString()), contextWithTimeout(0));
    finish();
    EXPECT_EQ(*outcome.error, ActionError::timedOut());

    // An executor that finishes at once wins against a zero time-out.
    outcome = {};
    BuiltInActionCatalog catalog(QStringLiteral("en"));
    start(runner, catalog.findExecutor(BuiltInActionID::countText)->descriptor(),
          ActionInput::text(QStringLiteral("x")), contextWithTimeout(0));
    finish();
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_EQ(outcome.events.last().kind(), ActionProgress::Case::completed);
}

TEST_F(RunnerTest, ConsumerLeavingCancelsTheRun)
{
    bool sawCancellation = false;
    auto slow = std::make_shared<FunctionExecutor>(descriptor("slow"), sleeper(10, true, &sawCancellation));
    ActionRunner runner({slow});
    start(runner, descriptor("slow"), ActionInput::text(QString()), contextWithTimeout(30));
    drive(
        virt.scheduler, [this] { return outcome.events.size() >= 2; }, 1);
    ASSERT_EQ(outcome.events.size(), 2);
    stream->cancel();
    drive(
        virt.scheduler, [&] { return sawCancellation; }, 1);
    EXPECT_TRUE(sawCancellation);
    EXPECT_LT(virt.scheduler.nextDueIn(), Duration::zero());  // neither the executor's sleep nor the time-out is left
    EXPECT_EQ(outcome.events.size(), 2);
}

TEST_F(RunnerTest, RegistryReplacesAndRemoves)
{
    auto first =
        std::make_shared<FunctionExecutor>(descriptor("same"),
                                           [](ActionInput, ExecutionContext, ActionExecuting::ProgressHandler,
                                              CancellationToken) -> QCoro::Task<ActionResult> {
                                               co_return resultFor(QStringLiteral("same"), QStringLiteral("first"));
                                           });
    auto second =
        std::make_shared<FunctionExecutor>(descriptor("same"),
                                           [](ActionInput, ExecutionContext, ActionExecuting::ProgressHandler,
                                              CancellationToken) -> QCoro::Task<ActionResult> {
                                               co_return resultFor(QStringLiteral("same"), QStringLiteral("second"));
                                           });
    ActionRunner runner({first, second});
    EXPECT_EQ(runner.executor(QStringLiteral("same")), second);
    runner.registerExecutor(first);
    EXPECT_EQ(runner.executor(QStringLiteral("same")), first);
    runner.unregister(QStringLiteral("nothing"));
    runner.unregister(QStringLiteral("same"));
    EXPECT_EQ(runner.executor(QStringLiteral("same")), nullptr);
}
