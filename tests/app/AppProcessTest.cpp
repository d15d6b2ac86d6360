#include "app/AppDelegate.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/Json.h"
#include "TestPatience.h"
#include "foundation/TestSupport.h"
#include "plugins/format/DeterministicZipWriter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
// How long a started instance may take to answer, to finish or to write its files.
// A second launch may wait up to 25 s for a first one still starting on a loaded machine.
constexpr int processWaitMs = int(30000 * testPatience);

QCoreApplication& app()
{
    return testApplication("app_process_tests");
}

class AppProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(home.isValid());
        qputenv("QUIVYX_HOME", home.path().toUtf8());
    }

    std::unique_ptr<QProcess> start(const QStringList& args, const QMap<QString, QString>& extra = {},
                                    const std::function<void()>& inChild = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QUIVYX_TESTING"));
        env.insert(QStringLiteral("QUIVYX_HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/xdg-config"));
        for (auto it = extra.begin(); it != extra.end(); ++it) env.insert(it.key(), it.value());
        p->setProcessEnvironment(env);
        if (inChild) p->setChildProcessModifier(inChild);
        p->start(qEnvironmentVariable("QUIVYX_BINARY"), args);
        EXPECT_TRUE(p->waitForStarted(processWaitMs));
        return p;
    }

    static bool serviceRegistered()
    {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        return bus && bus->isServiceRegistered(QStringLiteral("org.quivyx.Quivyx")).value();
    }

    // Waits for the first instance to own its D-Bus service (it takes the lock just before).
    static bool waitForService(QProcess& p, bool registered = true)
    {
        QDeadlineTimer deadline(processWaitMs);
        while (!deadline.hasExpired()) {
            if (serviceRegistered() == registered) return true;
            if (p.state() == QProcess::NotRunning) return false;
            QThread::msleep(20);
        }
        return false;
    }

    // Whether the process has installed its own handler for the signal yet (SigCgt in /proc):
    // on a loaded machine a signal sent earlier still meets the default action and kills it.
    static bool catchesSignal(qint64 pid, int signalNumber, const QByteArray& field = "SigCgt:")
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith(field)) continue;
            bool ok = false;
            const qulonglong mask = line.mid(field.size()).trimmed().toULongLong(&ok, 16);
            return ok && (mask >> (signalNumber - 1)) & 1;
        }
        return false;
    }

    static int terminate(QProcess& p, int signalNumber = SIGTERM)
    {
        // kill(0, …) would signal this whole process group.
        if (p.processId() <= 0) return -1;
        const QDeadlineTimer ready(processWaitMs);
        while (p.state() == QProcess::Running && !catchesSignal(p.processId(), signalNumber) && !ready.hasExpired())
            QThread::msleep(20);
        ::kill(pid_t(p.processId()), signalNumber);
        if (!p.waitForFinished(processWaitMs)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }

    // Every file and folder below the private home, with its size and modification time.
    QStringList tree() const
    {
        QStringList entries;
        QDirIterator it(home.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            entries << QStringLiteral("%1 %2 %3")
                           .arg(info.filePath())
                           .arg(info.size())
                           .arg(info.lastModified().toMSecsSinceEpoch());
        }
        entries.sort();
        return entries;
    }

    QByteArray readFile(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir home;
};
}  // namespace

