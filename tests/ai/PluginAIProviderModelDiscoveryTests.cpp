#include "AITestSupport.h"
#include "FakeOAuthIssuer.h"

#include "ai/PluginAIProviderModelDiscovery.h"
#include "ai/model/PluginAIProxyError.h"
#include "foundation/TestSupport.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(f.store->loadCredential("custom-endpoint")->apiKey, QStringLiteral("sk-test"));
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
    EXPECT_TRUE(f.store->loadCredential("xai-oauth")->needsReconnect(f.clock.scheduler.now()));
}

}  // namespace
