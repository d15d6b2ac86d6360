#include "platform/x11/DBusUserNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace {
const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage method(const QString& name)
{
    return QDBusMessage::createMethodCall(kNotificationsService, kNotificationsPath, kNotificationsService, name);
}
}  // namespace

DBusUserNotifications::DBusUserNotifications(const QString& applicationName, const QString& applicationIcon)
    : m_applicationName(applicationName), m_applicationIcon(applicationIcon)
{}

bool DBusUserNotifications::serverAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    if (bus.interface()->isServiceRegistered(kNotificationsService).value()) return true;
    QDBusMessage list =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    QDBusMessage reply = bus.call(list, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage &&
           reply.arguments().value(0).toStringList().contains(kNotificationsService);
}

bool DBusUserNotifications::bodyMarkup()
{
    if (!m_markup) {
        QDBusMessage reply =
            QDBusConnection::sessionBus().call(method(QStringLiteral("GetCapabilities")), QDBus::Block, 1000);
        // Unknown capabilities: escape anyway; a literal "&amp;" is better than markup from outside.
        m_markup = reply.type() != QDBusMessage::ReplyMessage ||
                   reply.arguments().value(0).toStringList().contains(QStringLiteral("body-markup"));
    }
    return *m_markup;
}

UserNotificationAuthorization DBusUserNotifications::authorizationStatus()
{
    return serverAvailable() ? UserNotificationAuthorization::authorized : UserNotificationAuthorization::denied;
}

void DBusUserNotifications::requestAuthorization(std::function<void(bool, const QString&)> completion)
{
    const bool available = serverAvailable();
    if (completion) {
        completion(available,
                   available ? QString() : QStringLiteral("No notification server answers on this session."));
    }
}

void DBusUserNotifications::add(const UserNotificationRequest& request, std::function<void(const QString&)> completion)
{
    QString body = request.body;
    if (!request.subtitle.isEmpty())
        body = body.isEmpty() ? request.subtitle : request.subtitle + QLatin1Char('\n') + body;
    if (bodyMarkup()) body = body.toHtmlEscaped();
    QVariantMap hints;
    if (!request.sound) hints.insert(QStringLiteral("suppress-sound"), true);
    hints.insert(QStringLiteral("desktop-entry"), m_applicationIcon);
    QDBusMessage call = method(QStringLiteral("Notify"));
    call << m_applicationName << quint32(m_delivered.value(request.identifier, 0)) << m_applicationIcon << request.title
         << body << QStringList() << hints << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000), this);
    QPointer<DBusUserNotifications> self(this);
    const QString identifier = request.identifier;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [self, identifier, completion](QDBusPendingCallWatcher* w) {
                QDBusPendingReply<quint32> reply = *w;
                w->deleteLater();
                if (reply.isError()) {
                    if (completion) completion(reply.error().message());
                    return;
                }
                if (self && !identifier.isEmpty()) self->m_delivered.insert(identifier, reply.value());
                if (completion) completion(QString());
            });
}

void DBusUserNotifications::removeDelivered(const QString& identifier)
{
    if (!m_delivered.contains(identifier)) return;
    QDBusMessage call = method(QStringLiteral("CloseNotification"));
    call << m_delivered.take(identifier);
    QDBusConnection::sessionBus().asyncCall(call, 5000);
}