TEST_F(AppProcess, SecondLaunchHandsOverAndExitsAtOnce)
{
    auto first = start({});
    ASSERT_TRUE(waitForService(*first)) << first->readAllStandardError().toStdString();

    auto second = start({QStringLiteral("notes.txt"), QStringLiteral("--"), QStringLiteral("-odd.quivyxx")});
    ASSERT_TRUE(second->waitForFinished(processWaitMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();

    EXPECT_EQ(terminate(*first), 0);
    EXPECT_TRUE(first->readAllStandardError().contains("[notes.txt, --, -odd.quivyxx]"));
    EXPECT_FALSE(serviceRegistered());
    // The lock went with the first instance; its file stays.
    SharedApplicationInstanceLock lock(sharedInstanceLockFileURL());
    EXPECT_TRUE(lock.acquire());
    EXPECT_TRUE(QFile::exists(sharedInstanceLockFileURL().toLocalFile()));
}

TEST_F(AppProcess, ServiceTextGoesToTheRunningInstance)
{
    auto first = start({});
    ASSERT_TRUE(waitForService(*first)) << first->readAllStandardError().toStdString();
    struct Case {
        QStringList arguments;
        QByteArray input;
        int exitCode;
        QByteArray error;
    };
    const Case cases[] = {
        {{"--service-text", "hello world"}, "", 0, ""},
        {{"--service-text", "-"}, "from a pipe\n", 0, ""},
        {{"--service-text", " \n "}, "", 1, "quivyx: No text provided.\n"},
        {{"--service-text", "-"}, "", 1, "quivyx: No text provided.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        auto p = start(c.arguments);
        p->write(c.input);
        p->closeWriteChannel();
        ASSERT_TRUE(p->waitForFinished(processWaitMs));
        EXPECT_EQ(p->exitCode(), c.exitCode);
        EXPECT_EQ(p->readAllStandardError(), c.error);
    }
    EXPECT_EQ(terminate(*first), 0);
    // Both texts reached the instance's toolbar.
    EXPECT_EQ(first->readAllStandardError().count("Services text received; shown in the toolbar"), 2);
}

TEST_F(AppProcess, SecondLaunchLeavesNoTrace)
{
    auto first = start({});
    ASSERT_TRUE(waitForService(*first)) << first->readAllStandardError().toStdString();
    // The first instance's start-up writes settle: the tree stays the same for half a second.
    QStringList before = tree();
    for (int i = 0; i < 60; ++i) {
        QThread::msleep(500);
        const QStringList now = tree();
        if (now == before && !now.filter(QStringLiteral("cn.corvane.quivyx.desktop")).isEmpty()) break;
        before = now;
    }
    ASSERT_FALSE(before.isEmpty());
    // The first instance wrote its desktop entry with its own path.
    const QByteArray entry = readFile(home.path() + QStringLiteral("/applications/cn.corvane.quivyx.desktop"));
    EXPECT_TRUE(entry.contains(
        "\nExec=" + QFileInfo(qEnvironmentVariable("QUIVYX_BINARY")).canonicalFilePath().toUtf8() + " %F\n"))
        << entry.toStdString();
    auto second = start({QStringLiteral("notes.txt")});
    ASSERT_TRUE(second->waitForFinished(processWaitMs));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(tree().join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(terminate(*first), 0);
}

TEST_F(AppProcess, HelpVersionAndMistakesNeverReachTheInstance)
{
    auto first = start({});
    ASSERT_TRUE(waitForService(*first)) << first->readAllStandardError().toStdString();
    struct Case {
        QStringList arguments;
        int exitCode;
        QByteArray stdoutStart, stderrStart;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: quivyx [OPTION]... [FILE]...\n", ""},
        {{"x.quivyxx", "-h"}, 0, "Usage: quivyx", ""},
        {{"--version"}, 0, "Quivyx 0.1.0 (", ""},
        {{"--bogus"}, 2, "", "quivyx: unknown option --bogus\nUsage: quivyx"},
        {{"--service-text"}, 2, "", "quivyx: --service-text needs a text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // Answered without a display too.
        auto p = start(c.arguments, {{"DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
        ASSERT_TRUE(p->waitForFinished(processWaitMs));
        EXPECT_EQ(p->exitCode(), c.exitCode);
        const QByteArray out = p->readAllStandardOutput(), err = p->readAllStandardError();
        EXPECT_TRUE(out.startsWith(c.stdoutStart)) << out.toStdString();
        EXPECT_TRUE(err.startsWith(c.stderrStart)) << err.toStdString();
        if (c.stdoutStart.isEmpty()) EXPECT_EQ(out, QByteArray());
        if (c.stderrStart.isEmpty()) EXPECT_EQ(err, QByteArray());
    }
    EXPECT_EQ(terminate(*first), 0);
    EXPECT_FALSE(first->readAllStandardError().contains("handed over"));
}

// A write to a reader that went away fails where it is made: started with SIGPIPE at its default
// action (which ends a process), the application ignores it.
TEST_F(AppProcess, AWriteToAClosedPipeNeverEndsTheApplication)
{
    auto p = start({}, {}, [] { ::signal(SIGPIPE, SIG_DFL); });
    ASSERT_TRUE(waitForService(*p)) << p->readAllStandardError().toStdString();
    EXPECT_TRUE(catchesSignal(p->processId(), SIGPIPE, "SigIgn:"));
    EXPECT_EQ(terminate(*p), 0);
}

TEST_F(AppProcess, InterruptEndsCleanlyAndReleasesTheLock)
{
    auto first = start({});
    ASSERT_TRUE(waitForService(*first));
    EXPECT_EQ(terminate(*first, SIGINT), 0);
    auto next = start({});  // takes the lock again at once
    ASSERT_TRUE(waitForService(*next)) << next->readAllStandardError().toStdString();
    EXPECT_EQ(terminate(*next), 0);
}

TEST_F(AppProcess, NoInstanceAnsweringIsAnError)
{
    // This test process holds the lock and answers nothing on D-Bus.
    SharedApplicationInstanceLock held(sharedInstanceLockFileURL());
    ASSERT_TRUE(held.acquire());
    for (const QString& preview : {QString(), QStringLiteral("0"), QStringLiteral("yes")}) {
        QMap<QString, QString> env;
        if (!preview.isNull()) env.insert(QStringLiteral("QUIVYX_PREVIEW"), preview);
        auto p = start({}, env);
        ASSERT_TRUE(p->waitForFinished(processWaitMs));
        EXPECT_EQ(p->exitCode(), 1);
        const QString err = QString::fromLocal8Bit(p->readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("cannot be taken"))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("process %1 holds it").arg(QCoreApplication::applicationPid())))
            << err.toStdString();
    }
}

TEST_F(AppProcess, TestingAndPreviewSkipTheLock)
{
    SharedApplicationInstanceLock held(sharedInstanceLockFileURL());
    ASSERT_TRUE(held.acquire());
    for (const auto& env :
         {QMap<QString, QString>{{"QUIVYX_TESTING", ""}}, QMap<QString, QString>{{"QUIVYX_PREVIEW", "1"}}}) {
        auto p = start({}, env);
        EXPECT_FALSE(p->waitForFinished(1500)) << p->readAllStandardError().toStdString();  // still running
        EXPECT_EQ(terminate(*p), 0);
    }
}

TEST_F(AppProcess, LanguageOverrideAtStart)
{
    const QString config = home.path() + QStringLiteral("/config");
    QDir().mkpath(config);
    {
        QFile suite(config + QStringLiteral("/group.cn.corvane.quivyx.shared.json"));
        ASSERT_TRUE(suite.open(QIODevice::WriteOnly));
        suite.write(R"({"appLanguageIdentifier": "en", "AppleLanguages": ["fr"]})");
    }
    auto p = start({}, {{"QUIVYX_TESTING", ""}});
    QDeadlineTimer deadline(processWaitMs);
    const QString standardFile = config + QStringLiteral("/cn.corvane.quivyx.json");
    while (!QFile::exists(standardFile) && !deadline.hasExpired()) QThread::msleep(20);
    EXPECT_EQ(terminate(*p), 0);
    const auto standard = JsonCoding::parse(readFile(standardFile));
    ASSERT_TRUE(standard);
    EXPECT_EQ((*standard)["AppleLanguages"], Json::array({"en"}));
    const auto group = JsonCoding::parse(readFile(config + QStringLiteral("/group.cn.corvane.quivyx.shared.json")));
    ASSERT_TRUE(group);
    EXPECT_FALSE(group->contains("AppleLanguages"));
    EXPECT_EQ((*group)["appLanguageIdentifier"], "en");

    // An unsupported choice removes the language list again.
    {
        QFile suite(config + QStringLiteral("/group.cn.corvane.quivyx.shared.json"));
        ASSERT_TRUE(suite.open(QIODevice::WriteOnly));
        suite.write(R"({"appLanguageIdentifier": "en "})");
    }
    auto again = start({}, {{"QUIVYX_TESTING", ""}});
    QDeadlineTimer rewritten(processWaitMs);
    while (readFile(standardFile).contains("AppleLanguages") && !rewritten.hasExpired()) QThread::msleep(20);
    EXPECT_EQ(terminate(*again), 0);
    const auto after = JsonCoding::parse(readFile(standardFile));
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->contains("AppleLanguages"));
}

TEST_F(AppProcess, NeedsAnX11Display)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("QUIVYX_BINARY"), {});
    ASSERT_TRUE(p.waitForFinished(processWaitMs));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_EQ(p.readAllStandardError(), "Quivyx needs an X11 display; DISPLAY is not set\n");
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("QUIVYX_BINARY"), {});
    ASSERT_TRUE(p.waitForFinished(processWaitMs));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(p.readAllStandardError().contains("Wayland"));
}

TEST(AppDelegate, LockFailureCause)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sub/lock");
    EXPECT_EQ(AppDelegate::lockFailureCause(path), QStringLiteral("it was released meanwhile"));
    QFile blocker(dir.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_EQ(AppDelegate::lockFailureCause(dir.path() + QStringLiteral("/file/lock")),
              QStringLiteral("its folder cannot be created"));
}

// Run by the relaunch test as the "new instance": reports whether it could take the lock.
TEST(AppDelegate, RelaunchedInstance)
{
    const QString marker = qEnvironmentVariable("QUIVYX_RELAUNCH_MARKER");
    if (marker.isEmpty()) GTEST_SKIP() << "only run as the relaunched process";
    const bool acquired = SharedApplicationInstanceLock::shared().acquire();
    QFile out(marker);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(acquired ? "acquired" : "refused");
}

TEST(AppDelegate, RelaunchAfterTheLockIsReleased)
{
    app();
    QTemporaryDir home;
    qputenv("QUIVYX_HOME", home.path().toUtf8());
    const QString marker = home.path() + QStringLiteral("/relaunched");
    qputenv("QUIVYX_RELAUNCH_MARKER", marker.toUtf8());
    const QByteArray testing = qgetenv("QUIVYX_TESTING");
    qunsetenv("QUIVYX_TESTING");

    {
        // argv[0] is not used: the relaunch runs /proc/self/exe, here this test program.
        AppDelegate delegate(
            {QStringLiteral("quivyx"), QStringLiteral("--gtest_filter=AppDelegate.RelaunchedInstance")});
        ASSERT_TRUE(delegate.ensureSingleInstance());
        EXPECT_GE(SharedApplicationInstanceLock::shared().fileDescriptor, 0);
        delegate.shouldRelaunchAfterTermination = true;
        delegate.willTerminate();
        EXPECT_EQ(SharedApplicationInstanceLock::shared().fileDescriptor, -1);
        delegate.willTerminate();  // once only: no second relaunch
    }
    qputenv("QUIVYX_TESTING", testing);
    qunsetenv("QUIVYX_RELAUNCH_MARKER");

    QDeadlineTimer deadline(2 * processWaitMs);
    QByteArray result;
    while (!deadline.hasExpired()) {
        QFile f(marker);
        if (f.open(QIODevice::ReadOnly) && !(result = f.readAll()).isEmpty()) break;
        QThread::msleep(20);
    }
    EXPECT_EQ(result, QByteArray("acquired"));
}

// Run by the upgrade test as the old binary: starts, is replaced by a new version, relaunches.
TEST(AppDelegate, RelaunchAfterUpgradeStep)
{
    const QString marker = qEnvironmentVariable("QUIVYX_UPGRADE_MARKER");
    if (marker.isEmpty()) GTEST_SKIP() << "only run by the upgrade test";
    app();
    const QString self = QCoreApplication::applicationFilePath();
    AppDelegate delegate({QStringLiteral("quivyx"), QStringLiteral("--gtest_filter=AppDelegate.RelaunchedInstance")});
    ASSERT_TRUE(delegate.ensureSingleInstance());
    // The upgrade: a new program takes the binary's place; this one now runs from a deleted file.
    const QString next = self + QStringLiteral(".new");
    {
        QFile script(next);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf upgraded > \"$QUIVYX_RELAUNCH_MARKER\"\n");
    }
    QFile::setPermissions(next, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(self).constData()), 0);
    delegate.shouldRelaunchAfterTermination = true;
    delegate.willTerminate();
}

