#pragma once

#include <QObject>
#include <QStringList>

class InstanceHandoff;

// The application object's delegate: the launch sequence and the termination of the process.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // arguments: the process's command line (argv[0] first).
    explicit AppDelegate(QStringList arguments, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence. False when this process must not go on (another instance runs); the
    // caller then terminates with exitCode().
    bool didFinishLaunching();
    // The termination sequence; runs for every process that started, also a second instance.
    void willTerminate();

    // The single-instance gate. False when another instance holds the lock: the command line was
    // handed to it (exit code 0) or could not be (exit code 1, cause written to standard error and
    // the system log).
    bool ensureSingleInstance();
    int exitCode() const { return m_exitCode; }

    // A command line handed over by a second launch.
    void handleCommandLine(const QStringList& arguments, const QString& workingDirectory);

    // Set when a language change asked for a restart; read at termination.
    bool shouldRelaunchAfterTermination = false;

    // Why the instance lock at `path` cannot be taken, for the message of a failed hand-off.
    static QString lockFailureCause(const QString& path);

private:
    QStringList m_arguments;
    QString m_executablePath;
    InstanceHandoff* m_handoff = nullptr;
    int m_exitCode = 0;
    bool m_terminated = false;
};
