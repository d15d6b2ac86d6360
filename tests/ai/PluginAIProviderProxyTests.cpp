#include "AITestSupport.h"
#include "FakeAIProvider.h"
#include "FakeOAuthIssuer.h"

#include "ai/PluginAIImageGenerationRegistry.h"
#include "ai/PluginAIModelValidation.h"
#include "ai/PluginAIPluginLookup.h"
#include "ai/PluginAIProviderModelDiscovery.h"
#include "ai/PluginAIProviderProxy.h"
#include "ai/PluginAIProviderProxyAuthorizer.h"
#include "foundation/TestSupport.h"

#include <gtest/gtest.h>

namespace {
const QString chatPlugin = QStringLiteral("com.test.chat");

class ChatTestPlugins : public PluginAIPluginLookup {
public:
    std::optional<PluginInfo> plugin(const QString& identifier) const override
    {
        if (identifier != info.identifier) return std::nullopt;
        return info;
    }
    std::optional<QStringList> allowedProviders(const QString&, PluginAIUseCase) const override { return allowed; }

    PluginInfo info{chatPlugin, {{"openai_api_key", " OpenAI key ", true}, {"note", "Note", false}}};
    std::optional<QStringList> allowed;
};

class ChatTestConsent : public PluginAIProviderProxyAuthorizer {
public:
    bool authorizeProviderProxy(const Request& request) const override
    {
        asked.append(request);
        return allow;
    }
    mutable QList<Request> asked;
    bool allow = true;
};

class ChatProxy : public ::testing::Test {
protected:
    ChatProxy()
    {
        QList<PluginAIProviderProfile> profiles;
        for (auto profile : builtInPluginAIProviderProfiles()) {
            if (QStringList{"openai", "anthropic", "codex"}.contains(profile.identifier))
                profile.baseURLString = provider.url(QStringLiteral("/v1")).toString();
            if (profile.identifier == QLatin1String("codex"))
                profile.oauthTokenURLString = issuer.url(QStringLiteral("/oauth/token")).toString();
            profiles.append(profile);
        }
        registry = std::make_unique<PluginAIProviderRegistry>(profiles, *f.store);
        discovery = std::make_unique<PluginAIProviderModelDiscovery>(*f.defaults, *registry, *f.store);
        images = std::make_unique<PluginAIImageGenerationRegistry>(*registry, *discovery);
        validation = std::make_unique<PluginAIModelValidation>(*registry, *discovery, *images);
        proxy = std::make_unique<PluginAIProviderProxy>(*registry, *f.store, *validation, plugins, consent,
                                                        KeychainHelper::shared());
    }

    void savePluginKey(const QString& key, const QString& value)
    {
        ASSERT_TRUE(KeychainHelper::shared().savePluginSecret(value, key, chatPlugin));
    }
    void saveCodexLogin(const QString& access)
    {
        auto record = oauthRecord("openai-codex", access, "r0", f.clock.scheduler.now().addSecs(3600));
        record.tokenEndpoint = issuer.url(QStringLiteral("/oauth/token")).toString();
        record.clientID = QStringLiteral("client-1");
        record.accountID = QStringLiteral("acct-1");
        ASSERT_TRUE(f.store->saveCredential(record));
        issuer.addRefreshToken("r0");
    }
    QVariantMap chat(const QVariantMap& options, bool streaming = false)
    {
        const auto context = proxy->prepareChatRequest(chatPlugin, options, streaming);
        return awaitTask(proxy->performChatRequest(context, true));
    }
    // The failure of a whole call: its error dictionary as scripts see it.
    QVariantMap chatFailure(const QVariantMap& options, bool streaming = false)
    {
        try {
            chat(options, streaming);
        } catch (const std::exception& error) {
            return pluginAIErrorScriptValue(error);
        }
        return {{"error", "<no error>"}};
    }

