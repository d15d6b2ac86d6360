#include "ui/webhost/WebHostProcess.h"
#include "ui/webhost/WebHostProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool webHostWaitUntil(const std::function<bool()>& condition, int failAfterMs = 30000)
{
    QDeadlineTimer deadline(failAfterMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QByteArray webHostFrame(quint32 length, quint16 version, const QByteArray& body)
{
    QByteArray frame(WebHostProtocol::headerSize, Qt::Uninitialized);
    qToBigEndian<quint32>(length, frame.data());
    qToBigEndian<quint16>(version, frame.data() + 4);
    return frame + body;
}

// Whether the process is gone and reaped (no zombie left).
bool webHostProcessGone(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return true;
    return false;
}

}  // namespace

TEST(WebHostProtocol, FramesRoundTripInPiecesAndFailOnTheirFirstBadHeader)
{
    const QJsonObject first{{"type", "call"}, {"window", "W"}, {"call", 1}, {"body", QJsonObject{{"a", "é"}}}};
    const QJsonObject second{{"type", "pong"}, {"serial", 2}};
    const QByteArray stream = WebHostProtocol::encode(first) + WebHostProtocol::encode("pong", {{"serial", 2}});
    WebHostProtocol::FrameReader reader;
    QList<QJsonObject> read;
    // One byte at a time: a frame is whole only once all of it came.
    for (char byte : stream) {
        reader.append(QByteArray(1, byte));
        while (auto message = reader.next()) read << *message;
    }
    EXPECT_EQ(reader.error(), WebHostProtocol::FrameReader::Error::none);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0], first);
    EXPECT_EQ(read[1], second);

    using E = WebHostProtocol::FrameReader::Error;
    const struct {
        const char* name;
        QByteArray bytes;
        E error;
    } cases[] = {
        // Refused from its header alone: nothing of the body needs to come.
        {"oversized", webHostFrame(WebHostProtocol::maxFrameSize + 1, WebHostProtocol::version, {}), E::oversized},
        {"wrong version", webHostFrame(4, WebHostProtocol::version + 1, "{}"), E::wrongVersion},
        {"not JSON", webHostFrame(5, WebHostProtocol::version, "{no"), E::malformed},
        {"an array", webHostFrame(4, WebHostProtocol::version, "[]"), E::malformed},
        {"no type", webHostFrame(4, WebHostProtocol::version, "{}"), E::malformed},
        {"a numeric type", webHostFrame(12, WebHostProtocol::version, R"({"type":1})"), E::malformed},
        {"too short", webHostFrame(1, WebHostProtocol::version, {}), E::malformed},
    };
    for (const auto& c : cases) {
        WebHostProtocol::FrameReader bad;
        bad.append(c.bytes);
        EXPECT_FALSE(bad.next()) << c.name;
        EXPECT_EQ(bad.error(), c.error) << c.name;
        // It stays failed: a good frame after it is not read.
        bad.append(WebHostProtocol::encode(second));
        EXPECT_FALSE(bad.next()) << c.name;
    }
}

TEST(WebHostProtocol, EachSideAcceptsOnlyTheFieldsOfEachType)
{
    const struct {
        QJsonObject message;
        bool fromHostOk;
        bool fromShellOk;
    } cases[] = {
        {{{"type", "hello"}, {"pid", 12}}, true, false},
        {{{"type", "call"}, {"window", "W"}, {"call", 3}, {"body", QJsonObject{}}}, true, false},
        // A field the shell never handed: a plug-in, a path.
        {{{"type", "call"}, {"window", "W"}, {"call", 3}, {"body", QJsonObject{}}, {"plugin", "other"}}, false, false},
        {{{"type", "closed"}, {"window", "W"}, {"folder", "/etc"}}, false, false},
        {{{"type", "call"}, {"window", 7}, {"call", 3}, {"body", QJsonObject{}}}, false, false},
        {{{"type", "call"}, {"window", "W"}, {"call", 3}, {"body", "text"}}, false, false},
        {{{"type", "display"}, {"window", "W"}, {"plugin", "p"}, {"folder", "/f"}, {"name", "n"}, {"html", "i.html"},
          {"options", QJsonObject{}}, {"context", QJsonObject{}}},
         false, true},
        {{{"type", "display"}, {"window", "W"}, {"plugin", "p"}, {"name", "n"}, {"html", "i.html"},
          {"options", QJsonObject{}}, {"context", QJsonObject{}}},
         false, true},
        {{{"type", "answer"}, {"window", "W"}, {"call", 3}, {"result", "null"}}, false, true},
        {{{"type", "unknown"}}, false, false},
    };
    for (const auto& c : cases) {
        const std::string text = QJsonDocument(c.message).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_EQ(!WebHostProtocol::checkFromHost(c.message), c.fromHostOk) << text;
        EXPECT_EQ(!WebHostProtocol::checkFromShell(c.message), c.fromShellOk) << text;
    }
}

