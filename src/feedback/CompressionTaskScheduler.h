#pragma once

#include "feedback/model/CompressionTaskEnums.h"
#include "foundation/NotificationCenter.h"

#include <QHash>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class CompressionTaskScheduler;

// One slot of a kind, held while one file is processed. It goes back when the lease ends
// (destroyed, moved over or released), so no path can forget to return it.
class CompressionTaskSlot {
public:
    CompressionTaskSlot() = default;
    CompressionTaskSlot(CompressionTaskSlot&& other) noexcept;
    CompressionTaskSlot& operator=(CompressionTaskSlot&& other) noexcept;
    CompressionTaskSlot(const CompressionTaskSlot&) = delete;
    CompressionTaskSlot& operator=(const CompressionTaskSlot&) = delete;
    ~CompressionTaskSlot() { release(); }

    void release();
    bool isHeld() const { return m_scheduler != nullptr; }
    CompressionTaskKind kind() const { return m_kind; }

private:
    friend class CompressionTaskScheduler;
    CompressionTaskSlot(CompressionTaskScheduler* scheduler, CompressionTaskKind kind)
        : m_scheduler(scheduler), m_kind(kind)
    {}
    CompressionTaskScheduler* m_scheduler = nullptr;
    CompressionTaskKind m_kind = CompressionTaskKind::image;
};

// Limits how many files of one kind are processed at once across every running task. A caller
// awaits acquire for each file and holds the slot while it works; further callers wait in line
// and are woken, first come first served, whenever the count is below the limit again: after a
// release, or when the user raises the limit. The limit is read from the settings at every check
// (image and video: maxConcurrentTasks clamped to 1…8; file operations: 1). Thread-safe; a
// waiting caller resumes on the main thread.
class CompressionTaskScheduler {
public:
    using LimitSource = std::function<qint64(CompressionTaskKind)>;

    static CompressionTaskScheduler& shared();
    // Tests may give their own limits; without, the settings store's.
    explicit CompressionTaskScheduler(LimitSource limits = {});
    ~CompressionTaskScheduler();
    CompressionTaskScheduler(const CompressionTaskScheduler&) = delete;
    CompressionTaskScheduler& operator=(const CompressionTaskScheduler&) = delete;

    // The limit of a kind from the settings store.
    static qint64 settingsLimit(CompressionTaskKind kind);
    static qint64 clampedLimit(qint64 maxConcurrentTasks);

    struct Waiter;
    class [[nodiscard]] Acquire {
    public:
        Acquire(CompressionTaskScheduler* scheduler, CompressionTaskKind kind) : m_scheduler(scheduler), m_kind(kind) {}
        Acquire(Acquire&& other) noexcept
            : m_scheduler(other.m_scheduler),
              m_kind(other.m_kind),
              m_granted(other.m_granted),
              m_waiter(std::move(other.m_waiter))
        {}
        Acquire& operator=(Acquire&&) = delete;
        ~Acquire();
        bool await_ready();
        bool await_suspend(std::coroutine_handle<> handle);
        CompressionTaskSlot await_resume();

    private:
        CompressionTaskScheduler* m_scheduler;
        CompressionTaskKind m_kind;
        bool m_granted = false;
        std::shared_ptr<Waiter> m_waiter;
    };
    // co_await acquire(kind) gives a held slot.
    Acquire acquire(CompressionTaskKind kind) { return Acquire(this, kind); }

    qint64 activeCount(CompressionTaskKind kind) const;
    qint64 waitingCount(CompressionTaskKind kind) const;
    // Wakes waiters of every kind while their count is below the limit (a limit was raised).
    void limitsMayHaveChanged();

private:
    friend class CompressionTaskSlot;
    qint64 limit(CompressionTaskKind kind) const;
    bool tryTakeLocked(CompressionTaskKind kind);
    void releaseSlot(CompressionTaskKind kind);
    // Grants slots to waiters in line while below the limit; their resumption goes to the main
    // queue. Called with the lock held.
    void grantWaitersLocked(CompressionTaskKind kind);

    LimitSource m_limits;
    mutable std::mutex m_mutex;
    QHash<CompressionTaskKind, qint64> m_activeCounts;
    QHash<CompressionTaskKind, std::deque<std::shared_ptr<Waiter>>> m_waiters;
    NotificationObservation m_settingsObservation;
};
