#pragma once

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
    virtual double uptime() const;  // monotonic seconds
    // Work that throws is logged (see WorkBoundary.h); later work still runs.
    // Runs fn once on the main thread after the delay (<= 0: as soon as possible). Never 0.
    virtual Handle after(double seconds, std::function<void()> fn);
    // Runs fn every interval seconds (first run after one interval) until cancelled.
    virtual Handle every(double seconds, std::function<void()> fn);
    // Cancels pending work; unknown or finished handles are ignored. A cancelled task never runs
    // after cancel returns on the main thread.
    virtual void cancel(Handle handle);

    // Resumes after the delay with true, or with false as soon as the token is stopped.
    // The awaiting coroutine resumes on the scheduler's thread (the main thread).
    QCoro::Task<bool> sleep(double seconds, std::stop_token token = {});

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
    double uptime() const override;
    Handle after(double seconds, std::function<void()> fn) override;
    Handle every(double seconds, std::function<void()> fn) override;
    void cancel(Handle handle) override;

    void advance(double seconds);
    // Runs what is due now (zero-delay work) without moving the clock.
    void runDue() { advance(0); }
    void setNow(QDateTime date);
    int pendingCount() const;
    // Seconds until the next pending work, or a negative value when none.
    double nextDueIn() const;

private:
    struct Item {
        double due;
        quint64 seq;
        double interval;  // 0: once
        std::function<void()> fn;
    };
    mutable std::recursive_mutex m_mutex;
    std::map<Handle, Item> m_items;
    QDateTime m_wallBase;
    double m_uptimeBase = 1000.0;
    double m_uptime = 1000.0;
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
