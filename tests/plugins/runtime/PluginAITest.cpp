#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>

#include "../../ai/FakeAIProvider.h"
#include "foundation/Async.h"
#include "foundation/HttpClient.h"
#include "foundation/Queues.h"
#include "plugins/runtime/PluginAIServices.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"

namespace {

// Stands in for the provider proxy: requests go to a recorded provider on loopback; the model
// name picks a failure.
class FakeAIServices : public PluginAIServices {
public:
    explicit FakeAIServices(FakeAIProvider& provider) : m_provider(provider) { install(this); }
    ~FakeAIServices() override
    {
        install(nullptr);
        heldPermits.release(100);  // no held call outlives the test
    }

    PluginAIChatRequestContext prepareChatRequest(const QString& pluginIdentifier, const QVariantMap& options,
                                                  bool isStreaming) override
    {
        {
            std::lock_guard lock(mutex);
            prepared << pluginIdentifier + (isStreaming ? " stream" : " chat");
        }
        if (options.value("model") == "held") heldPermits.acquire();
        if (options.value("provider").toString() == "missing")
            throw PluginAIProxyError("Provider 'missing' is not configured.", "bad_config",
                                     PluginAIErrorKind::badConfig, "missing");
        PluginAIChatRequestContext context;
        context.request.url = m_provider.url("/v1/chat/completions");
        context.request.method = "POST";
        context.request.body = QJsonDocument(QJsonObject::fromVariantMap(options)).toJson(QJsonDocument::Compact);
        context.provider.identifier = "openai";
        context.provider.displayName = "OpenAI";
        context.model = options.value("model").toString();
        context.isStreaming = isStreaming;
        context.authMode = "api_key";
        return context;
    }

    QCoro::Task<QVariantMap> performChatRequest(PluginAIChatRequestContext context, bool retryAllowed) override
    {
        if (context.model == "slow") throw HttpError(HttpError::timedOut, "The request timed out.");
        if (context.model == "odd") throw std::runtime_error("odd failure");
        auto sending = HttpClient::shared().send(context.request);
        const HttpResponse response = co_await sending;
        if (response.statusCode >= 300)
            throw makeHTTPError(response.body, response.statusCode, QString::fromUtf8(response.body), context);
        co_return QVariantMap{{"status", response.statusCode},
                              {"data", QString::fromUtf8(response.body)},
                              {"provider", context.provider.identifier},
                              {"model", context.model},
                              {"authMode", context.authMode},
                              {"retry", retryAllowed}};
    }

    QCoro::Task<QVariantMap> textToSpeech(QString pluginIdentifier, QVariantMap options) override
    {
        if (options.value("text") == "held") {
            heldCalls += 1;
            auto waiting = runOn(m_heldQueue, [this] { heldPermits.acquire(); });
            co_await waiting;
            heldFinished += 1;
        }
        co_return QVariantMap{{"format", "mp3"}, {"plugin", pluginIdentifier}, {"text", options.value("text")}};
    }

    QCoro::Task<QVariantMap> speechToText(QString, QVariantMap, QUrl audioFile, QByteArray audio) override
    {
        co_return QVariantMap{{"text", QString::fromUtf8(audio)}, {"file", audioFile.fileName()}};
    }

    QVariantList providerProfiles(const QStringList& declaredHosts) override
    {
        return {QVariantMap{{"id", "openai"}, {"supportedHosts", declaredHosts}}};
    }
    QVariantList imageModels() override { return {QVariantMap{{"id", "image-1"}, {"modality", "image"}}}; }

