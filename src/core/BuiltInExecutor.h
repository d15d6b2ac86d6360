#pragma once

#include "core/ActionExecuting.h"
#include "core/BuiltInTransforms.h"

namespace QuivyxCore {

// One built-in utility: its descriptor and its synchronous transform.
class BuiltInExecutor : public ActionExecuting {
public:
    BuiltInExecutor(ActionDescriptor descriptor, BuiltInTransforms::Transform transform);

    ActionDescriptor descriptor() const override { return m_descriptor; }

    // Reports running 0.15, transforms, reports running 0.9 and returns the result titled
    // with the descriptor's title. Cancellation before or after the transform throws.
    QCoro::Task<ActionResult> execute(ActionInput input, ExecutionContext context, ProgressHandler progress,
                                      CancellationToken cancellation) override;

    // The same work without a coroutine, for callers that run it on their own thread.
    ActionResult executeNow(const ActionInput& input, const ExecutionContext& context, const ProgressHandler& progress,
                            const CancellationToken& cancellation = {}) const;

private:
    ActionDescriptor m_descriptor;
    BuiltInTransforms::Transform m_transform;
};

}  // namespace QuivyxCore