    AIStoreFixture f;
    FakeAIProvider provider;
    FakeOAuthIssuer issuer;
    ChatTestPlugins plugins;
    ChatTestConsent consent;
    std::unique_ptr<PluginAIProviderRegistry> registry;
    std::unique_ptr<PluginAIProviderModelDiscovery> discovery;
    std::unique_ptr<PluginAIImageGenerationRegistry> images;
    std::unique_ptr<PluginAIModelValidation> validation;
    std::unique_ptr<PluginAIProviderProxy> proxy;
};

const QVariantMap userHello{
    {"messages", QVariantList{QVariantMap{{"role", "user"}, {"content", "Hello"}}}},
};

QVariantMap with(QVariantMap options, const QVariantMap& more)
{
    for (auto it = more.begin(); it != more.end(); ++it) options.insert(it.key(), it.value());
    return options;
}
}  // namespace

TEST_F(ChatProxy, SendsAPluginKeyRequestAndAnswersWithTheChatResult)
{
    savePluginKey("openai_api_key", "  sk-plugin  ");
    provider.enqueue(
        {200, "application/json",
         R"({"choices":[{"message":{"content":"Hi there"},"finish_reason":"stop"}],"usage":{"total_tokens":3}})"});
    const QVariantMap result = chat(with(userHello, {{"authMode", "Plugin_Secure-Key"},
                                                     {"model", " gpt-4o-mini "},
                                                     {"maxTokens", 100.0},
                                                     {"timeout", "30"},
                                                     {"headers", QVariantMap{{"X-Trace", 5},
                                                                             {" X-API-Key ", "steal"},
                                                                             {"Authorization", "steal"},
                                                                             {"Host", "elsewhere"},
                                                                             {"Bad Name", "v"},
                                                                             {"X-Split", "a\r\nInjected: 1"},
                                                                             {"", "v"}}}}));
    ASSERT_EQ(provider.requests().size(), 1);
    ASSERT_FALSE(provider.requests().isEmpty());
    const auto sent = provider.requests().front();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v1/chat/completions");
    EXPECT_EQ(sent.json(), Json::parse(R"({"model":"gpt-4o-mini","stream":false,"max_tokens":100,
        "messages":[{"role":"user","content":"Hello"}]})"));
    EXPECT_TRUE(sent.body.contains("\"max_tokens\":100,") || sent.body.contains("\"max_tokens\":100}"));
    EXPECT_EQ(sent.values("Authorization"), QList<QByteArray>{"Bearer sk-plugin"});
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("User-Agent"), "Quivyx");
    EXPECT_EQ(sent.header("X-Trace"), "5");
    EXPECT_EQ(sent.values("X-API-Key").size(), 0);
    EXPECT_EQ(sent.values("Bad Name").size(), 0);
    EXPECT_EQ(sent.values("X-Split").size(), 0);
    EXPECT_EQ(sent.values("Injected").size(), 0);
    EXPECT_EQ(sent.header("Host"), provider.url("/").authority().toUtf8());

    ASSERT_EQ(consent.asked.size(), 1);
    EXPECT_EQ(consent.asked[0].credentialKey, QStringLiteral("openai_api_key"));
    EXPECT_EQ(consent.asked[0].credentialLabel, QStringLiteral("OpenAI key"));
    EXPECT_FALSE(consent.asked[0].usesGlobalAccount);
    EXPECT_EQ(consent.asked[0].apiSurface, QStringLiteral("ai.chat"));
    EXPECT_EQ(consent.asked[0].endpointURL, provider.url("/v1/chat/completions"));

    EXPECT_EQ(result.value("status"), 200);
    EXPECT_EQ(result.value("provider"), QStringLiteral("openai"));
    EXPECT_EQ(result.value("model"), QStringLiteral("gpt-4o-mini"));
    EXPECT_EQ(result.value("authMode"), QStringLiteral("plugin_secure_key"));
    EXPECT_TRUE(result.value("data").toString().startsWith(QStringLiteral("{\"choices\"")));
    EXPECT_EQ(result.value("json").toMap().value("usage").toMap().value("total_tokens"), 3);
    EXPECT_EQ(result.value("normalized").toMap().value("content"), QStringLiteral("Hi there"));

    // Not JSON: the text alone, nothing half-parsed; an empty 204 gives empty data.
    provider.enqueue({200, "text/plain", "plain words"});
    const QVariantMap plain = chat(with(userHello, {{"credentialKey", "openai_api_key"}}));
    EXPECT_EQ(plain.value("data"), QStringLiteral("plain words"));
    EXPECT_FALSE(plain.contains("json") || plain.contains("normalized"));
    provider.enqueue({204, "application/json", ""});
    EXPECT_EQ(chat(with(userHello, {{"credentialKey", "openai_api_key"}})).value("data"), QString());
}

