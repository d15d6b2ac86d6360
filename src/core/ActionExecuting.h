#pragma once

#include "core/ActionDescriptor.h"
#include "core/ActionInput.h"
#include "core/ActionProgress.h"
#include "core/ActionResult.h"
#include "core/ExecutionContext.h"
#include "foundation/Async.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace QuivyxCore {

// An executor serves one action: it publishes the action's descriptor and performs it.
class ActionExecuting {
public:
    using ProgressHandler = std::function<void(const ActionProgress&)>;

    virtual ~ActionExecuting() = default;

    virtual ActionDescriptor descriptor() const = 0;

    // Performs the action. `progress` may be called any number of times, from any thread.
    // When `cancellation` is cancelled the executor is expected to stop promptly by throwing
    // CancellationError; nothing forces it to.
    virtual QCoro::Task<ActionResult> execute(ActionInput input, ExecutionContext context, ProgressHandler progress,
                                              CancellationToken cancellation) = 0;
};

}  // namespace QuivyxCore