    std::mutex mutex;
    QStringList prepared;
    // Speech of the text 'held' and chats with the model 'held' wait for a permit.
    QSemaphore heldPermits;
    std::atomic<int> heldCalls{0};
    std::atomic<int> heldFinished{0};

private:
    FakeAIProvider& m_provider;
    SerialQueue m_heldQueue{"test.ai-held"};
};

class PluginAITest : public ::testing::Test {
protected:
    // Runs the script's performAction; it reports through report(v) until `wanted` values came.
    QJsonArray run(const QByteArray& script, int wanted, QList<PluginPermission> permissions,
                   const ActionContext& context = {}, std::function<void(PluginRuntimePlugin&)> adjust = {})
    {
        PluginRuntimePlugin plugin = package.plugin(
            "com.example.ai",
            "var out = []; function report(v) { out.push(v); quivyx.setConfig('out', JSON.stringify(out)); }\n" +
                script,
            permissions, {{"out", false, {}}});
        if (adjust) adjust(plugin);
        PluginScriptHost host(plugin);
        host.loadEntryScript();
        host.executeAsync([&host, context] { host.invokePerformAction({}, context, std::nullopt); });
        auto read = [this] {
            std::lock_guard lock(environment.mutex);
            return QJsonDocument::fromJson(environment.values.value("com.example.ai/out").toUtf8()).array();
        };
        spinUntil([&] { return read().size() >= wanted; });
        return read();
    }

    QCoreApplication& app = runtimeTestApp();  // before the provider's socket
    RecordingRuntimeEnvironment environment;
    RuntimeTestPackage package;
    FakeAIProvider provider;
    FakeAIServices services{provider};
};

const QByteArray kReportBoth = "var ok = function (r) { report(r); }, bad = function (e) { report(e); };\n";

TEST_F(PluginAITest, ChatWithoutNetworkPermissionReportsTheDenialOnce)
{
    const QJsonArray out = run("function performAction() {\n" + kReportBoth +
                                   "  quivyx.aiChat({ model: 'm' }, ok, bad);\n"
                                   "  report(quivyx.aiChatStream({ model: 'm' }, ok, bad));\n"
                                   "}",
                               3, {});
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0], "");  // the stream's identifier comes first, its error later
    QJsonObject chat, stream;
    for (int i = 1; i < 3; ++i) {
        const QJsonObject o = out[i].toObject();
        (o.value("message").toString().contains("'aiChat'") ? chat : stream) = o;
    }
    const QString chatText = "Access denied: Plugin tried to call 'aiChat' without '.network' permission.";
    EXPECT_EQ(chat, (QJsonObject{{"error", chatText},
                                 {"message", chatText},
                                 {"kind", "unknown"},
                                 {"errorKind", "unknown"},
                                 {"recoverability", "inspect_error"},
                                 {"retriable", false}}));
    const QString streamText = "Access denied: Plugin tried to call 'aiChatStream' without '.network' permission.";
    EXPECT_EQ(stream.value("error"), streamText);
    EXPECT_EQ(stream.value("code"), "permission_denied");
    EXPECT_EQ(stream.value("recoverability"), "inspect_error");
    EXPECT_TRUE(services.prepared.isEmpty());
    EXPECT_TRUE(provider.requests().isEmpty());
}