TEST_F(ChatProxy, RefusesBeforeAskingAndNeverReadsTheKeyWithoutConsent)
{
    savePluginKey("openai_api_key", "sk-plugin");
    struct Case {
        QVariantMap options;
        bool streaming;
        const char* message;
    };
    const Case cases[] = {
        {with(userHello, {{"useCase", "image-generation"}}), false,
         "ai.chat supports text-generation models. Use the Image Generation API surface for image generation models."},
        {with(userHello, {{"provider", " nowhere "}}), false, "Unsupported AI provider 'nowhere'."},
        {with(userHello, {{"provider", "claude"}}), true, "Anthropic does not support streaming through Quivyx yet."},
        {with(userHello, {{"credentialKey", "note"}, {"authMode", "global"}}), false,
         "Credential key 'note' must be declared as a secure plugin configuration item."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chatFailure(c.options, c.streaming).value("message").toString().toStdString(), c.message);
    EXPECT_EQ(consent.asked.size(), 0);

    plugins.allowed = QStringList{"anthropic"};
    EXPECT_EQ(chatFailure(userHello).value("message"), QStringLiteral("Unsupported AI provider 'OpenAI / Codex'."));
    plugins.allowed.reset();

    consent.allow = false;
    f.fakeKeychain.clearLog();
    const QVariantMap refused = chatFailure(with(userHello, {{"authMode", "plugin"}}));
    EXPECT_EQ(refused.value("message"), QStringLiteral("AI provider access was not authorized."));
    EXPECT_EQ(refused.value("recoverability"), QStringLiteral("inspect_error"));
    EXPECT_FALSE(f.fakeKeychain.log().join('\n').contains(KeychainHelper::pluginSecretService))
        << f.fakeKeychain.log().join('\n').toStdString();
    consent.allow = true;

    savePluginKey("openai_api_key", "   ");
    EXPECT_EQ(chatFailure(with(userHello, {{"authMode", "plugin"}})).value("message"),
              QStringLiteral("OpenAI / Codex API key is missing. Configure secure key 'openai_api_key' in the plugin "
                             "settings."));
    plugins.info.configuration = {{"first", "", true}, {"second", "", true}};
    EXPECT_EQ(chatFailure(with(userHello, {{"authMode", "plugin"}})).value("message"),
              QStringLiteral("No secure API key configuration was found for OpenAI / Codex. Add a secure key such as "
                             "'openaiApiKey' to the plugin manifest."));
    EXPECT_EQ(provider.requests().size(), 0);
    try {
        proxy->prepareChatRequest(QStringLiteral("com.other"), userHello, false);
        ADD_FAILURE() << "an unknown plug-in was served";
    } catch (const PluginAIProxyError& error) {
        EXPECT_EQ(error.message, QStringLiteral("Unknown plugin 'com.other'."));
    }
}

TEST_F(ChatProxy, TheSettingsAccountAsksAgainForAnotherHost)
{
    auto record = apiKeyRecord("openai", "sk-account");
    ASSERT_TRUE(f.store->saveCredential(record));
    provider.enqueue({200, "application/json", R"({"choices":[]})"});
    const QVariantMap result = chat(userHello);
    EXPECT_EQ(result.value("authMode"), QStringLiteral("global_provider_account"));
    EXPECT_FALSE(result.contains("normalized"));
    ASSERT_FALSE(provider.requests().isEmpty());
    EXPECT_EQ(provider.requests().front().values("Authorization"), QList<QByteArray>{"Bearer sk-account"});
    ASSERT_EQ(consent.asked.size(), 1);
    EXPECT_EQ(consent.asked[0].credentialKey, QStringLiteral("global:openai"));
    EXPECT_EQ(consent.asked[0].credentialLabel, QStringLiteral("OpenAI / Codex Global Account"));

    // The same host in other letters is the same destination; "localhost" is another name.
    const std::pair<QString, int> bases[] = {
        {provider.url("/v2").toString().replace("127.0.0.1", "127.0.0.1"), 1},
        {provider.url("/v2").toString().replace("127.0.0.1", "LOCALHOST"), 2},
    };
    for (const auto& [base, asks] : bases) {
        record.baseURLString = base;
        ASSERT_TRUE(f.store->saveCredential(record));
        consent.asked.clear();
        provider.enqueue({200, "application/json", "{}"});
        chat(userHello);
        EXPECT_EQ(consent.asked.size(), asks) << base.toStdString();
        ASSERT_FALSE(provider.requests().isEmpty());
        EXPECT_EQ(provider.requests().last().path, "/v2/chat/completions");
    }
}

TEST_F(ChatProxy, AnthropicRequestsCarryTheKeyHeaderAndTheirOwnShape)
{
    plugins.info.configuration = {{"claude_api_key", "Claude", true}};
    savePluginKey("claude_api_key", "sk-ant");
    provider.enqueue(
        {200, "application/json",
         R"({"content":[{"type":"text","text":"Bonjour"}],"stop_reason":"end_turn","usage":{"input_tokens":2,"output_tokens":1}})"});
    const QVariantMap result =
        chat(with(userHello, {{"provider", "claude"},
                              {"authMode", "plugin"},
                              {"systemPrompt", "ignored"},
                              {"messages", QVariantList{QVariantMap{{"role", "system"}, {"content", "Be brief"}},
                                                        QVariantMap{{"role", "user"}, {"content", "Hi"}}}}}));
    ASSERT_FALSE(provider.requests().isEmpty());
    const auto sent = provider.requests().front();
    EXPECT_EQ(sent.path, "/v1/messages");
    EXPECT_EQ(sent.values("x-api-key"), QList<QByteArray>{"sk-ant"});
    EXPECT_EQ(sent.values("Authorization").size(), 0);
    EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(sent.json(), Json::parse(R"({"model":"claude-sonnet-4-20250514","max_tokens":4096,"system":"Be brief",
        "messages":[{"role":"user","content":"Hi"}]})"));
    EXPECT_EQ(result.value("json").toMap().value("choices").toList().value(0).toMap().value("finish_reason"),
              QStringLiteral("end_turn"));
    EXPECT_EQ(result.value("normalized").toMap().value("content"), QStringLiteral("Bonjour"));
}

TEST_F(ChatProxy, FailedStatusesBecomeClassifiedErrors)
{
    savePluginKey("openai_api_key", "sk-plugin");
    const QString sixHundred = QString(600, QLatin1Char('e'));
    struct Case {
        int status;
        QByteArray body;
        QString message;
        QString kind;
        QString code;
    };
    const Case cases[] = {
        {401, R"({"error":{"code":"token_invalidated"}})", "OpenAI / Codex authorization failed. token_invalidated",
         "authRequired", "token_invalidated"},
        {429, R"({"error":{"message":"Slow down","code":"rl"}})", "OpenAI / Codex returned HTTP 429. Slow down",
         "rateLimited", "rl"},
        {502, "", "OpenAI / Codex returned HTTP 502. ", "providerDown", "provider_down"},
        {500, sixHundred.toUtf8(), "OpenAI / Codex returned HTTP 500. " + sixHundred.left(500), "providerDown",
         "provider_down"},
        {400, R"([{"message":"in an array"}])", R"(OpenAI / Codex returned HTTP 400. [{"message":"in an array"}])",
         "badConfig", "bad_config"},
    };
    for (const auto& c : cases) {
        provider.enqueue({c.status, "application/json", c.body});
        const QVariantMap error = chatFailure(with(userHello, {{"authMode", "plugin"}}));
        EXPECT_EQ(error.value("message").toString(), c.message) << c.status;
        EXPECT_EQ(error.value("kind").toString(), c.kind) << c.status;
        EXPECT_EQ(error.value("code").toString(), c.code) << c.status;
        EXPECT_EQ(error.value("status"), c.status);
        EXPECT_EQ(error.value("provider"), QStringLiteral("openai"));
    }
    EXPECT_EQ(provider.requests().size(), int(std::size(cases)));  // an API key is never retried
}

TEST_F(ChatProxy, CodexStreamsAreGatheredFromEveryByteBoundary)
{
    saveCodexLogin("a0");
    const QByteArray stream =
        "event: response.output_text.delta\r\n" +
        FakeAIProvider::sse(
            {R"({"type":"response.output_text.delta","delta":"Grüß"})",
             R"({"type":"response.output_text.delta","delta":" dich"})",
             R"({"type":"response.completed","response":{"id":"r1","status":"completed","usage":{"input_tokens":1,"output_tokens":2}}})",
             "[DONE]"});
    provider.enqueue({200, "text/event-stream", stream, 1});
    const QVariantMap result =
        chat(with(userHello, {{"provider", "codex"}, {"sessionID", " "}, {"requestId", "req-7"}}));
    ASSERT_FALSE(provider.requests().isEmpty());
    const auto sent = provider.requests().front();
    EXPECT_EQ(sent.path, "/v1/responses");
    EXPECT_EQ(sent.header("Accept"), "text/event-stream");
    EXPECT_EQ(sent.values("Authorization"), QList<QByteArray>{"Bearer a0"});
    EXPECT_EQ(sent.header("session_id"), "req-7");
    EXPECT_EQ(sent.header("x-client-request-id"), "req-7");
    EXPECT_EQ(sent.header("ChatGPT-Account-ID"), "acct-1");
    const Json body = sent.json();
    EXPECT_EQ(body["stream"], true);
    EXPECT_EQ(body["store"], false);
    EXPECT_EQ(body["input"], Json::parse(R"([{"role":"user","content":"Hello"}])"));

    EXPECT_EQ(result.value("data"), QStringLiteral("Grüß dich"));
    EXPECT_EQ(result.value("authMode"), QStringLiteral("global_provider_login"));
    EXPECT_EQ(result.value("normalized").toMap().value("content"), QStringLiteral("Grüß dich"));
    EXPECT_EQ(result.value("json").toMap().value("choices").toList().value(0).toMap().value("finish_reason"),
              QStringLiteral("completed"));

    provider.enqueue({200, "text/event-stream",
                      FakeAIProvider::sse({R"({"type":"response.output_text.delta","delta":"partial"})",
                                           R"({"type":"error","error":{"code":"server_error","message":"Boom"}})"})});
    EXPECT_EQ(chatFailure(with(userHello, {{"provider", "codex"}})).value("message"),
              QStringLiteral("OpenAI Codex stream failed. server_error: Boom"));
    provider.enqueue({200, "text/event-stream", "data: {oops\n\n: nothing else\n"});
    EXPECT_EQ(chatFailure(with(userHello, {{"provider", "codex"}})).value("message"),
              QStringLiteral("OpenAI Codex returned an empty or unparseable stream. Check AIProviderResponses logs for "
                             "malformedPayloadSamples."));
}

TEST_F(ChatProxy, ARejectedSignInIsRefreshedAndSentOnceMore)
{
    saveCodexLogin("a0");
    provider.enqueue({401, "application/json", R"({"error":{"code":"expired_session"}})"});
    provider.enqueue(
        {200, "text/event-stream", FakeAIProvider::sse({R"({"type":"response.output_text.delta","delta":"ok"})"})});
    const QVariantMap result = chat(with(userHello, {{"provider", "codex"}, {"sessionID", "s-1"}}));
    EXPECT_EQ(result.value("data"), QStringLiteral("ok"));
    EXPECT_EQ(issuer.tokenRequests(), 1);
    ASSERT_EQ(provider.requests().size(), 2);
    const auto retried = provider.requests()[1];
    ASSERT_EQ(retried.values("Authorization").size(), 1);
    EXPECT_NE(retried.header("Authorization"), "Bearer a0");
    EXPECT_EQ(retried.values("session_id"), QList<QByteArray>{"s-1"});
    EXPECT_EQ(retried.header("x-client-request-id"), "s-1");
    EXPECT_EQ(retried.body, provider.requests()[0].body);

    // The retry is the last try: a second rejection is the error.
    provider.enqueue({401, "application/json", R"({"error":{"code":"expired_session"}})"});
    provider.enqueue({401, "application/json", R"({"error":{"code":"expired_session"}})"});
    const QVariantMap twice = chatFailure(with(userHello, {{"provider", "codex"}}));
    EXPECT_EQ(provider.requests().size(), 4);
    EXPECT_EQ(twice.value("message"), QStringLiteral("OpenAI Codex authorization failed. expired_session"));

    // Forbidden is a permission failure, not a sign-in to renew.
    provider.enqueue({403, "application/json", R"({"error":{"message":"Forbidden"}})"});
    const QVariantMap forbidden = chatFailure(with(userHello, {{"provider", "codex"}}));
    EXPECT_EQ(forbidden.value("kind"), QStringLiteral("permission"));
    EXPECT_EQ(forbidden.value("code"), QStringLiteral("permission_denied"));
    EXPECT_EQ(provider.requests().size(), 5);

    // A revoked sign-in is not refreshed: the account is marked for a new sign-in.
    const int refreshes = issuer.tokenRequests();
    provider.enqueue({401, "application/json", R"({"error":{"code":"token_invalidated"}})"});
    const QVariantMap revoked = chatFailure(with(userHello, {{"provider", "codex"}}));
    EXPECT_EQ(issuer.tokenRequests(), refreshes);
    EXPECT_EQ(revoked.value("code"), QStringLiteral("auth_reconnect_required"));
    EXPECT_EQ(revoked.value("requiresSignIn"), true);
    EXPECT_FALSE(revoked.contains("status"));
    EXPECT_TRUE(f.store->loadCredential("openai-codex").value().needsReconnect(f.clock.scheduler.now()));
}

TEST_F(ChatProxy, AnswersAreReadOnlyWithinTheirBounds)
{
    savePluginKey("openai_api_key", "sk-plugin");
    const QVariantMap plugin = with(userHello, {{"authMode", "plugin"}});
    // One byte past the answer bound.
    provider.enqueue({200, "application/json", "{", 0, PluginAIProviderLimits::answerBytes});
    QVariantMap error = chatFailure(plugin);
    EXPECT_EQ(error.value("message"),
              QStringLiteral("OpenAI / Codex sent an answer larger than 64 MB; it was not read."));
    EXPECT_EQ(error.value("status"), 200);
    // A declared length past the bound is refused at the head.
    provider.enqueue({200, "application/json", "{}", 0, 0, PluginAIProviderLimits::answerBytes + 1});
    EXPECT_EQ(chatFailure(plugin).value("status"), 200);
    // Cut short: the connection's fault, with the status that came.
    provider.enqueue({200, "application/json", R"({"choices":)", 0, 0, 1000});
    error = chatFailure(plugin);
    EXPECT_EQ(error.value("message"), QStringLiteral("OpenAI / Codex ended the answer before it was complete."));
    EXPECT_EQ(error.value("kind"), QStringLiteral("network"));
    EXPECT_EQ(error.value("status"), 200);
    // An error body is read up to its bound, and still classified.
    provider.enqueue({500, "text/plain", "overloaded ", 0, 2 * PluginAIProviderLimits::errorBodyBytes});
    error = chatFailure(plugin);
    EXPECT_EQ(error.value("message").toString(), "OpenAI / Codex returned HTTP 500. overloaded " + QString(489, 'x'));
    EXPECT_EQ(error.value("kind"), QStringLiteral("providerDown"));

    // A stream line past its bound.
    saveCodexLogin("a0");
    provider.enqueue({200, "text/event-stream", "data: ", 0, PluginAIProviderLimits::streamLineBytes});
    error = chatFailure(with(userHello, {{"provider", "codex"}}));
    EXPECT_EQ(error.value("message"),
              QStringLiteral("OpenAI Codex sent a stream line longer than 8 MB; it was not read."));
    EXPECT_EQ(error.value("status"), 200);
    // So is an event of shorter lines that together pass it.
    const QByteArray third = "data: " + QByteArray(PluginAIProviderLimits::streamLineBytes / 3, 'x') + "\n";
    provider.enqueue({200, "text/event-stream", third + third + third + "\n"});
    error = chatFailure(with(userHello, {{"provider", "codex"}}));
    EXPECT_EQ(error.value("message"),
              QStringLiteral("OpenAI Codex sent a stream line longer than 8 MB; it was not read."));

    // Never followed to another origin with the key.
    FakeAIProvider elsewhere;
    provider.enqueue({307, "text/plain", "", 0, 0, -1, elsewhere.url("/v1/chat/completions").toEncoded()});
    EXPECT_EQ(chatFailure(plugin).value("message"), QStringLiteral("The server redirected to another site."));
    EXPECT_EQ(elsewhere.requests().size(), 0);
}

TEST_F(ChatProxy, ImageModelsComeFromTheAccountsCachedList)
{
    PluginAIProviderModelSummary chatModel{"gpt-4o", "GPT-4o", {PluginAIProviderModelCapability::text}, {"text"}};
    PluginAIProviderModelSummary imageModel{
        "gpt-image-1", "GPT Image", {PluginAIProviderModelCapability::image}, {"text"}};
    discovery->storeModels({chatModel, imageModel}, "openai");
    const auto summaries = images->modelSummaries(" OpenAI-API ");
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries[0].id, QStringLiteral("gpt-image-1"));
    EXPECT_EQ(summaries[0].capabilities,
              QList<PluginAIProviderModelCapability>{PluginAIProviderModelCapability::image});
    EXPECT_TRUE(images->modelSummaries(" ").isEmpty());
    EXPECT_EQ(images->resolveModel(QStringLiteral("openai"), QStringLiteral("gpt image"))->identifier,
              QStringLiteral("gpt-image-1"));
    EXPECT_EQ(images->resolveModel(QStringLiteral("openai"), std::nullopt)->identifier, QStringLiteral("gpt-image-1"));
    EXPECT_FALSE(images->resolveModel(QStringLiteral("openai"), QStringLiteral("gpt-4o")));
    EXPECT_FALSE(images->resolveModel(std::nullopt, QStringLiteral("gpt-image-1")));

    // A chat call naming the image model is refused before anything is sent.
    savePluginKey("openai_api_key", "sk-plugin");
    EXPECT_EQ(
        chatFailure(with(userHello, {{"authMode", "plugin"}, {"model", "gpt-image-1"}})).value("message"),
        QStringLiteral("ai.chat requires a text generation model, but 'gpt-image-1' is an image-generation model."));
    EXPECT_EQ(provider.requests().size(), 0);
}

