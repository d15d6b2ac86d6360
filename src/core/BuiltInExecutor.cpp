#include "core/BuiltInExecutor.h"

namespace QuivyxCore {

BuiltInExecutor::BuiltInExecutor(ActionDescriptor descriptor, BuiltInTransforms::Transform transform)
    : m_descriptor(std::move(descriptor)), m_transform(transform)
{}

ActionResult BuiltInExecutor::executeNow(const ActionInput& input, const ExecutionContext& context,
                                         const ProgressHandler& progress, const CancellationToken& cancellation) const
{
    cancellation.checkCancellation();
    if (progress) progress(ActionProgress::running(0.15));
    BuiltInTransformResult transformed = m_transform(input, context);
    cancellation.checkCancellation();
    if (progress) progress(ActionProgress::running(0.9));

    ActionResult result;
    result.output = transformed.output;
    result.summary = m_descriptor.title;
    result.provenance =
        ActionProvenance{m_descriptor.id, ActionExecutorKind::builtIn, true, std::nullopt, std::nullopt};
    const auto kind = transformed.output.kind();
    if (kind == ActionInputKind::text || kind == ActionInputKind::url)
        result.availableDestinations = {ResultDestination::insert, ResultDestination::clipboard,
                                        ResultDestination::share, ResultDestination::save, ResultDestination::relay};
    else
        result.availableDestinations = {ResultDestination::clipboard, ResultDestination::share, ResultDestination::save,
                                        ResultDestination::relay};
    result.metadata = std::move(transformed.metadata);
    return result;
}

QCoro::Task<ActionResult> BuiltInExecutor::execute(ActionInput input, ExecutionContext context,
                                                   ProgressHandler progress, CancellationToken cancellation)
{
    co_return executeNow(input, context, progress, cancellation);
}

}  // namespace QuivyxCore
