#pragma once

#include "foundation/QuivyxError.h"

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

class QThread;
class SerialQueue;

// Cancellation, task groups and event streams for coroutine code on QCoro::Task, which has
// none of them. A coroutine that awaits one of these resumes on the thread it awaited on.
//
// GCC 12 miscompiles a QCoro::Task awaited directly in an if/while condition
// (`if (co_await f())`): the awaiting frame is corrupted when the task finishes. Await into a
// variable first: `const bool ok = co_await f(); if (ok) ...`. It may also destroy a temporary
// awaiter twice, so the awaiters here are trivially destructible.

namespace AsyncDetail {
// Resumes h on `thread`: at once when that is the current thread, else queued to its event loop.
void resumeOn(QThread* thread, std::coroutine_handle<> h);
// Always queued to the thread's event loop (for wake-ups that may come from inside await_suspend).
void resumeLater(QThread* thread, std::coroutine_handle<> h);
QThread* currentThread();

// Runs *work on the queue, then resumes the awaiting coroutine on the thread it awaited on. Both
// pointers are into the awaiting frame, which stays suspended until the work has run.
struct QueueHop {
    SerialQueue* queue;
    std::function<void()>* work;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

template <typename R>
struct Outcome {
    std::optional<R> value;
    std::exception_ptr error;
    template <typename F>
    void capture(F& fn)
    {
        try {
            value.emplace(fn());
        } catch (...) {
            error = std::current_exception();
        }
    }
    R take()
    {
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct Outcome<void> {
    std::exception_ptr error;
    template <typename F>
    void capture(F& fn)
    {
        try {
            fn();
        } catch (...) {
            error = std::current_exception();
        }
    }
    void take()
    {
        if (error) std::rethrow_exception(error);
    }
};
}  // namespace AsyncDetail

// Runs fn on the serial queue, after everything submitted to it before, and resumes the awaiting
// coroutine on its own thread with fn's result or exception. The caller is suspended, never
// blocked; the queue's thread is busy for as long as fn runs. A caller thread without an event
// loop (a bare std::thread) is resumed on the queue's thread instead.
template <typename F>
auto runOn(SerialQueue& queue, F fn) -> QCoro::Task<std::invoke_result_t<F&>>
{
    using R = std::invoke_result_t<F&>;
    AsyncDetail::Outcome<R> outcome;
    std::function<void()> work = [&fn, &outcome] { outcome.capture(fn); };
    co_await AsyncDetail::QueueHop{&queue, &work};
    if constexpr (std::is_void_v<R>) {
        outcome.take();
    } else {
        co_return outcome.take();
    }
}

// The consumer side of a cancellation: cheap to copy, default-constructed never cancels.
class CancellationToken {
public:
    CancellationToken() = default;
    explicit CancellationToken(std::stop_token token) : m_token(std::move(token)) {}
    bool isCancelled() const { return m_token.stop_requested(); }
    // Throws CancellationError when cancelled (Swift's Task.checkCancellation()).
    void checkCancellation() const
    {
        if (isCancelled()) throw CancellationError();
    }
    const std::stop_token& stopToken() const { return m_token; }
    operator std::stop_token() const { return m_token; }

private:
    std::stop_token m_token;
};

class CancellationSource {
public:
    void cancel() { m_source.request_stop(); }
    bool isCancelled() const { return m_source.stop_requested(); }
    CancellationToken token() const { return CancellationToken(m_source.get_token()); }
    std::stop_token stopToken() const { return m_source.get_token(); }

private:
    std::stop_source m_source;
};

// Swift's AsyncStream: a producer yields values through a Continuation, one consumer awaits
// next(). Values are buffered (unbounded, or only the newest `bufferingNewest` ones). When the
// stream or its consumer goes away, or the producer finishes, onTermination runs once.
template <typename T>
class AsyncStream {
    struct State {
        std::mutex mutex;
        std::deque<T> buffer;
        size_t limit = 0;
        bool finished = false;
        bool terminated = false;
        std::coroutine_handle<> waiter;
        QThread* waiterThread = nullptr;
        std::function<void()> onTermination;

        // Called with the mutex held; returns what to do after unlocking.
        std::function<void()> terminateLocked()
        {
            finished = true;
            if (terminated) return {};
            terminated = true;
            return std::exchange(onTermination, {});
        }
    };

public:
    class Continuation {
    public:
        Continuation() = default;
        // Returns false when the stream is finished and the value was dropped.
        bool yield(T value) const
        {
            std::unique_lock lock(m_state->mutex);
            if (m_state->finished) return false;
            m_state->buffer.push_back(std::move(value));
            if (m_state->limit > 0 && m_state->buffer.size() > m_state->limit) m_state->buffer.pop_front();
            wake(lock);
            return true;
        }
        void finish() const
        {
            std::unique_lock lock(m_state->mutex);
            auto onTermination = m_state->terminateLocked();
            wake(lock);
            if (onTermination) onTermination();
        }
        bool isFinished() const
        {
            std::lock_guard lock(m_state->mutex);
            return m_state->finished;
        }
        void setOnTermination(std::function<void()> fn) const
        {
            std::unique_lock lock(m_state->mutex);
            if (m_state->terminated) {
                lock.unlock();
                if (fn) fn();
                return;
            }
            m_state->onTermination = std::move(fn);
        }