TEST(AppDelegate, RelaunchStartsTheUpgradedBinary)
{
    app();
    // A link of this test program in a folder of its own (a copy when links are refused).
    QTemporaryDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/upgrade-XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const QString old = folder.path() + QStringLiteral("/quivyx");
    if (::link(QFile::encodeName(QCoreApplication::applicationFilePath()).constData(),
               QFile::encodeName(old).constData()) != 0)
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), old));
    const QString marker = folder.path() + QStringLiteral("/relaunched");

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QUIVYX_TESTING"));
    env.insert(QStringLiteral("QUIVYX_HOME"), folder.path());
    env.insert(QStringLiteral("QUIVYX_UPGRADE_MARKER"), marker);
    env.insert(QStringLiteral("QUIVYX_RELAUNCH_MARKER"), marker);
    p.setProcessEnvironment(env);
    p.start(old, {QStringLiteral("--gtest_filter=AppDelegate.RelaunchAfterUpgradeStep")});
    ASSERT_TRUE(p.waitForFinished(2 * processWaitMs));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();

    QDeadlineTimer deadline(2 * processWaitMs);
    QByteArray result;
    while (!deadline.hasExpired()) {
        QFile f(marker);
        if (f.open(QIODevice::ReadOnly) && !(result = f.readAll()).isEmpty()) break;
        QThread::msleep(20);
    }
    // Only the new program writes this.
    EXPECT_EQ(result, QByteArray("upgraded"));
}

