#include "foundation/Async.h"

#include "foundation/Queues.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QThread>

namespace AsyncDetail {

QThread* currentThread()
{
    return QThread::currentThread();
}

void resumeLater(QThread* thread, std::coroutine_handle<> h)
{
    QAbstractEventDispatcher* dispatcher =
        QAbstractEventDispatcher::instance(thread ? thread : QThread::currentThread());
    if (!dispatcher) {
        h.resume();  // a thread without an event loop: nothing could run it later
        return;
    }
    QMetaObject::invokeMethod(
        dispatcher, [h] { h.resume(); }, Qt::QueuedConnection);
}

void resumeOn(QThread* thread, std::coroutine_handle<> h)
{
    if (!thread || thread == QThread::currentThread()) {
        h.resume();
        return;
    }
    resumeLater(thread, h);
}

void QueueHop::await_suspend(std::coroutine_handle<> h) const
{
    QThread* thread = QThread::currentThread();
    std::function<void()>* job = work;
    // Nothing of this awaiter is touched once the work is queued: the frame may resume at once.
    queue->async([job, h, thread] {
        (*job)();
        resumeLater(thread, h);
    });
}

}  // namespace AsyncDetail