    private:
        friend class AsyncStream;
        explicit Continuation(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        void wake(std::unique_lock<std::mutex>& lock) const
        {
            auto h = std::exchange(m_state->waiter, {});
            QThread* thread = m_state->waiterThread;
            lock.unlock();
            if (h) AsyncDetail::resumeOn(thread, h);
        }
        std::shared_ptr<State> m_state;
    };

    explicit AsyncStream(size_t bufferingNewest = 0) : m_state(std::make_shared<State>())
    {
        m_state->limit = bufferingNewest;
    }
    // Swift's AsyncStream { continuation in ... }: build runs at once with the continuation.
    explicit AsyncStream(const std::function<void(Continuation)>& build, size_t bufferingNewest = 0)
        : AsyncStream(bufferingNewest)
    {
        build(continuation());
    }
    AsyncStream(AsyncStream&&) noexcept = default;
    AsyncStream& operator=(AsyncStream&&) noexcept = default;
    ~AsyncStream() { cancel(); }

    Continuation continuation() const { return Continuation(m_state); }

    // The consumer stops listening: the stream finishes, a waiting next() ends with nullopt and
    // onTermination runs.
    void cancel()
    {
        if (!m_state) return;
        std::unique_lock lock(m_state->mutex);
        m_state->buffer.clear();
        auto onTermination = m_state->terminateLocked();
        auto waiter = std::exchange(m_state->waiter, {});
        QThread* thread = m_state->waiterThread;
        lock.unlock();
        if (onTermination) onTermination();
        if (waiter) AsyncDetail::resumeOn(thread, waiter);
    }

    // Holds a plain pointer (trivially destructible, see above): the stream outlives the await.
    struct NextAwaiter {
        State* state;
        bool await_ready()
        {
            std::lock_guard lock(state->mutex);
            return !state->buffer.empty() || state->finished;
        }
        bool await_suspend(std::coroutine_handle<> h)
        {
            std::lock_guard lock(state->mutex);
            if (!state->buffer.empty() || state->finished) return false;
            state->waiter = h;
            state->waiterThread = AsyncDetail::currentThread();
            return true;
        }
        std::optional<T> await_resume()
        {
            std::lock_guard lock(state->mutex);
            if (state->buffer.empty()) return std::nullopt;
            T value = std::move(state->buffer.front());
            state->buffer.pop_front();
            return value;
        }
    };
    // The next value, or nullopt once the stream is finished and drained. One consumer at a time.
    NextAwaiter next() const { return NextAwaiter{m_state.get()}; }

private:
    std::shared_ptr<State> m_state;
};

// Swift's task group: child tasks run concurrently (on the current thread's event loop, as
// every QCoro task does); next() hands back results in completion order, rethrowing a child's
// exception. cancelAll() stops the group's token, which children receive. T must not be void
// (use std::monostate).
template <typename T>
class TaskGroup {
    static_assert(!std::is_void_v<T>, "use std::monostate for a group of void tasks");
    struct Result {
        std::optional<T> value;
        std::exception_ptr error;
    };
    struct State {
        std::deque<Result> done;
        int running = 0;
        std::coroutine_handle<> waiter;
        QThread* waiterThread = nullptr;
        std::stop_source stop;
    };

public:
    TaskGroup() : m_state(std::make_shared<State>()) {}
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;
    ~TaskGroup() { cancelAll(); }

    // Starts a child; make receives the group's stop token.
    void addTask(std::function<QCoro::Task<T>(std::stop_token)> make)
    {
        m_state->running++;
        run(m_state, std::move(make));
    }
    void cancelAll() { m_state->stop.request_stop(); }
    bool isCancelled() const { return m_state->stop.stop_requested(); }
    std::stop_token stopToken() const { return m_state->stop.get_token(); }
    bool isEmpty() const { return m_state->running == 0 && m_state->done.empty(); }

    struct NextAwaiter {
        State* state;
        bool await_ready() const { return !state->done.empty() || state->running == 0; }
        void await_suspend(std::coroutine_handle<> h)
        {
            state->waiter = h;
            state->waiterThread = AsyncDetail::currentThread();
        }
        std::optional<T> await_resume()
        {
            if (state->done.empty()) return std::nullopt;
            Result r = std::move(state->done.front());
            state->done.pop_front();
            if (r.error) std::rethrow_exception(r.error);
            return std::move(r.value);
        }
    };
    // The next finished child's result, nullopt when no child is left.
    NextAwaiter next() { return NextAwaiter{m_state.get()}; }

    // Every remaining result in completion order; the first child error is rethrown after all finished.
    QCoro::Task<std::vector<T>> waitForAll()
    {
        std::vector<T> results;
        std::exception_ptr first;
        auto state = m_state;
        while (!(state->running == 0 && state->done.empty())) {
            try {
                auto r = co_await NextAwaiter{state.get()};
                if (!r) break;
                results.push_back(std::move(*r));
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        }
        if (first) std::rethrow_exception(first);
        co_return results;
    }

private:
    static QCoro::Task<void> run(std::shared_ptr<State> state, std::function<QCoro::Task<T>(std::stop_token)> make)
    {
        Result r;
        try {
            r.value = co_await make(state->stop.get_token());
        } catch (...) {
            r.error = std::current_exception();
        }
        state->running--;
        state->done.push_back(std::move(r));
        if (auto h = std::exchange(state->waiter, {})) AsyncDetail::resumeOn(state->waiterThread, h);
    }
    std::shared_ptr<State> m_state;
};