// The socket's folder is this user's and closed to others; one that is not is refused.
TEST(WebHostProcess, SocketFolderIsPrivate)
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const std::optional<QString> folder = WebHostProcess::socketFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, runtime.path() + "/quivyx-web");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(*folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(QFile::encodeName(*folder).constData(), 0755);
    EXPECT_FALSE(WebHostProcess::socketFolder());
    QDir(*folder).removeRecursively();
    QFile::link("/tmp", *folder);
    EXPECT_FALSE(WebHostProcess::socketFolder());
    qputenv("XDG_RUNTIME_DIR", saved);
}

namespace {
// A web host of this program (the test below with QUIVYX_FAKE_WEB_HOST set), behaving as told.
class WebHostFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    void TearDown() override
    {
        qunsetenv("QUIVYX_FAKE_WEB_HOST");
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }
    void start(const char* scenario)
    {
        qputenv("QUIVYX_FAKE_WEB_HOST", scenario);
        host.setProgram(QCoreApplication::applicationFilePath(), {"--gtest_filter=WebHostFakeProcess.Serves"});
        // Long enough for a loaded machine; the hang case waits it out once.
        host.setHangLimit(5000);
        QObject::connect(&host, &WebHost::callReceived, [this](const QString& window, qint64, const QJsonObject& body) {
            calls << window + " " + body.value("command").toString();
        });
        QObject::connect(&host, &WebHost::stoppedUnexpectedly,
                         [this](const QStringList& windows) { stopped << windows; });
        WebHost::PluginPage page;
        page.windowID = "W1";
        page.pluginID = "com.example.page";
        page.folder = "/plugins/page";
        page.name = "Page";
        page.htmlPath = "index.html";
        host.display(page);
    }

    QTemporaryDir runtime;
    QByteArray savedRuntime;
    WebHostProcess host;
    QStringList calls;
    QList<QStringList> stopped;
};
}  // namespace

// Calls for the window it was given arrive; one naming another window or carrying a field the
// shell never handed is refused, and the host goes on working.
TEST_F(WebHostFake, RefusesMessagesAboutWhatItNeverHanded)
{
    start("hostile");
    ASSERT_TRUE(webHostWaitUntil([&] { return calls.size() == 2; })) << calls.join(", ").toStdString();
    EXPECT_EQ(calls, (QStringList{"W1 first", "W1 last"}));
    // The window's own native window is taken; one for another window, or no window, is not.
    EXPECT_EQ(host.refusedMessages(), 4);
    EXPECT_EQ(host.nativeWindow("W1"), std::optional<quint64>(4242));
    EXPECT_EQ(host.nativeWindow("NOT-GIVEN"), std::nullopt);
    EXPECT_TRUE(stopped.isEmpty());
    EXPECT_TRUE(host.isOpen("W1"));
}

// A frame the shell cannot read (too large, another version), a crash, a kill, a hang: the host
// is ended and reaped, its window reported once; the next window starts a new host.
TEST_F(WebHostFake, AFailedHostIsEndedReportedOnceAndReplaced)
{
    for (const char* scenario : {"oversized", "wrongVersion", "crash", "hang", "kill"}) {
        SCOPED_TRACE(scenario);
        stopped.clear();
        QObject::disconnect(&host, nullptr, nullptr, nullptr);
        start(scenario);
        ASSERT_TRUE(webHostWaitUntil([&] { return host.hostPid() > 0 || !stopped.isEmpty(); }));
        const qint64 pid = host.hostPid();
        if (QLatin1String(scenario) == QLatin1String("kill")) {
            ASSERT_TRUE(webHostWaitUntil([&] { return host.isConnected(); }));
            ::kill(pid_t(pid), SIGKILL);
        }
        ASSERT_TRUE(webHostWaitUntil([&] { return !stopped.isEmpty(); }));
        EXPECT_EQ(stopped, (QList<QStringList>{{"W1"}}));
        EXPECT_FALSE(host.isOpen("W1"));
        EXPECT_TRUE(webHostWaitUntil([&] { return webHostProcessGone(pid); }));
    }
    // The next window, a new host.
    stopped.clear();
    calls.clear();
    QObject::disconnect(&host, nullptr, nullptr, nullptr);
    start("hostile");
    ASSERT_TRUE(webHostWaitUntil([&] { return calls.size() == 2; }));
    EXPECT_TRUE(stopped.isEmpty());
}