// The browser engine is the web part's alone: a start loads none of it, for pages or plug-in windows.
TEST(AppBinary, LinksNoBrowserEngine)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {qEnvironmentVariable("QUIVYX_BINARY")});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    EXPECT_TRUE(libraries.contains(QLatin1String("libQt6Widgets.so"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QLatin1String("WebEngine"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QLatin1String("WebChannel"))) << libraries.toStdString();
}

namespace {
// Libraries a start must not map: each is loaded on the first use of what needs it.
const char* const startupLaterLibraries[] = {"libjavascriptcoregtk", "libvips.so", "libQt6WebEngineCore"};

QByteArray startupMaps(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

bool startupWaitReady(QProcess& p, QByteArray& stderrText)
{
    QDeadlineTimer deadline(2 * processWaitMs);
    while (!deadline.hasExpired() && !stderrText.contains("Quivyx: ready")) {
        if (!p.waitForReadyRead(100) && p.state() != QProcess::Running) return false;
        stderrText += p.readAllStandardError();
    }
    return stderrText.contains("Quivyx: ready");
}
}  // namespace

TEST(AppBinary, LinksNoLibraryLoadedOnFirstUse)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {qEnvironmentVariable("QUIVYX_BINARY")});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    ASSERT_TRUE(libraries.contains(QLatin1String("libQt6Widgets.so"))) << libraries.toStdString();
    for (const char* later : startupLaterLibraries) EXPECT_FALSE(libraries.contains(QLatin1String(later))) << later;
}