TEST_F(PluginAITest, ChatHandsBackTheProxyResultOrItsClassifiedError)
{
    provider.enqueue({200, "application/json", R"({"choices":[{"message":{"content":"hi"}}]})"});
    const QJsonArray out =
        run("function performAction() {\n" + kReportBoth +
                "  quivyx.aiChat({ model: 'gpt', messages: [{ role: 'user', content: 'x' }] }, ok, bad);\n"
                "  quivyx.aiChat({ model: 'slow' }, ok, bad);\n"
                "  quivyx.aiChat({ model: 'odd' }, ok, bad);\n"
                "  quivyx.aiChat({ provider: 'missing' }, ok, bad);\n"
                "}",
            4, {PluginPermission::network});
    ASSERT_EQ(out.size(), 4);
    QMap<QString, QJsonObject> byKey;
    for (const auto& v : out) {
        const QJsonObject o = v.toObject();
        byKey.insert(o.contains("status") ? "ok" : o.value("message").toString(), o);
    }
    const QJsonObject ok = byKey.value("ok");
    EXPECT_EQ(ok.value("status"), 200);
    EXPECT_EQ(ok.value("model"), "gpt");
    EXPECT_EQ(ok.value("retry"), true);
    EXPECT_EQ(ok.value("data"), R"({"choices":[{"message":{"content":"hi"}}]})");
    const QJsonObject timeout = byKey.value("The request timed out.");
    EXPECT_EQ(timeout.value("kind"), "timeout");
    EXPECT_EQ(timeout.value("code"), "timeout");
    EXPECT_EQ(timeout.value("retriable"), true);
    EXPECT_EQ(byKey.value("odd failure"), (QJsonObject{{"error", "odd failure"}, {"message", "odd failure"}}));
    const QJsonObject missing = byKey.value("Provider 'missing' is not configured.");
    EXPECT_EQ(missing.value("kind"), "badConfig");
    EXPECT_EQ(missing.value("provider"), "missing");
    ASSERT_EQ(provider.requests().size(), 1);
    EXPECT_EQ(provider.requests()[0].json()["model"], "gpt");
    EXPECT_EQ(PluginAPI::pendingAsyncOperationCount("com.example.ai"), std::nullopt);
}

TEST_F(PluginAITest, ChatStreamHandsOverTheProviderEventsAsTheyCome)
{
    FakeAIProvider::Reply reply{200, "text/event-stream", FakeAIProvider::sse({R"({"delta":"h€"})", "[DONE]"})};
    reply.pieceSize = 7;  // splits the euro sign
    provider.enqueue(reply);
    provider.enqueue(reply);
    const QJsonArray out = run("var ids = [], text = {};\n"
                               "function performAction() {\n"
                               "  for (var i = 0; i < 2; ++i) (function (n) {\n"
                               "    text[n] = '';\n"
                               "    ids.push(quivyx.aiChatStream({ model: 'm' }, function (e) {\n"
                               "      if (e.type === 'data') text[n] += e.data;\n"
                               "      if (e.type === 'response') report('response ' + e.status);\n"
                               "      if (e.type === 'complete') report('complete ' + n + ' ' + text[n]);\n"
                               "    }, function (e) { report(e); }));\n"
                               "  })(i);\n"
                               "  report(ids[0] !== ids[1] && /^[0-9A-F-]{36}$/.test(ids[0]));\n"
                               "}",
                               5, {PluginPermission::network});
    const QString stream = QString::fromUtf8(FakeAIProvider::sse({R"({"delta":"h€"})", "[DONE]"}));
    EXPECT_EQ(out[0], true);
    QStringList rest;
    for (int i = 1; i < out.size(); ++i) rest << out[i].toString();
    rest.sort();
    EXPECT_EQ(rest, (QStringList{"complete 0 " + stream, "complete 1 " + stream, "response 200", "response 200"}));
    EXPECT_EQ(services.prepared, (QStringList{"com.example.ai stream", "com.example.ai stream"}));
    EXPECT_TRUE(spinUntil([] { return !PluginAPI::hasActiveFetchStream("com.example.ai"); }));
}

TEST_F(PluginAITest, ChatStreamIsPreparedOffTheScriptsThread)
{
    provider.enqueue({200, "text/event-stream", FakeAIProvider::sse({R"({"delta":"x"})", "[DONE]"})});
    PluginScriptHost host(package.plugin(
        "com.example.ai",
        "var out = []; function report(v) { out.push(v); quivyx.setConfig('out', JSON.stringify(out)); }\n"
        "function performAction() {\n"
        "  quivyx.aiChatStream({ model: 'held' }, function (e) { if (e.type === 'complete') report('complete'); },\n"
        "                      function (e) { report(e.message); });\n"
        "  report('returned');\n"
        "}",
        {PluginPermission::network}, {{"out", false, {}}}));
    host.loadEntryScript();
    auto out = [this] {
        std::lock_guard lock(environment.mutex);
        return environment.values.value("com.example.ai/out");
    };
    // The script returns while its request waits for the user's consent.
    performAndWait(host);
    EXPECT_EQ(out(), R"(["returned"])");
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard lock(services.mutex);
        return services.prepared.contains("com.example.ai stream");
    }));
    EXPECT_TRUE(provider.requests().isEmpty());
    services.heldPermits.release(1);
    EXPECT_TRUE(spinUntil([&] { return out() == R"(["returned","complete"])"; })) << out().toStdString();
}

