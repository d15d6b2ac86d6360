#pragma once

#include "core/ActionExecuting.h"
#include "core/ActionProgressStream.h"
#include "foundation/Scheduler.h"
#include "foundation/TestSupport.h"
#include "foundation/UserDefaults.h"
#include "foundation/Uuid.h"

#include <QCoreApplication>
#include <QList>

#include <functional>
#include <optional>

// One application object for the whole executable (the scheduler and coroutines need one).
inline QCoreApplication& coreTestApp()
{
    return testApplication("core_tests");
}

// A fresh, empty defaults suite of its own for one test.
inline UserDefaults& freshSuite()
{
    return UserDefaults::suite(QStringLiteral("core-test-") + Uuid::make());
}

// What a consumer saw of one run.
struct RunOutcome {
    QList<QuivyxCore::ActionProgress> events;
    std::optional<QuivyxCore::ActionError> error;
    bool done = false;
};

inline QCoro::Task<void> collectRun(QuivyxCore::ActionProgressStream& stream, RunOutcome& outcome)
{
    try {
        // Awaited into a variable, never in the loop's condition (see foundation/Async.h).
        for (;;) {
            auto event = co_await stream.next();
            if (!event) break;
            outcome.events.append(*event);
        }
    } catch (const QuivyxCore::ActionError& e) {
        outcome.error = e;
    }
    outcome.done = true;
}

// Delivers queued work and moves the virtual clock in small steps until `until` holds or
// `seconds` have passed.
inline void drive(VirtualScheduler& scheduler, const std::function<bool()>& until, double seconds = 60,
                  double step = 0.05)
{
    for (double elapsed = 0; elapsed <= seconds; elapsed += step) {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            scheduler.runDue();
        }
        if (until()) return;
        scheduler.advance(fromSeconds(step));
    }
}

// An executor made of one function.
class FunctionExecutor : public QuivyxCore::ActionExecuting {
public:
    using Body = std::function<QCoro::Task<QuivyxCore::ActionResult>(
        QuivyxCore::ActionInput, QuivyxCore::ExecutionContext, ProgressHandler, CancellationToken)>;
    FunctionExecutor(QuivyxCore::ActionDescriptor descriptor, Body body)
        : m_descriptor(std::move(descriptor)), m_body(std::move(body))
    {}

    QuivyxCore::ActionDescriptor descriptor() const override { return m_descriptor; }
    QCoro::Task<QuivyxCore::ActionResult> execute(QuivyxCore::ActionInput input, QuivyxCore::ExecutionContext context,
                                                  ProgressHandler progress, CancellationToken cancellation) override
    {
        ++calls;
        return m_body(std::move(input), std::move(context), std::move(progress), std::move(cancellation));
    }
    int calls = 0;

private:
    QuivyxCore::ActionDescriptor m_descriptor;
    Body m_body;
};
