#include "actions/ClonedBuiltInAction.h"

QCoro::Task<void> ClonedBuiltInAction::perform(ActionContext context)
{
    QuivyxActionPtr source = m_sourceAction;
    co_await source->perform(std::move(context));
}

QCoro::Task<ActionAvailability> ClonedBuiltInAction::isAvailable(ActionContext context)
{
    QuivyxActionPtr source = m_sourceAction;
    const ActionAvailability answer = co_await source->isAvailable(std::move(context));
    co_return answer;
}
