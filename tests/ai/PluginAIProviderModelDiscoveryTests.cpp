#include "AITestSupport.h"
#include "FakeOAuthIssuer.h"

#include "ai/PluginAIProviderModelDiscovery.h"
#include "ai/model/PluginAIProxyError.h"
#include "foundation/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using C = PluginAIProviderModelCapability;

class ModelDiscovery : public ::testing::Test {
protected:
    QList<PluginAIProviderModelSummary> refresh(const QString& account)
    {
        return awaitTask(discovery.refreshModels(account));
    }
    PluginAIProxyError refreshError(const QString& account)
    {
        try {
            refresh(account);
        } catch (const PluginAIProxyError& error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        return PluginAIProxyError(QString());
    }
    void connectCustomEndpoint()
    {
        auto record = apiKeyRecord("custom-endpoint", "sk-test");
        record.baseURLString = issuer.url("/v1/").toString();
        ASSERT_TRUE(f.store->saveCredential(record));
    }

    AIStoreFixture f;
    FakeOAuthIssuer issuer;
    PluginAIProviderModelDiscovery discovery{*f.defaults, *f.registry, *f.store};
};

TEST_F(ModelDiscovery, StoresMergedListsUnderTheNormalizedAccount)
{
    AINotificationRecorder recorder;
    discovery.storeModels(
        {{"  gpt-4o ", "", {}, {"text"}, {}, {}}, {"GPT-4O", "x", {C::image}, {"image"}, QStringLiteral("late"), {}}},
        "Custom-Endpoint");
    const auto snapshot = discovery.cacheSnapshot("customendpoint");
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->fetchedAt, f.clock.scheduler.now());
    EXPECT_EQ(snapshot->models, (QList<PluginAIProviderModelSummary>{
                                    {"gpt-4o", "gpt-4o", {C::image, C::other}, {"image", "text"}, "late", {}}}));
    f.clock.scheduler.runDue();
    ASSERT_EQ(recorder.posted.size(), 1);
    EXPECT_EQ(recorder.posted[0].userInfo.value("accountIdentifier").toString(), QStringLiteral("Custom-Endpoint"));
}

TEST_F(ModelDiscovery, CustomModelsAndCapabilityRemoval)
{
    AINotificationRecorder recorder;
    discovery.addCustomModel("deepseek", "  ", "x", C::text);
    discovery.addCustomModel("deepseek", " my-model ", " ", C::image);
    discovery.addCustomModel("deepseek", "MY-MODEL", "other", C::text);
    auto models = discovery.cachedModels("deepseek");
    ASSERT_EQ(models.size(), 1);
    EXPECT_EQ(models[0],
              (PluginAIProviderModelSummary{"my-model", "my-model", {C::text, C::image}, {"text"}, "Custom", {}}));

    discovery.removeModelCapability("my-model", C::video, "deepseek");  // matches: posts
    discovery.removeModelCapability("nothing", C::text, "deepseek");    // no match: no post
    discovery.removeModelCapability("my-model", C::text, "deepseek");
    discovery.removeModelCapability("my-model", C::image, "deepseek");
    EXPECT_TRUE(discovery.cachedModels("deepseek").isEmpty());
    EXPECT_TRUE(discovery.cacheSnapshot("deepseek"));
    f.clock.scheduler.runDue();
    EXPECT_EQ(recorder.posted.size(), 5);
}

TEST_F(ModelDiscovery, FallbackWithoutEntryUsesTheProfile)
{
    EXPECT_EQ(discovery.cachedModels("deepseek"),
              (QList<PluginAIProviderModelSummary>{{"deepseek-chat", "deepseek-chat", {C::text}, {"text"}, {}, {}}}));
    EXPECT_EQ(discovery.cachedModels("xai").size(), 7);
    EXPECT_TRUE(discovery.cachedModels("nobody").isEmpty());
}

// One unreadable document holds every account's list: it is kept aside, not silently wiped.
// Snapshots are read on the calling thread while another thread stores: each sees one whole list.
TEST_F(ModelDiscovery, SnapshotsReadDuringStoresSeeWholeLists)
{
    const QList<PluginAIProviderModelSummary> three{{"a", "a", {C::text}, {"text"}, {}, {}},
                                                    {"b", "b", {C::text}, {"text"}, {}, {}},
                                                    {"c", "c", {C::text}, {"text"}, {}, {}}};
    const QList<PluginAIProviderModelSummary> one{{"z", "z", {C::image}, {"text"}, {}, {}}};
    discovery.storeModels(one, "deepseek");
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) discovery.storeModels(i % 2 ? one : three, "deepseek");
        done = true;
    });
    int reads = 0;
    while (!done) {
        const auto snapshot = discovery.cacheSnapshot("deepseek");
        const bool whole = snapshot && (snapshot->models == one || snapshot->models == three);
        EXPECT_TRUE(whole) << (snapshot ? snapshot->models.size() : -1);
        if (!whole) break;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(discovery.cacheSnapshot("deepseek")->models, one);
    EXPECT_GT(reads, 0);
}