// Only the process this shell started may connect: another of this user is refused.
TEST_F(WebHostFake, AnotherProcessCannotTakeTheHostsPlace)
{
    const QString marker = runtime.path() + "/go";
    qputenv("QUIVYX_FAKE_WEB_HOST_WAIT", marker.toUtf8());
    start("hostile");
    // The shell's socket: the only one in its folder.
    QString socketPath;
    ASSERT_TRUE(webHostWaitUntil([&] {
        const QStringList names = QDir(runtime.path() + "/quivyx-web").entryList(QDir::System);
        if (!names.isEmpty()) socketPath = runtime.path() + "/quivyx-web/" + names.first();
        return !socketPath.isEmpty();
    }));
    QLocalSocket intruder;
    intruder.connectToServer(socketPath);
    ASSERT_TRUE(intruder.waitForConnected(5000));
    intruder.write(WebHostProtocol::encode("hello", {{"pid", double(QCoreApplication::applicationPid())}}));
    intruder.flush();
    ASSERT_TRUE(webHostWaitUntil([&] { return host.refusedMessages() == 1; }));
    EXPECT_TRUE(webHostWaitUntil([&] {
        intruder.waitForReadyRead(10);
        return intruder.state() == QLocalSocket::UnconnectedState;
    }));
    QFile(marker).open(QIODevice::WriteOnly);
    qunsetenv("QUIVYX_FAKE_WEB_HOST_WAIT");
    ASSERT_TRUE(webHostWaitUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(host.refusedMessages(), 5);
}

// The fake host: run by the tests above in a child process.
TEST(WebHostFakeProcess, Serves)
{
    const QByteArray scenario = qgetenv("QUIVYX_FAKE_WEB_HOST");
    if (scenario.isEmpty()) GTEST_SKIP() << "run by the tests above";
    const QString marker = qEnvironmentVariable("QUIVYX_FAKE_WEB_HOST_WAIT");
    while (!marker.isEmpty() && !QFile::exists(marker)) QThread::msleep(20);
    QLocalSocket socket;
    socket.connectToServer(QCoreApplication::arguments().last());
    ASSERT_TRUE(socket.waitForConnected(10000));
    const auto send = [&socket](const QByteArray& frame) {
        socket.write(frame);
        socket.flush();
    };
    send(WebHostProtocol::encode("hello", {{"pid", double(QCoreApplication::applicationPid())}}));
    WebHostProtocol::FrameReader reader;
    for (;;) {
        if (!socket.waitForReadyRead(30000)) std::_Exit(0);
        reader.append(socket.readAll());
        while (auto message = reader.next()) {
            const QString type = message->value("type").toString();
            if (type == "ping" && scenario != "hang")
                send(WebHostProtocol::encode("pong", {{"serial", message->value("serial")}}));
            if (type != "display") continue;
            const QString window = message->value("window").toString();
            const auto call = [&](const QString& target, const QString& command, QJsonObject extra = {}) {
                extra.insert("window", target);
                extra.insert("call", 1);
                extra.insert("body", QJsonObject{{"type", "apiCall"}, {"command", command}});
                send(WebHostProtocol::encode("call", extra));
            };
            if (scenario == "hostile") {
                call(window, "first");
                call("NOT-GIVEN", "unknown window");
                call(window, "with a path", {{"path", "/etc/shadow"}});
                send(WebHostProtocol::encode("shown", {{"window", "NOT-GIVEN"}, {"wid", 4242}}));
                send(WebHostProtocol::encode("shown", {{"window", window}, {"wid", 0}}));
                send(WebHostProtocol::encode("shown", {{"window", window}, {"wid", 4242}}));
                call(window, "last");
            } else if (scenario == "oversized") {
                send(webHostFrame(WebHostProtocol::maxFrameSize + 1, WebHostProtocol::version, QByteArray(64, 'x')));
            } else if (scenario == "wrongVersion") {
                send(webHostFrame(4, WebHostProtocol::version + 1, "{}"));
            } else if (scenario == "crash") {
                std::abort();
            }
        }
    }
}

// Two shells of two homes: each starts its own host in its own private folder, and each hears
// only its own host's calls.
TEST(WebHostProcess, TwoShellsOfTwoHomesEachTalkToTheirOwnHost)
{
    QTemporaryDir homes[2];
    WebHostProcess hosts[2];
    QStringList calls[2];
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("QUIVYX_FAKE_WEB_HOST", "hostile");
    for (int i = 0; i < 2; ++i) {
        qputenv("XDG_RUNTIME_DIR", homes[i].path().toUtf8());
        hosts[i].setProgram(QCoreApplication::applicationFilePath(), {"--gtest_filter=WebHostFakeProcess.Serves"});
        QObject::connect(&hosts[i], &WebHost::callReceived,
                         [&calls, i](const QString& window, qint64, const QJsonObject& body) {
                             calls[i] << window + " " + body.value("command").toString();
                         });
        WebHost::PluginPage page;
        page.windowID = QStringLiteral("W%1").arg(i);
        page.pluginID = "com.example.page";
        page.htmlPath = "index.html";
        hosts[i].display(page);
    }
    qunsetenv("QUIVYX_FAKE_WEB_HOST");
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    ASSERT_TRUE(webHostWaitUntil([&] { return calls[0].size() == 2 && calls[1].size() == 2; }));
    EXPECT_EQ(calls[0], (QStringList{"W0 first", "W0 last"}));
    EXPECT_EQ(calls[1], (QStringList{"W1 first", "W1 last"}));
    EXPECT_NE(hosts[0].hostPid(), hosts[1].hostPid());
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(QDir(homes[i].path() + "/quivyx-web").exists(), true) << i;
}
