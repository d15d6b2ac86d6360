#include "foundation/Queues.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

void MainQueue::async(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        fn();  // no event loop to queue on (a tool without an application object)
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void MainQueue::sync(std::function<void()> fn)
{
    if (isCurrent()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::BlockingQueuedConnection);
}

bool MainQueue::isCurrent()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

SerialQueue::SerialQueue(QString label) : label_(std::move(label))
{
    thread_ = new QThread;
    thread_->setObjectName(label_);
    worker_ = new QObject;
    worker_->moveToThread(thread_);
    thread_->start();
}

SerialQueue::~SerialQueue()
{
    Q_ASSERT(!isCurrent());
    // Queued behind every earlier task, so they all run before the thread stops.
    QThread* thread = thread_;
    QMetaObject::invokeMethod(worker_, [thread] { thread->quit(); }, Qt::QueuedConnection);
    thread_->wait();
    delete worker_;
    delete thread_;
}

void SerialQueue::async(std::function<void()> fn) { QMetaObject::invokeMethod(worker_, std::move(fn), Qt::QueuedConnection); }

void SerialQueue::sync(std::function<void()> fn)
{
    if (isCurrent()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(worker_, std::move(fn), Qt::BlockingQueuedConnection);
}

bool SerialQueue::isCurrent() const { return QThread::currentThread() == thread_; }

QObject* SerialQueue::context() const { return worker_; }
