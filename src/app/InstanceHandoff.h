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
    // Answers the error text to send back, none on success.
    using ServiceTextHandler = std::function<std::optional<QString>(const QString& text)>;
    static const QString serviceErrorName;  // "org.quivyx.Quivyx.Error.Failed"

    // The Services provider: the method answers only while one is set (none: unknown method).
    void setServiceTextHandler(ServiceTextHandler handler) { m_serviceTextHandler = std::move(handler); }
    bool hasServiceTextHandler() const { return bool(m_serviceTextHandler); }

    enum class ServiceTextOutcome { done, failed, noInstance };
    struct ServiceTextResult {
        ServiceTextOutcome outcome;
        QString message;  // failed: the instance's error text, or why it could not be asked
    };
    // Hands a text to the Services method of the running instance and waits for its answer.
    static ServiceTextResult sendServiceText(const QString& text, int timeoutMs = 10000);

    explicit InstanceHandoff(QObject* parent = nullptr);
    ~InstanceHandoff() override;

    // Exports the object and takes the service name. False (with the reason in *error) when the
    // session bus is not reachable or another process owns the name.
    bool registerService(CommandLineHandler handler, QString* error = nullptr);
    void unregisterService();

    // Hands a command line to the instance that owns the service. nullopt on success, else why not.
    // The instance registers the service early in its start and answers from its main thread once
    // the start is done, which takes seconds on a loaded machine: the wait is D-Bus's own default.
    static std::optional<QString> forward(const QStringList& arguments, const QString& workingDirectory,
                                          int timeoutMs = 25000);

public Q_SLOTS:
    // Only callers of the same user are served.
    Q_SCRIPTABLE void HandleCommandLine(const QStringList& arguments, const QString& workingDirectory);
    // The Services trigger: shows the toolbar for the text at the pointer. Same checks as above.
    Q_SCRIPTABLE void ProcessServiceText(const QString& text);

private:
    bool callerIsSameUser();

    CommandLineHandler m_handler;
    ServiceTextHandler m_serviceTextHandler;
    bool m_registered = false;
};
