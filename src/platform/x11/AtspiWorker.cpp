// The state behind the service and its one AT-SPI thread: start-up of libatspi on that thread
// and the teardown of everything it holds.
#include "platform/x11/AtspiPrivate.h"

using namespace AtspiDetail;

Q_LOGGING_CATEGORY(lcAtspi, "quivyx.platform.atspi", QtInfoMsg)

AtspiAccessibility::Shared::~Shared()
{
    // The worker stops before any member goes: a call whose caller gave up (a frozen application)
    // may still be running on it, and it uses this state until it returns. Walks give up early.
    closing = true;
    auto release = [this] {
        if (listener) {
            for (const auto& n : kNotifications) atspi_event_listener_deregister(listener, n.atspiEvent, nullptr);
            g_object_unref(listener);
            listener = nullptr;
        }
        for (auto& [pid, a] : applications) g_object_unref(a);
        for (auto& [pid, a] : lastFocused) g_object_unref(a);
        applications.clear();
        lastFocused.clear();
        closePeerConnections(*this);
    };
    qCDebug(lcAtspi) << "stopping: a call still running finishes first";
    if (worker.isCurrent())
        release();  // the last reference went in a task of the worker itself
    else
        worker.post(release);
    worker.stop();
    qCDebug(lcAtspi) << "stopped";
}

bool AtspiAccessibility::Shared::ensureInit()
{
    if (initialized) return available;
    initialized = true;
    // libatspi starts once per process and later only answers "already started" (1), also when
    // it found no bus the first time: the first answer holds for every later service.
    static const int status = atspi_init();
    available = status == 0 || status == 1;
    if (!available) {
        qCDebug(lcAtspi) << "no accessibility bus (atspi_init answered" << status << "): window manager answers only";
        return false;
    }
    // Events are dispatched on this thread's own context, never on the GUI thread's.
    atspi_set_main_context(worker.context());
    listener = atspi_event_listener_new(&Shared::onEvent, this, nullptr);
    QSet<QByteArray> registered;
    for (const auto& n : kNotifications) {
        if (registered.contains(n.atspiEvent)) continue;
        registered.insert(n.atspiEvent);
        atspi_event_listener_register(listener, n.atspiEvent, nullptr);
    }
    qCDebug(lcAtspi) << "started; listening to" << registered.size() << "event types";
    return true;
}
