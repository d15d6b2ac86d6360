#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

// A thread that runs its own GLib main context. Libraries that are not thread-safe (libatspi)
// or that block on D-Bus (libsecret) are used only from here; callers hand work over and wait
// for the answer with a deadline, so a frozen peer never blocks the GUI thread for long.
class GLibWorker {
public:
    explicit GLibWorker(const QString& name);
    // Stops the thread (see stop()).
    ~GLibWorker();
    GLibWorker(const GLibWorker&) = delete;
    GLibWorker& operator=(const GLibWorker&) = delete;

    // Runs `fn` on the worker thread later.
    void post(std::function<void()> fn);
    // Runs `fn` on the worker and waits at most `timeoutSeconds`; absent when it did not finish
    // in time (it still runs to its end, its answer is dropped). Called on the worker, runs inline.
    template <class T>
    std::optional<T> call(std::function<T()> fn, double timeoutSeconds);

    // Runs what is queued, then ends the thread and waits for it: a task still running (a call
    // whose caller gave up) finishes first. Called on the worker, the thread ends after the
    // current task. Later work never runs.
    void stop();

    bool isCurrent() const { return std::this_thread::get_id() == m_threadId; }
    GMainContext* context() const { return m_context; }

private:
    struct Slot {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };

    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    std::thread m_thread;
    std::thread::id m_threadId;
};

template <class T>
std::optional<T> GLibWorker::call(std::function<T()> fn, double timeoutSeconds)
{
    if (isCurrent()) return fn();
    struct State : Slot {
        std::optional<T> value;
    };
    auto state = std::make_shared<State>();
    post([state, fn = std::move(fn)] {
        T value = fn();
        std::lock_guard lock(state->mutex);
        state->value = std::move(value);
        state->finished = true;
        state->done.notify_all();
    });
    std::unique_lock lock(state->mutex);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    if (!state->done.wait_until(lock, deadline, [&] { return state->finished; })) return std::nullopt;
    return std::move(state->value);
}
