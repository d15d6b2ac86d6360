#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/prctl.h>

#include "plugins/runtime/PluginRuntimeTestSupport.h"
#include "plugins/runtime/PluginUIDispatcher.h"
#include "plugins/runtime/PluginUISpeech.h"

namespace {

// A private PulseAudio server that plays into a null sink at the pace of real playback: the
// speech engine's audio goes there. The test session has no sound server of its own.
class SpeechTestSoundServer {
public:
    SpeechTestSoundServer()
    {
        m_socket = m_dir.filePath(QStringLiteral("native"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.path());
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.path());
        m_server.setProcessEnvironment(environment);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Gone with the test also when the test is killed.
        m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_server.start(QStringLiteral("pulseaudio"),
                       {"-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1", "--log-level=error", "-L",
                        "module-null-sink", "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + m_socket});
        QDeadlineTimer guard(30000);
        while (!QFileInfo(m_socket).exists() && m_server.state() != QProcess::NotRunning && !guard.hasExpired())
            m_server.waitForFinished(50);
        // The speech service the host starts inherits the address.
        if (QFileInfo(m_socket).exists()) qputenv("PULSE_SERVER", QFile::encodeName("unix:" + m_socket));
        // A speech service of its own (its socket and pid file): one another test started in the
        // session would play without the private server.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        qputenv("SPEECHD_ADDRESS",
                QFile::encodeName("unix_socket:" + m_dir.filePath("speech-dispatcher/speechd.sock")));
    }
    ~SpeechTestSoundServer()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) m_server.kill();
        m_server.waitForFinished();
    }
    bool isRunning() const { return QFileInfo(m_socket).exists() && m_server.state() == QProcess::Running; }

private:
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_server;
};

SpeechTestSoundServer* speechTestServer = nullptr;

// A text that takes minutes to speak: it is still being spoken whenever the test looks.
QString speechTestLongText()
{
    QStringList words;
    for (int i = 0; i < 60; ++i) words << QStringLiteral("This sentence keeps the speech engine busy for a while.");
    return words.join(QLatin1Char(' '));
}

// The host's speech with the desktop's speech service (speech-dispatcher with espeak-ng), playing
// into the private server.
class PluginSpeechTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        runtimeTestApp();
        speechTestServer = new SpeechTestSoundServer;
    }
    static void TearDownTestSuite()
    {
        // No speech service of ours stays behind the test.
        PluginUISpeech::endStartedService();
        delete speechTestServer;
        speechTestServer = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(speechTestServer->isRunning()) << "pulseaudio did not start";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty())
            << "no speech service: install speech-dispatcher";
    }

    static PluginUIAnswer speak(const QVariantMap& payload, std::shared_ptr<PluginUISpeech> speech)
    {
        auto plugin = std::make_shared<PluginRuntimePlugin>();
        plugin->identifier = QStringLiteral("com.example.speech");
        std::optional<PluginUIAnswer> answer;
        pluginDispatchUICommand(
            QStringLiteral("speakText"), payload, PluginAPI::Setup{plugin, {}, {}, {}},
            [&](PluginUIAnswer value) { answer = std::move(value); }, std::move(speech));
        EXPECT_TRUE(answer);
        return answer.value_or(PluginUIAnswer{});
    }

    RecordingRuntimeEnvironment environment;
};

// The processes of a process group that have not ended (zombies count as ended); with a name
// prefix, only those.
QList<qint64> speechTestGroupMembers(qint64 group, const QByteArray& prefix = {})
{
    QList<qint64> members;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const QByteArray name = line.mid(line.indexOf('(') + 1, line.lastIndexOf(')') - line.indexOf('(') - 1);
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.value(0) != "Z" && fields.value(2).toLongLong() == group && name.startsWith(prefix)) members << pid;
    }
    return members;
}

// The service a connection of ours started ends at quit with its speech modules; one that was
// running before we connected is left alone.
TEST_F(PluginSpeechTest, OnlyAServiceWeStartedEndsAtQuit)
{
    PluginUISpeech::endStartedService();  // one an earlier test started
    {
        PluginUISpeech speech;
        ASSERT_TRUE(speech.speak(speechTestLongText()));
        ASSERT_TRUE(spinUntil([&] { return speech.isSpeaking(); }));
    }
    const qint64 service = PluginUISpeech::startedServiceProcess();
    ASSERT_GT(service, 0);
    const qint64 group = ::getpgid(pid_t(service));
    ASSERT_GT(group, 0);
    EXPECT_NE(group, ::getpgrp());
    // The service runs in a group of its own; its speech modules stay in the group of whoever
    // started it (ours) and end when the service does.
    EXPECT_EQ(speechTestGroupMembers(group), QList<qint64>{service});
    EXPECT_FALSE(speechTestGroupMembers(::getpgrp(), "sd_").isEmpty());

    PluginUISpeech::endStartedService();
    EXPECT_EQ(PluginUISpeech::startedServiceProcess(), 0);
    EXPECT_TRUE(spinUntil([&] { return speechTestGroupMembers(group).isEmpty(); }));
    EXPECT_TRUE(spinUntil([&] { return speechTestGroupMembers(::getpgrp(), "sd_").isEmpty(); }))
        << speechTestGroupMembers(::getpgrp(), "sd_").size() << " speech modules left";

    // Started by someone else: still there after our quit.
    QProcess other;
    other.start(QStringLiteral("speech-dispatcher"), {QStringLiteral("--spawn")});
    ASSERT_TRUE(other.waitForFinished(30000));
    {
        PluginUISpeech speech;
        ASSERT_TRUE(speech.speak(QStringLiteral("Hello.")));
    }
    EXPECT_EQ(PluginUISpeech::startedServiceProcess(), 0);
    PluginUISpeech::endStartedService();
    QFile pidFile(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/speech-dispatcher/pid/speech-dispatcher.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const qint64 running = pidFile.readAll().trimmed().toLongLong();
    ASSERT_GT(running, 0);
    EXPECT_EQ(::kill(pid_t(running), 0), 0);
    const pid_t otherGroup = ::getpgid(pid_t(running));
    ASSERT_GT(otherGroup, 1);
    ASSERT_NE(otherGroup, ::getpgrp());
    ::kill(-otherGroup, SIGKILL);
}

// A page of a running host speaks through the host; after the host's shutdown the page still gets
// its answer.
TEST_F(PluginSpeechTest, HostAnswersBeforeAndAfterShutdown)
{
    RuntimeTestPackage package;
    PluginScriptHost host(package.plugin(QStringLiteral("com.example.speech"), "function performAction() {}"));
    host.loadEntryScript();
    const auto call = [&](const QVariant& text) {
        std::optional<PluginUIAnswer> answer;
        host.handleUIAPICall({{"type", "apiCall"}, {"command", "speakText"}, {"payload", QVariantMap{{"text", text}}}},
                             "W1", [&](PluginUIAnswer value) { answer = std::move(value); });
        EXPECT_TRUE(answer);
        return answer.value_or(PluginUIAnswer{});
    };
    const PluginUIAnswer spoken = call(QStringLiteral("Hello."));
    EXPECT_EQ(spoken.result, QVariant(true));
    EXPECT_EQ(spoken.errorDescription, std::nullopt);
    host.shutdown();
    const PluginUIAnswer late = call(QStringLiteral("Still there?"));
    EXPECT_EQ(late.result, QVariant(true));
    EXPECT_EQ(late.errorDescription, std::nullopt);
    EXPECT_EQ(call(3).errorDescription, "Missing 'text' for speakText");
}

}  // namespace
