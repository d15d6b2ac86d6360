#include "foundation/Queues.h"

#include "foundation/WorkBoundary.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

void MainQueue::async(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // No event loop to queue on (a tool without an application object).
        runAtWorkBoundary(QStringLiteral("MainQueue"), fn);
        return;
    }
    QMetaObject::invokeMethod(
        app, [fn = std::move(fn)] { runAtWorkBoundary(QStringLiteral("MainQueue"), fn); }, Qt::QueuedConnection);
}

namespace {
// Runs fn on `context`'s thread and waits; what it throws is thrown again to the waiting caller.
void runBlocking(QObject* context, const std::function<void()>& fn)
{
    std::exception_ptr error;
    QMetaObject::invokeMethod(
        context,
        [&fn, &error] {
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
}
}  // namespace

void MainQueue::sync(std::function<void()> fn)
{
    if (isCurrent()) {
        fn();
        return;
    }
    runBlocking(QCoreApplication::instance(), fn);
}

bool MainQueue::isCurrent()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

SerialQueue::SerialQueue(QString label) : m_label(std::move(label))
{
    m_thread = new QThread;
    m_thread->setObjectName(m_label);
    m_worker = new QObject;
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

SerialQueue::~SerialQueue()
{
    Q_ASSERT(!isCurrent());
    QThread* thread = m_thread;
    if (QCoreApplication::instance()) {
        // Queued behind every earlier task, so they all run before the thread stops.
        QMetaObject::invokeMethod(
            m_worker, [thread] { thread->quit(); }, Qt::QueuedConnection);
    } else {
        // A queue that outlives the application object (a static one at exit): queued calls are
        // no longer delivered, so waiting for one would never end.
        thread->quit();
    }
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

void SerialQueue::async(std::function<void()> fn)
{
    m_queued.fetch_add(1, std::memory_order_release);
    QMetaObject::invokeMethod(
        m_worker,
        [label = m_label, queued = &m_queued, fn = std::move(fn)] {
            queued->fetch_sub(1, std::memory_order_relaxed);
            runAtWorkBoundary(QStringLiteral("SerialQueue ") + label, fn);
        },
        Qt::QueuedConnection);
}

void SerialQueue::lingerForWork(std::chrono::microseconds window)
{
    Q_ASSERT(isCurrent());
    const auto until = std::chrono::steady_clock::now() + window;
    while (m_queued.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

void SerialQueue::sync(std::function<void()> fn)
{
    if (isCurrent()) {
        fn();
        return;
    }
    // Waking a thread that went to sleep takes tens of microseconds, as long as a short task
    // itself: the caller, blocked anyway, checks for the end for a while before it sleeps.
    struct Call {
        std::atomic<bool> done{false};
        std::exception_ptr error;
    };
    auto call = std::make_shared<Call>();
    m_queued.fetch_add(1, std::memory_order_release);
    QMetaObject::invokeMethod(
        m_worker,
        [call, &fn, queued = &m_queued] {
            queued->fetch_sub(1, std::memory_order_relaxed);
            try {
                fn();
            } catch (...) {
                call->error = std::current_exception();
            }
            call->done.store(true, std::memory_order_release);
            call->done.notify_one();
        },
        Qt::QueuedConnection);
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(500);
    while (!call->done.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    call->done.wait(false, std::memory_order_acquire);
    if (call->error) std::rethrow_exception(call->error);
}

bool SerialQueue::isCurrent() const
{
    return QThread::currentThread() == m_thread;
}

QObject* SerialQueue::context() const
{
    return m_worker;
}