TEST_F(PluginAITest, ChatStreamErrorStatusGivesOneClassifiedError)
{
    provider.enqueue({429, "application/json", R"({"error":{"message":"Slow down","code":"rate_limit_exceeded"}})"});
    const QJsonArray out =
        run("function performAction() {\n"
            "  quivyx.aiChatStream({ model: 'm' }, function (e) { report(e.type + ' ' + (e.status || '')); },\n"
            "                      function (e) { report(e); });\n"
            "}",
            2, {PluginPermission::network});
    // Nothing else arrives after the error.
    QCoreApplication::processEvents();
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0], "response 429");
    const QJsonObject error = out[1].toObject();
    EXPECT_EQ(error.value("kind"), "rateLimited");
    EXPECT_EQ(error.value("code"), "rate_limit_exceeded");
    EXPECT_EQ(error.value("status"), 429);
    EXPECT_EQ(error.value("retriable"), true);
    EXPECT_EQ(error.value("message"),
              R"(OpenAI returned HTTP 429. {"error":{"message":"Slow down","code":"rate_limit_exceeded"}})");
}

TEST_F(PluginAITest, ChatsFollowNoRedirectToAnotherOrigin)
{
    FakeAIProvider elsewhere;  // same host, other port
    for (int i = 0; i < 2; ++i)
        provider.enqueue({.status = 307, .body = "", .location = elsewhere.url("/v1/chat/completions").toEncoded()});
    const QJsonArray out =
        run("function performAction() {\n"
            "  quivyx.aiChat({ model: 'gpt' }, report, function (e) { report('chat ' + e.message); });\n"
            "  quivyx.aiChatStream({ model: 'gpt' }, function (e) { if (e.type !== 'response') report(e.type); },\n"
            "                      function (e) { report('stream ' + e.message); });\n"
            "}",
            2, {PluginPermission::network});
    QStringList seen;
    for (const auto& v : out) seen << v.toString();
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"chat The server redirected to another site.",
                                 "stream The server redirected to another site."}));
    EXPECT_EQ(provider.requests().size(), 2);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(PluginAITest, MediaCallsCheckPermissionsUnderTheirOwnNames)
{
    struct Case {
        QList<PluginPermission> permissions;
        QStringList expected;
    };
    const QString network = "Access denied: Plugin tried to call '%1' without '.network' permission.";
    const QString fileRead =
        "Access denied: Plugin tried to call 'aiSpeechToText' without '.localFileRead' permission.";
    const Case cases[] = {
        {{},
         {network.arg("aiImageGenerate"), network.arg("aiVideoGenerate"), network.arg("aiTextToSpeech"),
          network.arg("aiTextToSpeech"), network.arg("aiSpeechToText"), network.arg("aiSpeechToText"),
          network.arg("aiSpeechToText")}},
        {{PluginPermission::network}, {fileRead, fileRead, fileRead}},
    };
    for (const Case& c : cases) {
        environment.values.clear();
        const QJsonArray out =
            run("function performAction() {\n"
                "  var bad = function (e) { report(e.error); }, ok = function () { report('ok'); };\n"
                "  quivyx.aiImageGenerate({}, ok, bad); quivyx.aiVideoGenerate({}, ok, bad);\n"
                "  quivyx.aiTextToSpeech({}, ok, bad); quivyx.aiTTS({}, ok, bad);\n"
                "  quivyx.aiSpeechToText({}, ok, bad); quivyx.aiSTT({}, ok, bad);\n"
                "  quivyx.aiTranscribe({}, ok, bad);\n"
                "}",
                7, c.permissions);
        QStringList seen;
        for (const auto& v : out) seen << v.toString();
        if (c.permissions.isEmpty()) {
            seen.sort();
            QStringList expected = c.expected;
            expected.sort();
            EXPECT_EQ(seen, expected);
        } else {
            // With the network, the image and video calls reach the missing media side.
            EXPECT_EQ(seen.count(fileRead), 3);
            EXPECT_EQ(seen.count("ok"), 2);  // both speech names
            EXPECT_EQ(seen.count(PluginAIServices::unavailable("aiImageGenerate").message), 1);
            EXPECT_EQ(seen.count(PluginAIServices::unavailable("aiVideoGenerate").message), 1);
        }
    }
}

