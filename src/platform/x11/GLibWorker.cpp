#include "platform/x11/GLibWorker.h"

#include <glib.h>
#include <pthread.h>

namespace {
gboolean runTask(gpointer data)
{
    auto* fn = static_cast<std::function<void()>*>(data);
    (*fn)();
    return G_SOURCE_REMOVE;
}
void deleteTask(gpointer data)
{
    delete static_cast<std::function<void()>*>(data);
}
}  // namespace

GLibWorker::GLibWorker(const QString& name)
{
    m_context = g_main_context_new();
    m_loop = g_main_loop_new(m_context, FALSE);
    std::mutex mutex;
    std::condition_variable started;
    bool ready = false;
    // The thread holds its own references: it may outlive the object (see stop()).
    m_thread = std::thread([this, context = g_main_context_ref(m_context), loop = g_main_loop_ref(m_loop), name, &mutex,
                            &started, &ready] {
        pthread_setname_np(pthread_self(), name.left(15).toUtf8().constData());
        g_main_context_push_thread_default(context);
        {
            std::lock_guard lock(mutex);
            m_threadId = std::this_thread::get_id();
            ready = true;
            started.notify_all();
        }
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    });
    std::unique_lock lock(mutex);
    started.wait(lock, [&] { return ready; });
}

GLibWorker::~GLibWorker()
{
    stop();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

void GLibWorker::stop()
{
    if (!m_thread.joinable()) return;
    if (isCurrent()) {
        // Stopped by its own task: the thread cannot wait for itself; it ends after this task.
        g_main_loop_quit(m_loop);
        m_thread.detach();
        return;
    }
    // Queued behind everything posted so far, so all of it runs first.
    post([loop = m_loop] { g_main_loop_quit(loop); });
    m_thread.join();
    m_threadId = {};
}

void GLibWorker::post(std::function<void()> fn)
{
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runTask, new std::function<void()>(std::move(fn)), deleteTask);
    g_source_attach(source, m_context);
    g_source_unref(source);
}
