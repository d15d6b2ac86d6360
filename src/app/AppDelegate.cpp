#include "app/AppDelegate.h"

#include "app/InstanceHandoff.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/SystemLog.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

AppDelegate::AppDelegate(QStringList arguments, QObject* parent)
    : QObject(parent),
      m_arguments(std::move(arguments)),
      // Read now: after an upgrade replaced the binary, /proc/self/exe names the deleted old one.
      m_executablePath(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")))
{}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::didFinishLaunching()
{
    if (!ensureSingleInstance()) return false;
    // The rest of the launch sequence (migration, settings, menus, services) follows here.
    return true;
}

bool AppDelegate::ensureSingleInstance()
{
    // Test runs and previews skip the lock, so several may run side by side.
    if (qEnvironmentVariableIsSet("QUIVYX_TESTING")) return true;
    if (qEnvironmentVariable("QUIVYX_PREVIEW") == QLatin1String("1")) return true;

    SharedApplicationInstanceLock& lock = SharedApplicationInstanceLock::shared();
    if (lock.acquire()) {
        m_handoff = new InstanceHandoff(this);
        QString error;
        if (!m_handoff->registerService(
                [this](const QStringList& args, const QString& cwd) { handleCommandLine(args, cwd); }, &error)) {
            const QString line =
                QStringLiteral("Quivyx: later launches cannot hand over their command line: %1").arg(error);
            qWarning("%s", qPrintable(line));
            systemLogError(line);
        }
        return true;
    }

    // Another instance holds the lock (or it cannot be taken at all): the same path in every case.
    const auto failure = InstanceHandoff::forward(m_arguments.mid(1), QDir::currentPath());
    if (!failure) {
        m_exitCode = 0;
        return false;
    }
    const QString lockPath = lock.lockFileURL.toLocalFile();
    const QString line = QStringLiteral("Quivyx is not starting: the instance lock %1 cannot be taken (%2), and %3.")
                             .arg(lockPath, lockFailureCause(lockPath), *failure);
    fprintf(stderr, "%s\n", qPrintable(line));
    systemLogError(line);
    m_exitCode = 1;
    return false;
}

void AppDelegate::handleCommandLine(const QStringList& arguments, const QString& workingDirectory)
{
    const QString line = QStringLiteral("Quivyx: command line handed over by a second launch: [%1] in %2")
                             .arg(arguments.join(QStringLiteral(", ")), workingDirectory);
    qInfo("%s", qPrintable(line));
    systemLog(line);
}

void AppDelegate::willTerminate()
{
    if (m_terminated) return;
    m_terminated = true;
    if (m_handoff) m_handoff->unregisterService();
    SharedApplicationInstanceLock::shared().release();
    if (shouldRelaunchAfterTermination) {
        // The lock is released: the new instance passes the gate.
        QProcess::startDetached(m_executablePath, m_arguments.mid(1));
    }
}

QString AppDelegate::lockFailureCause(const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return QStringLiteral("its folder cannot be created");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return QStringLiteral("it cannot be opened: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    QString cause = QStringLiteral("it is held by another process");
    if (::fcntl(fd, F_GETLK, &probe) == 0) {
        if (probe.l_type == F_UNLCK)
            cause = QStringLiteral("it was released meanwhile");
        else
            cause = QStringLiteral("process %1 holds it").arg(probe.l_pid);
    }
    ::close(fd);
    return cause;
}
