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

// The page's text is spoken; the next text replaces it rather than waiting behind it; stopping
// lets the synthesizer go.
TEST_F(PluginSpeechTest, TextIsSpokenAndTheNextTextReplacesIt)
{
    auto speech = std::make_shared<PluginUISpeech>();
    const PluginUIAnswer first = speak({{"text", speechTestLongText()}}, speech);
    EXPECT_EQ(first.result, QVariant(true));
    EXPECT_EQ(first.errorDescription, std::nullopt);
    ASSERT_TRUE(speech->hasSynthesizer());
    ASSERT_TRUE(spinUntil([&] { return speech->isSpeaking(); }));

    // A short text replaces the long one: speaking ends long before the long text could have.
    EXPECT_EQ(speak({{"text", "Done."}}, speech).result, QVariant(true));
    EXPECT_TRUE(spinUntil([&] { return speech->isSpeaking(); }));
    EXPECT_TRUE(spinUntil([&] { return !speech->isSpeaking(); }));
    EXPECT_TRUE(speech->hasSynthesizer());

    // What the host's shutdown does: the speech stops and nothing is kept.
    EXPECT_EQ(speak({{"text", speechTestLongText()}}, speech).result, QVariant(true));
    ASSERT_TRUE(spinUntil([&] { return speech->isSpeaking(); }));
    speech->stop();
    EXPECT_FALSE(speech->hasSynthesizer());
    EXPECT_FALSE(speech->isSpeaking());

    // A wrong payload is answered with the command's text, and nothing is spoken.
    EXPECT_EQ(speak({{"text", 5}}, speech).errorDescription, "Missing 'text' for speakText");
    EXPECT_FALSE(speech->hasSynthesizer());
}

// An empty text (also one of NULs only) stops what is being said; the connection still speaks.
TEST_F(PluginSpeechTest, EmptyTextStopsWhatIsBeingSaid)
{
    PluginUISpeech speech;
    for (const QString& empty : {QString(), QString(2, QChar(u'\0'))}) {
        ASSERT_TRUE(speech.speak(speechTestLongText()));
        ASSERT_TRUE(spinUntil([&] { return speech.isSpeaking(); }));
        EXPECT_TRUE(speech.speak(empty));
        EXPECT_TRUE(spinUntil([&] { return !speech.isSpeaking(); }));
        EXPECT_TRUE(speech.hasSynthesizer());
    }
}

// A named output module speaks; a module the service does not have answers false although the
// service runs (it would take the name and speak with its default).
TEST_F(PluginSpeechTest, OutputModuleIsOneTheServiceHas)
{
    PluginUISpeech named(QStringLiteral("espeak-ng"));
    EXPECT_TRUE(named.speak(speechTestLongText()));
    EXPECT_TRUE(spinUntil([&] { return named.isSpeaking(); }));
    named.stop();

    PluginUISpeech missing(QStringLiteral("no-such-engine"));
    EXPECT_FALSE(missing.speak(QStringLiteral("Nothing.")));
    EXPECT_FALSE(missing.hasSynthesizer());
    EXPECT_FALSE(missing.isSpeaking());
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
