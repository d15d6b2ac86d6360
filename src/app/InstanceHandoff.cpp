#include "app/InstanceHandoff.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

#include <unistd.h>

const QString InstanceHandoff::serviceName = QStringLiteral("org.quivyx.Quivyx");
const QString InstanceHandoff::objectPath = QStringLiteral("/org/quivyx/Quivyx");
const QString InstanceHandoff::interfaceName = QStringLiteral("org.quivyx.Quivyx");
const QString InstanceHandoff::serviceErrorName = QStringLiteral("org.quivyx.Quivyx.Error.Failed");

InstanceHandoff::InstanceHandoff(QObject* parent) : QObject(parent) {}

InstanceHandoff::~InstanceHandoff()
{
    unregisterService();
}

bool InstanceHandoff::registerService(CommandLineHandler handler, QString* error)
{
    m_handler = std::move(handler);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (error) *error = QStringLiteral("the session D-Bus is not reachable: %1").arg(bus.lastError().message());
        return false;
    }
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots)) {
        if (error) *error = QStringLiteral("cannot export %1 on the session D-Bus").arg(objectPath);
        return false;
    }
    if (!bus.registerService(serviceName)) {
        if (error)
            *error =
                QStringLiteral("cannot own %1 on the session D-Bus: %2").arg(serviceName, bus.lastError().message());
        bus.unregisterObject(objectPath);
        return false;
    }
    m_registered = true;
    return true;
}

void InstanceHandoff::unregisterService()
{
    if (!m_registered) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(serviceName);
    bus.unregisterObject(objectPath);
    m_registered = false;
}

std::optional<QString> InstanceHandoff::forward(const QStringList& arguments, const QString& workingDirectory,
                                                int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QStringLiteral("the session D-Bus is not reachable (%1)").arg(bus.lastError().message());
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("HandleCommandLine"));
    call << arguments << workingDirectory;
    // Never start a service by activation: only an instance that is running may answer.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return QStringLiteral("%1 did not answer on the session D-Bus (%2)").arg(serviceName, reply.errorMessage());
    return std::nullopt;
}

bool InstanceHandoff::callerIsSameUser()
{
    if (!calledFromDBus()) return true;
    QDBusConnectionInterface* bus = connection().interface();
    const QDBusReply<uint> uid = bus ? bus->serviceUid(message().service()) : QDBusReply<uint>();
    if (uid.isValid() && uid.value() == uint(::getuid())) return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the same user may hand over a command line."));
    return false;
}

void InstanceHandoff::HandleCommandLine(const QStringList& arguments, const QString& workingDirectory)
{
    if (!callerIsSameUser()) return;
    if (m_handler) m_handler(arguments, workingDirectory);
}

void InstanceHandoff::ProcessServiceText(const QString& text)
{
    if (!callerIsSameUser()) return;
    if (!m_serviceTextHandler) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("Quivyx offers no Services text right now."));
        return;
    }
    const std::optional<QString> error = m_serviceTextHandler(text);
    if (error && calledFromDBus()) sendErrorReply(serviceErrorName, *error);
}

InstanceHandoff::ServiceTextResult InstanceHandoff::sendServiceText(const QString& text, int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {ServiceTextOutcome::noInstance,
                QStringLiteral("the session D-Bus is not reachable (%1)").arg(bus.lastError().message())};
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("ProcessServiceText"));
    call << text;
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ErrorMessage) return {ServiceTextOutcome::done, {}};
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return {ServiceTextOutcome::noInstance, reply.errorMessage()};
    return {ServiceTextOutcome::failed, reply.errorMessage()};
}
