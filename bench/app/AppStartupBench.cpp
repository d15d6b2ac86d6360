// Start to ready: from the process start until quivyx reports its status item and input monitor
// live (median of fresh starts, each with an empty private home, so every start writes its
// settings, entry and configuration files anew). Idle: resident memory after 10 s, and the CPU
// time used over the following 10 s while nothing happens (the guide done, as for a user who
// finished it: no page open). QUIVYX_BENCH_IDLE_SECONDS sets a longer idle window: 10 s cannot
// tell 0.1 % (10 ms) from noise. QUIVYX_BENCH_BINARY runs another build's binary (before/after).
#include "foundation/AppGroupContainer.h"
#include "foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {
QProcessEnvironment startupBenchEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QUIVYX_TESTING"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QUIVYX_HOME"), home);
    env.insert(QStringLiteral("QUIVYX_REPORT_READY"), QStringLiteral("1"));
    return env;
}

// The ready line comes on standard error: waiting on that channel wakes as the line arrives (a
// wait on standard output would only time out, and the time be read in steps of its timeout).
bool startupBenchWaitReady(QProcess& p, int timeoutMs)
{
    p.setReadChannel(QProcess::StandardError);
    QDeadlineTimer deadline(timeoutMs);
    QByteArray err;
    while (!deadline.hasExpired()) {
        if (!p.waitForReadyRead(int(deadline.remainingTime())) && p.state() != QProcess::Running) return false;
        err += p.readAllStandardError();
        if (err.contains("Quivyx: ready")) return true;
    }
    return false;
}

void startupBenchStop(QProcess& p)
{
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(10000)) p.kill();
    p.waitForFinished();
}

// utime + stime of the process, in clock ticks.
long long startupBenchCpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();  // fields 14 and 15
}

long long startupBenchRssKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const QString binary = qEnvironmentVariable("QUIVYX_BENCH_BINARY", QStringLiteral(QUIVYX_BINARY));
    const double idleSeconds = std::max(1.0, qEnvironmentVariable("QUIVYX_BENCH_IDLE_SECONDS", "10").toDouble());
    std::vector<double> startMs;
    // CPU time of the process (all its threads) until ready: holds better than wall time under load.
    std::vector<double> cpuMs;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        QProcess p;
        p.setProcessEnvironment(startupBenchEnvironment(home.path()));
        QElapsedTimer t;
        t.start();
        p.start(binary, {});
        if (!startupBenchWaitReady(p, 20000)) {
            std::fprintf(stderr, "run %d: quivyx did not report ready\n", i);
            return 1;
        }
        startMs.push_back(double(t.nsecsElapsed()) / 1e6);
        cpuMs.push_back(1000.0 * double(startupBenchCpuTicks(p.processId())) / double(sysconf(_SC_CLK_TCK)));
        startupBenchStop(p);
    }
    std::sort(startMs.begin(), startMs.end());
    std::sort(cpuMs.begin(), cpuMs.end());
    std::printf("start to ready: median %.1f ms, min %.1f ms, max %.1f ms (%d starts)\n", startMs[startMs.size() / 2],
                startMs.front(), startMs.back(), runs);
    std::printf("CPU time to ready: median %.0f ms, min %.0f ms, max %.0f ms\n", cpuMs[cpuMs.size() / 2], cpuMs.front(),
                cpuMs.back());

    QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    sharedDefaults().set(QStringLiteral("onboarding.mac.direct.completedVersion"), 2);
    sharedDefaults().synchronize();
    QProcess p;
    p.setProcessEnvironment(startupBenchEnvironment(home.path()));
    p.start(binary, {});
    if (!startupBenchWaitReady(p, 20000)) return 1;
    QThread::sleep(10);
    const long long rss = startupBenchRssKiB(p.processId());
    const long long before = startupBenchCpuTicks(p.processId());
    QElapsedTimer window;
    window.start();
    QThread::msleep(static_cast<unsigned long>(idleSeconds * 1000));
    const long long after = startupBenchCpuTicks(p.processId());
    const double seconds = double(window.nsecsElapsed()) / 1e9;
    const double cpuPercent = 100.0 * double(after - before) / double(sysconf(_SC_CLK_TCK)) / seconds;
    std::printf("idle after 10 s: resident %.1f MB; CPU over the next %.0f s: %.3f %% (%lld ms)\n",
                double(rss) / 1024.0, seconds, cpuPercent, (after - before) * 1000 / sysconf(_SC_CLK_TCK));
    startupBenchStop(p);
    return 0;
}
