#include "core/ActionRunner.h"

#include "foundation/Scheduler.h"

#include <atomic>
#include <exception>
#include <stop_token>

namespace QuivyxCore {

namespace {

using Continuation = ActionProgressStream::Continuation;
using Event = ActionProgressStream::Event;

QCoro::Task<ActionResult> timeoutChild(double seconds, std::stop_token token)
{
    const bool elapsed = co_await Scheduler::shared().sleep(fromSeconds(seconds), token);
    if (!elapsed) throw CancellationError();
    throw ActionError::timedOut();
}

// The executor against the time-out. The loser is cancelled and awaited before the race ends,
// so a late result of an executor that ignores cancellation is discarded.
QCoro::Task<ActionResult> race(std::shared_ptr<ActionExecuting> executor, ActionInput input, ExecutionContext context,
                               Continuation continuation, CancellationToken runCancellation)
{
    TaskGroup<ActionResult> group;
    std::stop_callback onRunCancelled(runCancellation.stopToken(), [&group] { group.cancelAll(); });

    ActionExecuting::ProgressHandler progress = [continuation](const ActionProgress& event) {
        if (event.kind() == ActionProgress::Case::running) continuation.yield(Event{event, std::nullopt});
    };
    group.addTask([executor, input, context, progress](std::stop_token token) {
        return executor->execute(input, context, progress, CancellationToken(token));
    });
    const double seconds = double(context.timeoutNanoseconds) / 1e9;
    group.addTask([seconds](std::stop_token token) { return timeoutChild(seconds, token); });

    std::optional<ActionResult> result;
    std::exception_ptr error;
    try {
        result = co_await group.next();
    } catch (...) {
        error = std::current_exception();
    }
    group.cancelAll();
    while (!group.isEmpty()) {
        try {
            co_await group.next();
        } catch (...) {}
    }
    if (error) std::rethrow_exception(error);
    if (!result) throw ActionError::executionFailed(QStringLiteral("The executor produced no result."));
    co_return std::move(*result);
}

QCoro::Task<void> runTask(ActionRunner* runner, std::shared_ptr<ActionRunner> keepAlive, ActionDescriptor descriptor,
                          ActionInput input, ExecutionContext context, Continuation continuation,
                          std::shared_ptr<CancellationSource> cancellation, std::shared_ptr<std::atomic_bool> ending)
{
    std::optional<ActionError> failure;
    try {
        if (!descriptor.supports(input))
            throw ActionError::unsupportedInput(descriptor.supportedInputKinds, input.kind());
        auto executor = runner->executor(descriptor.id);
        keepAlive.reset();
        if (!executor) throw ActionError::actionNotFound(descriptor.id);
        const CancellationToken runToken = cancellation->token();
        ActionResult result = co_await race(executor, input, context, continuation, runToken);
        cancellation->token().checkCancellation();
        ending->store(true);
        continuation.yield(Event{ActionProgress::completed(std::move(result)), std::nullopt});
        continuation.finish();
        co_return;
    } catch (const CancellationError&) {
        failure = ActionError::cancelled();
    } catch (const ActionError& e) {
        failure = e;
    } catch (const QuivyxError& e) {
        failure = ActionError::executionFailed(e.description);
    } catch (const std::exception& e) {
        failure = ActionError::executionFailed(QString::fromUtf8(e.what()));
    } catch (...) {
        failure = ActionError::executionFailed(QStringLiteral("Unknown error."));
    }
    ending->store(true);
    continuation.yield(Event{std::nullopt, *failure});
    continuation.finish();
}

}  // namespace

ActionRunner::ActionRunner(const QList<std::shared_ptr<ActionExecuting>>& executors)
{
    for (const auto& executor : executors) {
        if (executor) m_executors[executor->descriptor().id] = executor;
    }
}

void ActionRunner::registerExecutor(std::shared_ptr<ActionExecuting> executor)
{
    if (!executor) return;
    const QString id = executor->descriptor().id;
    std::lock_guard lock(m_lock);
    m_executors[id] = std::move(executor);
}

void ActionRunner::unregister(const QString& identifier)
{
    std::lock_guard lock(m_lock);
    m_executors.erase(identifier);
}

std::shared_ptr<ActionExecuting> ActionRunner::executor(const QString& identifier) const
{
    std::lock_guard lock(m_lock);
    auto it = m_executors.find(identifier);
    return it == m_executors.end() ? nullptr : it->second;
}

ActionProgressStream ActionRunner::run(ActionDescriptor descriptor, ActionInput input, ExecutionContext context)
{
    ActionProgressStream stream;
    auto continuation = stream.continuation();
    continuation.yield(Event{ActionProgress::queued(), std::nullopt});

    auto cancellation = std::make_shared<CancellationSource>();
    auto ending = std::make_shared<std::atomic_bool>(false);
    // The consumer went away before the end: cancel the run. A normal end does nothing.
    continuation.setOnTermination([cancellation, ending] {
        if (!ending->load()) cancellation->cancel();
    });
    runTask(this, weak_from_this().lock(), std::move(descriptor), std::move(input), std::move(context), continuation,
            cancellation, ending);
    return stream;
}

}  // namespace QuivyxCore
