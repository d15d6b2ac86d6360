#pragma once

#include "foundation/Time.h"

#include <QDateTime>
#include <functional>
#include <map>
#include <mutex>
#include <qcoro/qcorotask.h>
#include <stop_token>

// The clock and every delay in the system. The real scheduler runs work on the Qt main thread
// (a QCoreApplication must exist); tests install a VirtualScheduler and advance its clock.
// after/every/cancel may be called from any thread.
class Scheduler {
public:
    using Handle = quint64;

    Scheduler();
    virtual ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The installed scheduler, else the real one.
    static Scheduler& shared();
    // Tests: install a VirtualScheduler (nullptr restores the real one). Not owned.
    static void install(Scheduler* scheduler);
    // The real scheduler, whatever is installed.
    static Scheduler& real();

    virtual QDateTime now() const;  // wall clock (Swift's Date())
    virtual Instant uptime() const;  // monotonic
    // Work that throws is logged (see WorkBoundary.h); later work still runs.
    // Runs fn once on the main thread after the delay (<= 0: as soon as possible). Never 0.
    virtual Handle after(Duration delay, std::function<void()> fn);
    // Runs fn every interval (first run after one interval) until cancelled.
    virtual Handle every(Duration interval, std::function<void()> fn);
    // Cancels pending work; unknown or finished handles are ignored. A cancelled task never runs
    // after cancel returns on the main thread.
    virtual void cancel(Handle handle);

    // Resumes after the delay with true, or with false as soon as the token is stopped.
    // The awaiting coroutine resumes on the scheduler's thread (the main thread).
    QCoro::Task<bool> sleep(Duration delay, std::stop_token token = {});

private:
    struct Real;
    Real* m_real = nullptr;
};

// A clock that only moves when a test advances it. Work runs in due order (equal due times in
// the order they were scheduled); work scheduled by running work runs within the same advance
// when it falls due. Queued main-queue work (MainQueue::async) is delivered before each step.
class VirtualScheduler : public Scheduler {
public:
    VirtualScheduler();
    ~VirtualScheduler() override;

    QDateTime now() const override;
    Instant uptime() const override;
    Handle after(Duration delay, std::function<void()> fn) override;
    Handle every(Duration interval, std::function<void()> fn) override;
    void cancel(Handle handle) override;

    void advance(Duration by);
    // Runs what is due now (zero-delay work) without moving the clock.
    void runDue() { advance(Duration::zero()); }
    void setNow(QDateTime date);
    int pendingCount() const;
    // The time until the next pending work, or a negative value when none.
    Duration nextDueIn() const;

private:
    struct Item {
        Instant due;
        quint64 seq;
        Duration interval;  // 0: once
        std::function<void()> fn;
    };
    mutable std::recursive_mutex m_mutex;
    std::map<Handle, Item> m_items;
    QDateTime m_wallBase;
    Instant m_uptimeBase{std::chrono::seconds(1000)};
    Instant m_uptime{std::chrono::seconds(1000)};
    Handle m_nextHandle = 1;
    quint64 m_nextSeq = 1;
};

// Installs a VirtualScheduler for the lifetime of the object (tests).
class ScopedVirtualScheduler {
public:
    ScopedVirtualScheduler() { Scheduler::install(&scheduler); }
    ~ScopedVirtualScheduler() { Scheduler::install(nullptr); }
    VirtualScheduler scheduler;
};