TEST_F(ModelDiscovery, UnreadableCacheIsKeptAside)
{
    const QByteArray damaged =
        R"({"entries":{"openai":{"fetchedAt":1,"models":[{"id":"m","displayName":"m","capabilities":["Text"],"inputModalities":[]}]}}})";
    f.defaults->set(PluginAIProviderModelDiscovery::cacheKey, damaged);
    EXPECT_EQ(discovery.cacheSnapshot("openai"), std::nullopt);
    discovery.storeModels({{"new", "new", {C::text}, {"text"}, {}, {}}}, "deepseek");
    EXPECT_EQ(f.defaults->dataForKey(PluginAIProviderModelDiscovery::unreadableCacheKey), damaged);
    EXPECT_TRUE(discovery.cacheSnapshot("deepseek"));
}

TEST_F(ModelDiscovery, RefreshFetchesParsesAndStores)
{
    connectCustomEndpoint();
    issuer.setRoute("/v1/models", {200, R"({"data":[{"id":"local-b","created":1},{"id":"local-a","created":2}]})"});
    const auto models = refresh("custom-endpoint");
    ASSERT_EQ(models.size(), 2);
    EXPECT_EQ(models[0].id, QStringLiteral("local-a"));
    EXPECT_TRUE(issuer.lastRequestHead().toLower().contains("authorization: bearer sk-test"));
    EXPECT_TRUE(issuer.lastRequestHead().contains("User-Agent: Quivyx"));
    EXPECT_EQ(discovery.cacheSnapshot("custom-endpoint")->models, models);
}

TEST_F(ModelDiscovery, RefreshFailuresLeaveTheCache)
{
    connectCustomEndpoint();
    discovery.storeModels({{"kept", "kept", {C::text}, {"text"}, {}, {}}}, "custom-endpoint");
    issuer.setRoute("/v1/models", {500, QByteArray(1000, 'e')});
    const auto failed = refreshError("custom-endpoint");
    EXPECT_EQ(failed.message, QStringLiteral("Custom Endpoint model list returned HTTP 500. ") + QString(700, 'e'));
    EXPECT_EQ(failed.httpStatusCode, 500);
    issuer.setRoute("/v1/models", {200, "not json"});
    EXPECT_EQ(refreshError("custom-endpoint").message,
              QStringLiteral("Custom Endpoint model list returned invalid JSON."));
    issuer.setRoute("/v1/models", {200, R"({"data":[]})"});
    EXPECT_EQ(refreshError("custom-endpoint").message,
              QStringLiteral("Custom Endpoint did not return any models for this account."));
    // An invalidated-token answer for an API-key account is an ordinary HTTP failure.
    issuer.setRoute("/v1/models", {401, R"({"error":{"code":"token_invalidated"}})"});
    EXPECT_EQ(refreshError("custom-endpoint").kind, PluginAIErrorKind::authRequired);
    EXPECT_EQ(f.store->loadCredential("custom-endpoint").value().apiKey, QStringLiteral("sk-test"));
    EXPECT_EQ(discovery.cacheSnapshot("custom-endpoint")->models[0].id, QStringLiteral("kept"));
    EXPECT_EQ(refreshError("nobody").message, QStringLiteral("Provider profile was not found."));
}

TEST_F(ModelDiscovery, CodexFallsBackAndRevokedLoginsInvalidate)
{
    auto record = oauthRecord("openai-codex", "access", "refresh", std::nullopt);
    record.baseURLString = issuer.url("/codex").toString();
    ASSERT_TRUE(f.store->saveCredential(record));
    issuer.setRoute("/codex/models", {401, "{}"});
    const auto fallback = refresh("openai-codex");
    EXPECT_EQ(fallback.size(), 5);
    EXPECT_EQ(discovery.cacheSnapshot("openai-codex")->models.size(), 5);

    auto xai = oauthRecord("xai-oauth", "access", "refresh", std::nullopt);
    xai.baseURLString = issuer.url("/xai").toString();
    ASSERT_TRUE(f.store->saveCredential(xai));
    issuer.setRoute("/xai/models", {200, R"({"data":[]})"});
    EXPECT_EQ(refresh("xai-oauth").size(), 6);
    issuer.setRoute("/xai/models", {401, R"({"error":{"code":"token_invalidated"}})"});
    const auto revoked = refreshError("xai-oauth");
    EXPECT_TRUE(revoked.requiresSignIn);
    EXPECT_TRUE(f.store->loadCredential("xai-oauth").value().needsReconnect(f.clock.scheduler.now()));
}

}  // namespace

#include "ai/PluginAIImageGenerationModels.h"
#include "ai/PluginAIModelValidation.h"

