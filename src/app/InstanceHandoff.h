#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// The running instance's D-Bus service (org.quivyx.Quivyx on the session bus). A second launch
// hands its command line over to it instead of starting a second instance.
class InstanceHandoff : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quivyx.Quivyx")

public:
    static const QString serviceName;    // "org.quivyx.Quivyx"
    static const QString objectPath;     // "/org/quivyx/Quivyx"
    static const QString interfaceName;  // "org.quivyx.Quivyx"

    using CommandLineHandler = std::function<void(const QStringList& arguments, const QString& workingDirectory)>;

    explicit InstanceHandoff(QObject* parent = nullptr);
    ~InstanceHandoff() override;

    // Exports the object and takes the service name. False (with the reason in *error) when the
    // session bus is not reachable or another process owns the name.
    bool registerService(CommandLineHandler handler, QString* error = nullptr);
    void unregisterService();

    // Hands a command line to the instance that owns the service. nullopt on success, else why not.
    static std::optional<QString> forward(const QStringList& arguments, const QString& workingDirectory,
                                          int timeoutMs = 5000);

public Q_SLOTS:
    // Only callers of the same user are served.
    Q_SCRIPTABLE void HandleCommandLine(const QStringList& arguments, const QString& workingDirectory);

private:
    CommandLineHandler m_handler;
    bool m_registered = false;
};
