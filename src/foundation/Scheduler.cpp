#include "foundation/Scheduler.h"

#include "foundation/Async.h"
#include "foundation/WorkBoundary.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <unordered_map>

namespace {
std::atomic<Scheduler*> installed{nullptr};
}

struct Scheduler::Real {
    struct Task {
        std::function<void()> fn;
        bool repeating = false;
        int intervalMs = 0;
        std::atomic<bool> cancelled{false};
        QPointer<QTimer> timer;  // touched on the main thread only
    };
    std::mutex mutex;
    std::unordered_map<Handle, std::shared_ptr<Task>> tasks;
    std::atomic<Handle> nextHandle{1};

    static QObject* mainContext() { return QCoreApplication::instance(); }
    static bool onMainThread()
    {
        QObject* app = mainContext();
        return !app || QThread::currentThread() == app->thread();
    }

    void start(Handle handle, const std::shared_ptr<Task>& task)
    {
        if (task->cancelled) return;
        auto* timer = new QTimer(mainContext());
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(!task->repeating);
        timer->setInterval(task->intervalMs);
        task->timer = timer;
        QObject::connect(timer, &QTimer::timeout, timer, [this, handle, task, timer] {
            if (task->cancelled) {
                timer->stop();
                timer->deleteLater();
                return;
            }
            if (!task->repeating) {
                {
                    std::lock_guard lock(mutex);
                    tasks.erase(handle);
                }
                timer->deleteLater();
            }
            // A copy: the function may cancel its own handle.
            auto fn = task->fn;
            runAtWorkBoundary(QStringLiteral("Scheduler"), fn);
        });
        timer->start();
    }

    Handle schedule(Duration delay, std::function<void()> fn, bool repeating)
    {
        const Handle handle = nextHandle++;
        auto task = std::make_shared<Task>();
        task->fn = std::move(fn);
        task->repeating = repeating;
        // Whole milliseconds, rounded up: the timer never fires before the delay has passed.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Duration::zero())).count();
        task->intervalMs = int(std::min<qint64>(ms, std::numeric_limits<int>::max()));
        if (repeating) task->intervalMs = std::max(task->intervalMs, 1);
        {
            std::lock_guard lock(mutex);
            tasks.emplace(handle, task);
        }
        if (onMainThread())
            start(handle, task);
        else
            QMetaObject::invokeMethod(
                mainContext(), [this, handle, task] { start(handle, task); }, Qt::QueuedConnection);
        return handle;
    }

    void cancel(Handle handle)
    {
        std::shared_ptr<Task> task;
        {
            std::lock_guard lock(mutex);
            auto it = tasks.find(handle);
            if (it == tasks.end()) return;
            task = it->second;
            tasks.erase(it);
        }
        task->cancelled = true;
        auto stop = [task] {
            if (task->timer) {
                task->timer->stop();
                task->timer->deleteLater();
            }
        };
        if (onMainThread())
            stop();
        else
            QMetaObject::invokeMethod(mainContext(), stop, Qt::QueuedConnection);
    }
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler()
{
    delete m_real;
}

Scheduler& Scheduler::real()
{
    // Never destroyed: work may be cancelled while statics are torn down.
    static Scheduler* real = new Scheduler;
    return *real;
}

Scheduler& Scheduler::shared()
{
    if (Scheduler* s = installed.load()) return *s;
    return real();
}

void Scheduler::install(Scheduler* scheduler)
{
    installed.store(scheduler);
}

QDateTime Scheduler::now() const
{
    return QDateTime::currentDateTime();
}

Instant Scheduler::uptime() const
{
    return std::chrono::steady_clock::now();
}

namespace {
std::mutex realCreation;
}

Scheduler::Handle Scheduler::after(Duration delay, std::function<void()> fn)
{
    {
        std::lock_guard lock(realCreation);
        if (!m_real) m_real = new Real;
    }
    return m_real->schedule(delay, std::move(fn), false);
}

Scheduler::Handle Scheduler::every(Duration interval, std::function<void()> fn)
{
    {
        std::lock_guard lock(realCreation);
        if (!m_real) m_real = new Real;
    }
    return m_real->schedule(interval, std::move(fn), true);
}

void Scheduler::cancel(Handle handle)
{
    Real* real = nullptr;
    {
        std::lock_guard lock(realCreation);
        real = m_real;
    }
    if (real) real->cancel(handle);
}

namespace {
struct SleepState {
    std::mutex mutex;
    bool done = false;
    bool result = false;
    std::coroutine_handle<> waiter;
    QThread* thread = nullptr;
};

void finishSleep(const std::shared_ptr<SleepState>& state, bool result, bool queued)
{
    std::unique_lock lock(state->mutex);
    if (state->done) return;
    state->done = true;
    state->result = result;
    auto h = std::exchange(state->waiter, {});
    QThread* thread = state->thread;
    lock.unlock();
    if (!h) return;
    if (queued)
        AsyncDetail::resumeLater(thread, h);
    else
        AsyncDetail::resumeOn(thread, h);
}

using StopCallback = std::stop_callback<std::function<void()>>;

// Trivially destructible on purpose (pointers into the sleeping coroutine's frame): GCC 12 may
// copy or destroy a co_await operand more than once.
struct SleepAwaiter {
    Scheduler* scheduler;
    Duration delay;
    const std::stop_token* token;
    const std::shared_ptr<SleepState>* state;
    std::unique_ptr<StopCallback>* onStop;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const
    {
        std::shared_ptr<SleepState> st = *state;
        st->waiter = h;
        st->thread = QThread::currentThread();
        const Scheduler::Handle handle = scheduler->after(delay, [st] { finishSleep(st, true, false); });
        Scheduler* s = scheduler;
        // The stop callback may run right here, inside await_suspend: it must not resume inline.
        *onStop = std::make_unique<StopCallback>(*token, std::function<void()>([st, s, handle] {
            s->cancel(handle);
            finishSleep(st, false, true);
        }));
    }
    void await_resume() const noexcept {}
};
}  // namespace

QCoro::Task<bool> Scheduler::sleep(Duration delay, std::stop_token token)
{
    if (token.stop_requested()) co_return false;
    const auto state = std::make_shared<SleepState>();
    std::unique_ptr<StopCallback> onStop;
    co_await SleepAwaiter{this, delay, &token, &state, &onStop};
    onStop.reset();
    std::lock_guard lock(state->mutex);
    co_return state->result;
}