TEST_F(PluginAITest, TranscriptionReadsOnlyAnAccessibleAudioFile)
{
    QTemporaryDir dir;
    const QString audio = dir.filePath("note.wav");
    QFile file(audio);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF-audio");
    file.close();
    const QString outside = dir.filePath("other.wav");
    QFile::copy(audio, outside);
    ActionContext context;
    context.selectedFileURLs = {QUrl::fromLocalFile(audio)};
    const QByteArray script = "function performAction() {\n" + kReportBoth +
                              "  quivyx.aiSTT({ filePath: '   ', audioPath: ' " + audio.toUtf8() +
                              " ' }, ok, bad);\n"
                              "  quivyx.aiSpeechToText({ path: '" +
                              outside.toUtf8() +
                              "' }, ok, bad);\n"
                              "  quivyx.aiTranscribe({ filePath: '' }, ok, bad);\n"
                              "  quivyx.aiTTS({ text: 'read me' }, ok, bad);\n"
                              "}";
    const QJsonArray out = run(script, 4, {PluginPermission::network, PluginPermission::localFileRead}, context);
    QStringList seen;
    for (const auto& v : out) {
        const QJsonObject o = v.toObject();
        seen << (o.contains("error") ? o.value("error").toString()
                                     : o.value("text").toString() + " " + o.value("file").toString() + " " +
                                           o.value("format").toString());
    }
    seen.sort();
    EXPECT_EQ(seen, (QStringList{
                        "RIFF-audio note.wav ",
                        "ai.stt cannot access '" + outside +
                            "'. Select the file or authorize its folder before running the plugin.",
                        "ai.stt requires 'filePath' pointing to a selected or authorized audio file.",
                        "read me  mp3",
                    }));
}

TEST_F(PluginAITest, ListingsComeFromTheAISide)
{
    const QJsonArray out = run("function performAction() {\n"
                               "  report(quivyx.aiProviderProfiles()); report(quivyx.aiImageModels());\n"
                               "}",
                               2, {}, {}, [](PluginRuntimePlugin& plugin) {
                                   plugin.declaredNetworkHosts = {"api.example.com", "cdn.example.com"};
                               });
    EXPECT_EQ(out[0], (QJsonArray{QJsonObject{{"id", "openai"},
                                              {"supportedHosts", QJsonArray{"api.example.com", "cdn.example.com"}}}}));
    EXPECT_EQ(out[1], (QJsonArray{QJsonObject{{"id", "image-1"}, {"modality", "image"}}}));
}

