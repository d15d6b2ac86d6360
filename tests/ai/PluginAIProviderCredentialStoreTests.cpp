#include "AITestSupport.h"

#include "ai/model/PluginAIProxyError.h"

#include <gtest/gtest.h>

namespace {

using Kind = PluginAIProviderStoredCredential::Kind;

template <class F>
PluginAIProxyError expectProxyError(F&& f)
{
    try {
        f();
    } catch (const PluginAIProxyError& error) {
        return error;
    }
    ADD_FAILURE() << "no PluginAIProxyError";
    return PluginAIProxyError(QString());
}

TEST(PluginAIProviderCredentialStoreTest, LoadPrefersDeviceOnlyAndReadsLegacySecrets)
{
    AIStoreFixture f;
    f.putItem("deepseek", apiKeyRecord("deepseek", "synced-key").toJson().dump().c_str(), true);
    EXPECT_EQ(f.store->loadCredential("deepseek").value().apiKey, QStringLiteral("synced-key"));
    f.putItem("deepseek", apiKeyRecord("deepseek", "device-key").toJson().dump().c_str(), false);
    EXPECT_EQ(f.store->loadCredential("DeepSeek").value().apiKey, QStringLiteral("device-key"));

    f.putItem("openrouter", "  sk-bare-secret \n", false);
    const auto legacy = f.store->loadCredential("openrouter");
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->kind, Kind::apiKey);
    EXPECT_EQ(legacy->apiKey, QStringLiteral("sk-bare-secret"));
    EXPECT_EQ(legacy->source, QStringLiteral("legacy-raw-secret"));
    EXPECT_EQ(legacy->isEnabled, true);

    f.putItem("xai", "   ", false);
    EXPECT_EQ(f.store->loadCredential("xai"), std::nullopt);
}

TEST(PluginAIProviderCredentialStoreTest, DamagedRecordIsNotConnectedNeverAKeyAndStaysPut)
{
    AIStoreFixture f;
    // An OAuth record whose date lost its zone: decoding fails, but it must not become an API key.
    Json damaged = oauthRecord("openai-codex", "secret-access-token", "secret-refresh", std::nullopt).toJson();
    damaged["expiresAt"] = "2025-01-31T08:00:00";
    const QString damagedText = QString::fromStdString(damaged.dump());
    f.putItem("openaicodex", damagedText, false);

    EXPECT_EQ(f.store->loadCredential("openai-codex"), std::nullopt);
    EXPECT_EQ(f.store->storedSecret("openai-codex"), std::nullopt);
    const auto error = expectProxyError([&] { f.store->resolveRuntimeCredential(f.builtIn("codex")); });
    EXPECT_EQ(error.message,
              QStringLiteral("OpenAI Codex global provider account is not connected. Add it in Quivyx Settings > AI "
                             "Providers."));
    // Turning cloud sync on neither moves nor deletes it.
    f.setCloudSync(true);
    EXPECT_EQ(f.itemText("openaicodex", false), damagedText);
    EXPECT_EQ(f.itemText("openaicodex", true), std::nullopt);
}