TEST_F(ChatProxy, PreparationReadsTimeoutModelAndStreamingAccept)
{
    savePluginKey("openai_api_key", "sk-plugin");
    const QVariantMap plugin = with(userHello, {{"authMode", "plugin"}});
    const std::pair<QVariant, double> timeouts[] = {
        {"30", 30}, {" 2.5 ", 2.5}, {"abc", 120}, {QVariant(), 120}, {45, 45}};
    for (const auto& [timeout, seconds] : timeouts) {
        const auto context = proxy->prepareChatRequest(chatPlugin, with(plugin, {{"timeout", timeout}}), false);
        EXPECT_EQ(context.request.timeoutSeconds, seconds) << timeout.toString().toStdString();
    }
    const auto blankModel = proxy->prepareChatRequest(chatPlugin, with(plugin, {{"model", "  "}}), false);
    EXPECT_EQ(blankModel.model, registry->profileForNameOrAlias(QStringLiteral("openai"))->defaultModel);

    // A streamed Chat Completions request still accepts JSON; a streamed Responses request, events.
    const auto streamed = proxy->prepareChatRequest(chatPlugin, plugin, true);
    EXPECT_EQ(Json::parse(streamed.request.body.toStdString())["stream"], true);
    EXPECT_TRUE(streamed.request.headers.contains(std::pair<QByteArray, QByteArray>("Accept", "application/json")));
    EXPECT_TRUE(streamed.isStreaming);
    ASSERT_FALSE(consent.asked.isEmpty());
    EXPECT_EQ(consent.asked.last().apiSurface, QStringLiteral("ai.chatStream"));
    saveCodexLogin("a0");
    const auto codex = proxy->prepareChatRequest(chatPlugin, with(userHello, {{"provider", "codex"}}), false);
    EXPECT_TRUE(codex.request.headers.contains(std::pair<QByteArray, QByteArray>("Accept", "text/event-stream")));
    EXPECT_FALSE(codex.isStreaming);
}
