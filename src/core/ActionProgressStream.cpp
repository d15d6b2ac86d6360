#include "core/ActionProgressStream.h"

namespace QuivyxCore {

ActionProgressStream::ActionProgressStream() : m_state(std::make_shared<State>()) {}

ActionProgressStream::~ActionProgressStream()
{
    cancel();
}

ActionProgressStream::Continuation ActionProgressStream::continuation() const
{
    return m_state->stream.continuation();
}

QCoro::Task<std::optional<ActionProgress>> ActionProgressStream::next()
{
    return nextEvent(m_state);
}

QCoro::Task<std::optional<ActionProgress>> ActionProgressStream::nextEvent(std::shared_ptr<State> state)
{
    if (state->ended) co_return std::nullopt;
    auto event = co_await state->stream.next();
    if (!event) {
        state->ended = true;
        co_return std::nullopt;
    }
    if (event->error) {
        state->ended = true;
        throw *event->error;
    }
    co_return event->progress;
}

void ActionProgressStream::cancel()
{
    if (m_state) m_state->stream.cancel();
}

}  // namespace QuivyxCore