TEST_F(PluginAITest, ACallThatOutlivesItsHostLeavesTheNextHostsCountAlone)
{
    const PluginRuntimePlugin plugin = package.plugin(
        "com.example.ai",
        "function performAction() {\n"
        "  quivyx.aiTTS({ text: 'held' }, function (r) { quivyx.setConfig('out', JSON.stringify(r)); });\n"
        "}",
        {PluginPermission::network}, {{"out", false, {}}});
    {
        PluginScriptHost first(plugin);
        first.loadEntryScript();
        performAndWait(first);
        ASSERT_TRUE(spinUntil([&] { return services.heldCalls == 1; }));
    }  // shut down while its call waits
    EXPECT_EQ(PluginAPI::pendingAsyncOperationCount("com.example.ai"), std::nullopt);
    PluginScriptHost second(plugin);
    second.loadEntryScript();
    performAndWait(second);
    ASSERT_TRUE(spinUntil([&] { return services.heldCalls == 2; }));
    EXPECT_EQ(PluginAPI::pendingAsyncOperationCount("com.example.ai"), 1);

    services.heldPermits.release(1);  // the first host's call ends
    ASSERT_TRUE(spinUntil([&] { return services.heldFinished == 1; }));
    PluginAPI::leasedCallQueue().sync([] {});
    EXPECT_EQ(PluginAPI::pendingAsyncOperationCount("com.example.ai"), 1);
    auto out = [this] {
        std::lock_guard lock(environment.mutex);
        return environment.values.value("com.example.ai/out");
    };
    EXPECT_EQ(out(), "");

    services.heldPermits.release(1);
    ASSERT_TRUE(spinUntil([&] { return !out().isEmpty(); }));
    EXPECT_EQ(out(), R"({"format":"mp3","plugin":"com.example.ai","text":"held"})");
    EXPECT_TRUE(spinUntil([] { return !PluginAPI::pendingAsyncOperationCount("com.example.ai"); }));
}

TEST_F(PluginAITest, APreparationWaitingOnOnePlugInHoldsUpNoOther)
{
    PluginScriptHost waiting(package.plugin("com.example.waiting",
                                            "function performAction() { quivyx.aiChat({ model: 'held' }); }",
                                            {PluginPermission::network}, {}));
    waiting.loadEntryScript();
    performAndWait(waiting);
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard lock(services.mutex);
        return services.prepared.contains("com.example.waiting chat");
    }));
    provider.enqueue({200, "application/json", "{}"});
    const QJsonArray out =
        run("function performAction() {\n" + kReportBoth + "  quivyx.aiChat({ model: 'gpt' }, ok, bad);\n}", 1,
            {PluginPermission::network});
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].toObject().value("status"), 200);
    services.heldPermits.release(1);
    EXPECT_TRUE(spinUntil([] { return !PluginAPI::pendingAsyncOperationCount("com.example.waiting"); }));
}

TEST(PluginAIServicesDefault, AnswersUnknownUntilInstalled)
{
    runtimeTestApp();
    RecordingRuntimeEnvironment environment;
    RuntimeTestPackage package;
    PluginScriptHost host(package.plugin(
        "com.example.none",
        "function performAction() { quivyx.setConfig('out', JSON.stringify([quivyx.aiImageModels(),"
        " quivyx.aiChatStream({}, null, function (e) { quivyx.setConfig('err', JSON.stringify(e)); })])); }",
        {PluginPermission::network}, {{"out", false, {}}, {"err", false, {}}}));
    host.loadEntryScript();
    performAndWait(host);
    EXPECT_TRUE(spinUntil([&] {
        std::lock_guard lock(environment.mutex);
        return environment.values.contains("com.example.none/err");
    }));
    std::lock_guard lock(environment.mutex);
    // The identifier comes at once; the failure to prepare the request later.
    const QJsonArray out = QJsonDocument::fromJson(environment.values.value("com.example.none/out").toUtf8()).array();
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0], QJsonArray());
    EXPECT_EQ(out[1].toString().size(), 36);
    const QJsonObject error =
        QJsonDocument::fromJson(environment.values.value("com.example.none/err").toUtf8()).object();
    EXPECT_EQ(error.value("kind"), "unknown");
    EXPECT_EQ(error.value("error"), "'aiChatStream' is not available on this system.");
}

}  // namespace
