// Observers: AT-SPI events on the worker become notifications delivered on the main thread to
// the observers registered for the element or its application.
#include "platform/x11/AtspiPrivate.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace AtspiDetail {

bool isSupportedNotification(const QString& name)
{
    for (const auto& n : kNotifications)
        if (name == QLatin1String(n.axName)) return true;
    return false;
}

}  // namespace AtspiDetail

using namespace AtspiDetail;

namespace {
// libatspi hands each event over in full (a copy holding a reference on its source): freed on
// every way out of the handler.
struct OwnedEvent {
    AtspiEvent* event;
    ~OwnedEvent()
    {
        if (event) g_boxed_free(ATSPI_TYPE_EVENT, event);
    }
};
}  // namespace

void AtspiAccessibility::Shared::onEvent(AtspiEvent* event, void* data)
{
    const OwnedEvent owned{event};
    auto* s = static_cast<Shared*>(data);
    if (!event || !event->source || !event->type || s->closing) return;
    const QByteArray type(event->type);
    const qint32 pid = processOf(event->source);
    if (type.startsWith("object:state-changed:focused")) {
        if (event->detail1 == 0) return;  // focus left: the gaining object reports its own event
        if (pid > 0) {
            auto old = s->lastFocused.find(pid);
            if (old != s->lastFocused.end()) g_object_unref(old->second);
            s->lastFocused[pid] = ATSPI_ACCESSIBLE(g_object_ref(event->source));
        }
    }
    if (pid <= 0) return;
    QStringList names;
    for (const auto& n : kNotifications)
        if (type.startsWith(n.atspiEvent)) names << QString::fromLatin1(n.axName);
    if (names.isEmpty()) return;

    AXElementRef element = makeObject(*s, event->source, pid);
    const QString elementKey = static_cast<AtspiElement*>(element.data())->key();
    const QString appKey = QStringLiteral("app:%1").arg(pid);
    std::vector<std::pair<ObserverId, QString>> deliveries;
    {
        std::lock_guard lock(s->mutex);
        for (const auto& [id, observer] : s->observers) {
            if (observer.pid != pid) continue;
            for (const QString& name : names) {
                if (observer.registrations.contains({elementKey, name}) ||
                    observer.registrations.contains({appKey, name})) {
                    deliveries.emplace_back(id, name);
                }
            }
        }
    }
    qCDebug(lcAtspi).noquote() << "event" << type << "from" << elementKey << "for" << deliveries.size() << "observers";
    if (deliveries.empty() || !QCoreApplication::instance()) return;
    std::weak_ptr<Shared> weak = s->weak_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak, deliveries, element] {
            for (const auto& [id, name] : deliveries) {
                auto shared = weak.lock();
                if (!shared) return;
                ObserverCallback callback;
                {
                    std::lock_guard lock(shared->mutex);
                    auto it = shared->observers.find(id);
                    if (it == shared->observers.end() || !it->second.running) continue;
                    callback = it->second.callback;
                }
                callback(id, element, name);
            }
        },
        Qt::QueuedConnection);
}

AXResult<AccessibilityService::ObserverId> AtspiAccessibility::createObserver(qint32 pid, ObserverCallback callback)
{
    if (pid <= 0 || !callback) return {AXErrorCode::illegalArgument, 0};
    std::lock_guard lock(m_s->mutex);
    const ObserverId id = m_s->nextObserver++;
    m_s->observers[id] = Shared::Observer{pid, std::move(callback), true, {}};
    return {AXErrorCode::success, id};
}

qint32 AtspiAccessibility::addNotification(ObserverId observer, const AXElementRef& element,
                                           const QString& notification)
{
    auto* e = elementOf(element);
    if (!e) return AXErrorCode::invalidUIElement;
    if (!isSupportedNotification(notification)) return AXErrorCode::notificationUnsupported;
    std::lock_guard lock(m_s->mutex);
    auto it = m_s->observers.find(observer);
    if (it == m_s->observers.end()) return AXErrorCode::invalidUIElementObserver;
    const QPair<QString, QString> key(e->key(), notification);
    if (it->second.registrations.contains(key)) return AXErrorCode::notificationAlreadyRegistered;
    it->second.registrations.insert(key);
    return AXErrorCode::success;
}

qint32 AtspiAccessibility::removeNotification(ObserverId observer, const AXElementRef& element,
                                              const QString& notification)
{
    auto* e = elementOf(element);
    if (!e) return AXErrorCode::invalidUIElement;
    std::lock_guard lock(m_s->mutex);
    auto it = m_s->observers.find(observer);
    if (it == m_s->observers.end()) return AXErrorCode::invalidUIElementObserver;
    if (!it->second.registrations.remove(QPair<QString, QString>(e->key(), notification)))
        return AXErrorCode::notificationNotRegistered;
    return AXErrorCode::success;
}

void AtspiAccessibility::setObserverRunning(ObserverId observer, bool running)
{
    std::lock_guard lock(m_s->mutex);
    auto it = m_s->observers.find(observer);
    if (it != m_s->observers.end()) it->second.running = running;
}

void AtspiAccessibility::destroyObserver(ObserverId observer)
{
    std::lock_guard lock(m_s->mutex);
    m_s->observers.erase(observer);
}