// Ready with the guide done and no plug-ins: none of them mapped. A plug-in installed brings the
// script engine once the plug-ins are loaded, for its first script.
TEST_F(AppProcess, StartMapsNoLibraryBeforeItsFirstUse)
{
    QDir().mkpath(home.path() + QStringLiteral("/config"));
    {
        QFile suite(home.path() + QStringLiteral("/config/group.cn.corvane.quivyx.shared.json"));
        ASSERT_TRUE(suite.open(QIODevice::WriteOnly));
        suite.write(R"({"onboarding.mac.direct.completedVersion": 2})");
    }
    auto p = start({}, {{"QUIVYX_REPORT_READY", "1"}});
    QByteArray stderrText;
    ASSERT_TRUE(startupWaitReady(*p, stderrText)) << stderrText.toStdString();
    const QByteArray maps = startupMaps(p->processId());
    ASSERT_TRUE(maps.contains("libQt6Widgets")) << maps.toStdString();
    for (const char* later : startupLaterLibraries) EXPECT_FALSE(maps.contains(later)) << later;
    EXPECT_EQ(terminate(*p), 0);

    const QString plugins = sharedPluginsDirectoryURL().toLocalFile();
    ASSERT_TRUE(QDir().mkpath(plugins));
    {
        QFile plugin(QDir(plugins).filePath(QStringLiteral("hello.quivyxx")));
        ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
        plugin.write(DeterministicZipWriter::makeArchive(
            {{"manifest.json", R"({"identifier":"org.example.hello","name":"Hello","author":"A","description":"D",)"
                               R"("version":"1.0","actions":[{"title":"Go","script":"main.js"}]})"},
             {"main.js", "function performAction() {}"}},
            QuivyxSourceLimits::standard));
    }
    auto withPlugin = start({}, {{"QUIVYX_REPORT_READY", "1"}});
    stderrText.clear();
    ASSERT_TRUE(startupWaitReady(*withPlugin, stderrText)) << stderrText.toStdString();
    QDeadlineTimer deadline(2 * processWaitMs);
    while (!startupMaps(withPlugin->processId()).contains("libjavascriptcoregtk") && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(startupMaps(withPlugin->processId()).contains("libjavascriptcoregtk"));
    EXPECT_EQ(terminate(*withPlugin), 0);
}
