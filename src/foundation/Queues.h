#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QObject;
class QThread;

// Work on the Qt main thread.
class MainQueue {
public:
    // Queued on the main thread's event loop, in order. What the work throws is logged there
    // (see WorkBoundary.h); the next work still runs.
    static void async(std::function<void()> fn);
    // Runs at once when already on the main thread, else waits until the main thread ran it.
    // What the work throws reaches the caller.
    static void sync(std::function<void()> fn);
    static bool isCurrent();
};

// A named serial queue: one worker thread with its own Qt event loop running work in order.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    // Runs what is queued, then stops the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // What the work throws is logged on the queue (see WorkBoundary.h); the next work still runs.
    void async(std::function<void()> fn);
    // Runs at once when already on this queue, else waits until the queue ran it. What the work
    // throws reaches the caller.
    void sync(std::function<void()> fn);
    bool isCurrent() const;
    // On the queue, at the end of a task after which more work is likely at once: watches for it
    // for up to `window` before the thread goes to sleep (waking a sleeping thread costs tens of
    // microseconds, more than a short task). Returns as soon as work is queued.
    void lingerForWork(std::chrono::microseconds window);
    QString label() const { return m_label; }
    // An object living on the queue's thread (for Qt objects and connections that belong to it).
    QObject* context() const;

private:
    QString m_label;
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr;
    std::atomic<int> m_queued{0};  // tasks posted and not yet begun
};