TEST(PluginAIProviderCredentialStoreTest, SaveFollowsTheCloudSyncRule)
{
    struct Case {
        Kind kind;
        bool cloudSync;
        std::optional<bool> secure;
        bool expectDevice;
        bool expectSynced;
    };
    const Case cases[] = {
        {Kind::oauthExternal, true, std::nullopt, true, false},
        {Kind::apiKey, true, std::nullopt, false, true},
        {Kind::apiKey, true, false, true, true},  // the stale synchronizable copy stays
        {Kind::apiKey, false, std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        AIStoreFixture f;
        f.defaults->set(PreferencesKey::cloudSyncEnabled, c.cloudSync);
        if (c.secure) f.defaults->set(PreferencesKey::cloudSyncSecureConfigurationsEnabled, *c.secure);
        f.putItem("deepseek", "old-device", false);
        f.putItem("deepseek", "old-synced", true);
        AINotificationRecorder recorder;
        auto record =
            c.kind == Kind::apiKey ? apiKeyRecord("deepseek", "k") : oauthRecord("deepseek", "a", "r", std::nullopt);
        ASSERT_TRUE(f.store->saveCredential(record));
        EXPECT_EQ(f.itemText("deepseek", false).has_value(), c.expectDevice) << int(c.kind) << c.cloudSync;
        EXPECT_EQ(f.itemText("deepseek", true).has_value(), c.expectSynced) << int(c.kind) << c.cloudSync;
        EXPECT_EQ(f.store->loadCredential("deepseek"), record);
        ASSERT_EQ(recorder.names(), QStringList{PluginAIProviderNotifications::credentialsDidChange});
        EXPECT_EQ(recorder.posted[0].userInfo.value("providerIdentifier").toString(), QStringLiteral("deepseek"));
    }
    // A locked keyring: writes answer false, reads find no record, nothing is announced.
    AIStoreFixture failing;
    ASSERT_TRUE(failing.store->saveCredential(apiKeyRecord("deepseek", "k")));
    failing.fakeKeychain.setFailure(KeychainStatus::interactionNotAllowed);
    AINotificationRecorder recorder;
    EXPECT_FALSE(failing.store->saveCredential(apiKeyRecord("deepseek", "k2")));
    EXPECT_EQ(failing.store->loadCredential("deepseek"), std::nullopt);
    EXPECT_TRUE(failing.registry->configuredAccountSummaries().isEmpty());
    EXPECT_TRUE(recorder.posted.isEmpty());
    failing.fakeKeychain.setFailure(KeychainStatus::success);
    EXPECT_EQ(failing.store->loadCredential("deepseek").value().apiKey, QStringLiteral("k"));
}

TEST(PluginAIProviderCredentialStoreTest, InvalidationMarksOAuthOnly)
{
    AIStoreFixture f;
    ASSERT_TRUE(f.store->saveCredential(apiKeyRecord("deepseek", "k")));
    AINotificationRecorder recorder;
    EXPECT_FALSE(f.store->invalidateOAuthCredential("deepseek", "DeepSeek", QStringLiteral("x")));
    EXPECT_TRUE(recorder.posted.isEmpty());

    auto record = oauthRecord("openai-codex", "a", "r", std::nullopt);
    record.tokenEndpoint = QStringLiteral("https://issuer.test/oauth/token");
    record.clientID = QStringLiteral("client");
    ASSERT_TRUE(f.store->saveCredential(record));
    recorder.posted.clear();
    EXPECT_TRUE(f.store->invalidateOAuthCredential("openai-codex", "OpenAI Codex", QStringLiteral("invalid_grant")));
    const auto invalidated = f.store->loadCredential("openai-codex");
    EXPECT_EQ(invalidated->accessToken, std::nullopt);
    EXPECT_EQ(invalidated->refreshToken, std::nullopt);
    EXPECT_EQ(invalidated->tokenEndpoint, record.tokenEndpoint);
    EXPECT_EQ(invalidated->clientID, record.clientID);
    EXPECT_EQ(invalidated->source, QStringLiteral("oauth_invalidated:invalid_grant"));
    EXPECT_EQ(invalidated->isEnabled, false);
    ASSERT_EQ(recorder.names(), (QStringList{PluginAIProviderNotifications::credentialsDidChange,
                                             PluginAIProviderNotifications::credentialNeedsReconnect}));
    EXPECT_EQ(recorder.posted[1].userInfo.value("reason").toString(), QStringLiteral("invalid_grant"));

    const auto error = expectProxyError([&] { f.store->resolveRuntimeCredential(f.builtIn("codex")); });
    EXPECT_EQ(error.kind, PluginAIErrorKind::authRequired);
    EXPECT_TRUE(error.requiresSignIn);
    EXPECT_EQ(error.code, QStringLiteral("auth_reconnect_required"));
    EXPECT_EQ(error.providerIdentifier, QStringLiteral("openai-codex"));
}

TEST(PluginAIProviderCredentialStoreTest, ResolvesApiKeysWithTheirRules)
{
    AIStoreFixture f;
    auto lm = apiKeyRecord("lm-studio", "  ");
    lm.baseURLString = QStringLiteral("http://127.0.0.1:4321/v1");
    ASSERT_TRUE(f.store->saveCredential(lm));
    EXPECT_EQ(f.store->resolveRuntimeCredential(f.builtIn("lm-studio")),
              (PluginAIProviderRuntimeCredential{"", lm.baseURLString, "global_provider_account", "api_key", {}}));

    ASSERT_TRUE(f.store->saveCredential(apiKeyRecord("deepseek", "")));
    EXPECT_EQ(expectProxyError([&] { f.store->resolveRuntimeCredential(f.builtIn("deepseek")); }).message,
              QStringLiteral("DeepSeek API key is empty. Update the global provider account in Quivyx Settings."));

    auto disabled = apiKeyRecord("xai", "valid");
    disabled.isEnabled = false;
    ASSERT_TRUE(f.store->saveCredential(disabled));
    EXPECT_EQ(expectProxyError([&] { f.store->resolveRuntimeCredential(f.builtIn("xai")); }).message,
              QStringLiteral("xAI global provider account is disabled. Enable it in Quivyx Settings > AI Providers."));

    auto unset = apiKeyRecord("anthropic", " key ");
    unset.isEnabled.reset();
    ASSERT_TRUE(f.store->saveCredential(unset));
    EXPECT_EQ(f.store->resolveRuntimeCredential(f.builtIn("anthropic")).bearerToken, QStringLiteral("key"));
}

TEST(PluginAIProviderCredentialStoreTest, TokenSummaryShowsEndsOnlyOfLongSecrets)
{
    const std::pair<QString, QString> previews[] = {
        {"abcde", QString(6, QChar(0x2022))},
        {"abcdefghij", QString(10, QChar(0x2022))},
        {QString(20, 'x'), QString(20, QChar(0x2022))},
        {QString(39, 'y'), QString(39, QChar(0x2022))},
        {"sk-proj" + QString(27, 'm') + "tail42", "sk-proj" + QString(QChar(0x2026)) + "tail42"},
    };
    for (const auto& [secret, preview] : previews)
        EXPECT_EQ(PluginAIProviderCredentialStore::tokenPreview(secret), preview) << secret.size();

    AIStoreFixture f;
    auto record = oauthRecord("openai-codex", "abc", " ", std::nullopt);
    record.scope = QStringLiteral("openid");
    ASSERT_TRUE(f.store->saveCredential(record));
    const auto summary = f.store->tokenSummary("openai-codex");
    ASSERT_TRUE(summary);
    EXPECT_EQ(*summary, (PluginAIProviderTokenSummary{"openai-codex", "openai-codex", Kind::oauthExternal,
                                                      QString(6, QChar(0x2022)), "ba7816bf8f01cfea", 3, false,
                                                      std::nullopt, "oauth-pkce-loopback", "openid", true}));
    EXPECT_EQ(f.store->tokenSummary("deepseek"), std::nullopt);
}

TEST(PluginAIProviderCredentialStoreTest, CloudSyncMovesApiKeysOnceAndKeepsOAuthLocal)
{
    AIStoreFixture f;
    ASSERT_TRUE(f.store->saveCredential(apiKeyRecord("deepseek", "k1")));
    ASSERT_TRUE(f.store->saveCredential(oauthRecord("openai-codex", "a", "r", std::nullopt)));
    f.putItem("openaicodex", "stale synced copy", true);
    f.putItem("openrouter", "bare-legacy", false);

    AINotificationRecorder recorder;
    f.setCloudSync(true);
    EXPECT_EQ(f.itemText("deepseek", false), std::nullopt);
    EXPECT_TRUE(f.itemText("deepseek", true));
    EXPECT_EQ(f.itemText("openrouter", true), QStringLiteral("bare-legacy"));
    EXPECT_TRUE(f.itemText("openaicodex", false));
    EXPECT_EQ(f.itemText("openaicodex", true), std::nullopt);
    ASSERT_EQ(recorder.posted.size(), 1);
    EXPECT_EQ(recorder.posted[0].userInfo.value("providerIdentifier").toString(), QString());

    f.fakeKeychain.clearLog();
    f.setCloudSync(true);
    EXPECT_TRUE(f.fakeKeychain.log().isEmpty());
    EXPECT_EQ(recorder.posted.size(), 1);

    f.setCloudSync(false);
    EXPECT_TRUE(f.itemText("deepseek", false));
    EXPECT_TRUE(f.itemText("deepseek", true));
    EXPECT_EQ(f.store->loadCredential("deepseek").value().apiKey, QStringLiteral("k1"));
}

}  // namespace
