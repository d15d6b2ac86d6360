#pragma once

#include "core/ActionError.h"
#include "core/ActionProgress.h"
#include "foundation/Async.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace QuivyxCore {

// The events of one run, buffered without limit: `queued` first, then `running` reports, then
// `completed` — or an ActionError instead of the completion. Destroying the stream or calling
// cancel() before its end tells the run that its consumer went away, which cancels the run.
class ActionProgressStream {
public:
    struct Event {
        std::optional<ActionProgress> progress;
        std::optional<ActionError> error;
    };
    using Continuation = AsyncStream<Event>::Continuation;

    ActionProgressStream();
    ActionProgressStream(ActionProgressStream&&) noexcept = default;
    ActionProgressStream& operator=(ActionProgressStream&&) noexcept = default;
    ~ActionProgressStream();

    Continuation continuation() const;

    // The next event; nullopt once the stream ended normally. Throws the ActionError that ended
    // the stream (once; afterwards the stream reads as ended).
    QCoro::Task<std::optional<ActionProgress>> next();

    void cancel();

private:
    struct State {
        AsyncStream<Event> stream;
        bool ended = false;
    };
    static QCoro::Task<std::optional<ActionProgress>> nextEvent(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

}  // namespace QuivyxCore