namespace {

class ValidationImages : public PluginAIImageGenerationModels {
public:
    bool resolvesImageModel(const std::optional<QString>& provider, const QString& model) const override
    {
        return model.compare(QStringLiteral("dall-e-3"), Qt::CaseInsensitive) == 0 &&
               (!provider || *provider == QLatin1String("openai"));
    }
};

class ModelValidation : public ModelDiscovery {
protected:
    ValidationImages images;
    PluginAIModelValidation validation{*f.registry, discovery, images};

    QString failure(const std::function<void()>& fn)
    {
        try {
            fn();
        } catch (const PluginAIProxyError& error) {
            return error.message;
        }
        return QString();
    }
};

TEST_F(ModelValidation, AllowedProvidersResolveAliasesAndAccountKeys)
{
    const auto& codex = f.builtIn("codex");
    const std::pair<QStringList, bool> cases[] = {
        {{" ", ""}, true}, {{"OpenAI"}, false}, {{"gpt-codex"}, true}, {{"openai-codex"}, true}, {{"-"}, false}};
    for (const auto& [allowed, passes] : cases)
        EXPECT_EQ(failure([&] { validation.validateProviderAllowed(codex, &allowed); }).isEmpty(), passes)
            << allowed.join(',').toStdString();
    EXPECT_EQ(failure([&] { validation.validateProviderAllowed(codex, nullptr); }), QString());
    EXPECT_EQ(failure([&] {
                  const QStringList onlyOpenAI{"OpenAI"};
                  validation.validateProviderAllowed(codex, &onlyOpenAI);
              }),
              QStringLiteral("Unsupported AI provider 'OpenAI Codex'."));
    EXPECT_EQ(validation.canonicalProviderIdentifier(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(validation.canonicalProviderIdentifier(QStringLiteral("Claude")), QStringLiteral("anthropic"));
    EXPECT_EQ(validation.canonicalProviderIdentifier(QStringLiteral("unheard-of")), QStringLiteral("unheard-of"));
}

TEST_F(ModelValidation, ModelsForUseCasesAndUsableAccounts)
{
    discovery.storeModels({{"img-1", "Img", {C::image}, {"text"}, {}, {}}}, "deepseek");
    EXPECT_EQ(
        validation.modelSummariesForUseCase(QStringLiteral("deepseek"), PluginAIUseCase::textGeneration, {}).size(), 1);
    EXPECT_TRUE(
        validation.modelSummariesForUseCase(QStringLiteral("deepseek"), PluginAIUseCase::speechToText, {}).isEmpty());
    discovery.storeModels({{"gpt-4o", "a", {C::text}, {}, {}, {}},
                           {"other", "GPT 4o", {C::text}, {}, {}, {}},
                           {"o3", "o3", {C::text}, {}, {}, {}}},
                          "openai");
    EXPECT_EQ(validation.modelSummariesForUseCase(QStringLiteral("openai"), PluginAIUseCase::textGeneration, {"GPT-4o"})
                  .size(),
              2);

    ASSERT_TRUE(f.store->saveCredential(apiKeyRecord("openai", "k")));
    auto off = apiKeyRecord("deepseek", "k");
    off.isEnabled = false;
    ASSERT_TRUE(f.store->saveCredential(off));
    const auto usable = validation.usableProviderAccounts(PluginAIUseCase::textGeneration, {});
    ASSERT_EQ(usable.size(), 1);
    EXPECT_EQ(usable[0].identifier, QStringLiteral("openai"));
    EXPECT_TRUE(validation.usableProviderAccounts(PluginAIUseCase::textGeneration, {"anthropic"}).isEmpty());
}

TEST_F(ModelValidation, ModelMustServeTheUseCase)
{
    discovery.storeModels({{"whisper-1", "whisper-1", {C::speechToText}, {"audio"}, {}, {}}}, "openai");
    const auto check = [&](const char* model, PluginAIUseCase useCase, const char* provider = "openai") {
        return failure([&] { validation.validateModelForUseCase(model, provider, useCase, "ai.chat"); });
    };
    EXPECT_EQ(check("  ", PluginAIUseCase::imageGeneration), QString());
    EXPECT_EQ(check("whisper-1", PluginAIUseCase::textGeneration),
              QStringLiteral("ai.chat requires a text generation model. 'whisper-1' is classified as Speech to Text."));
    EXPECT_EQ(check("unlisted", PluginAIUseCase::textGeneration), QString());
    EXPECT_EQ(check("dall-e-3", PluginAIUseCase::imageGeneration), QString());
    EXPECT_EQ(check("gpt-4o", PluginAIUseCase::imageGeneration),
              QStringLiteral("ai.chat requires an image-generation model for openai."));
    EXPECT_EQ(check("DALL-E-3", PluginAIUseCase::vision, "deepseek"),
              QStringLiteral("ai.chat requires a vision model, but 'DALL-E-3' is an image-generation model."));
}

}  // namespace
