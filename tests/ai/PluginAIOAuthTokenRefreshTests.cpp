#include "AITestSupport.h"
#include "FakeOAuthIssuer.h"

#include "ai/PluginAIOAuthTokenRefresher.h"
#include "ai/model/PluginAIProxyError.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

class TokenRefresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        profile = f.builtIn("codex");
        profile.oauthTokenURLString = issuer.url("/oauth/token").toString();
        issuer.addRefreshToken("r0");
    }
    QDateTime now() const { return f.clock.scheduler.now(); }
    PluginAIProviderStoredCredential stored(std::optional<QDateTime> expiresAt)
    {
        auto record = oauthRecord("openai-codex", "a0", "r0", expiresAt);
        record.tokenEndpoint = issuer.url("/oauth/token").toString();
        record.clientID = QStringLiteral("client-1");
        return record;
    }
    PluginAIProxyError refreshError()
    {
        try {
            f.store->resolveRuntimeCredential(profile);
        } catch (const PluginAIProxyError& error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        return PluginAIProxyError(QString());
    }

    AIStoreFixture f;
    FakeOAuthIssuer issuer;
    PluginAIProviderProfile profile;
};

TEST_F(TokenRefresh, RefreshesOnlyInsideTheSkewWindow)
{
    const std::pair<std::optional<int>, bool> cases[] = {{100, true}, {200, false}, {std::nullopt, false}, {-5, true}};
    for (const auto& [secondsAhead, refreshes] : cases) {
        const int before = issuer.tokenRequests();
        ASSERT_TRUE(
            f.store->saveCredential(stored(secondsAhead ? std::optional(now().addSecs(*secondsAhead)) : std::nullopt)));
        issuer.addRefreshToken("r0");
        const auto credential = f.store->resolveRuntimeCredential(profile);
        EXPECT_EQ(issuer.tokenRequests() - before, refreshes ? 1 : 0) << secondsAhead.value_or(-1);
        EXPECT_EQ(credential.sourceDescription,
                  refreshes ? QStringLiteral("oauth_refresh") : QStringLiteral("oauth-pkce-loopback"));
        EXPECT_EQ(credential.authMode, QStringLiteral("global_provider_login"));
    }
}

TEST_F(TokenRefresh, RefreshStoresRotatedTokensAndExpiry)
{
    ASSERT_TRUE(f.store->saveCredential(stored(now().addSecs(10))));
    const auto credential = f.store->resolveRuntimeCredential(profile);
    const auto record = f.store->loadCredential("openai-codex");
    EXPECT_EQ(record->accessToken, credential.bearerToken);
    EXPECT_NE(record->refreshToken, QStringLiteral("r0"));
    EXPECT_EQ(record->expiresAt, now().addSecs(3600));
    EXPECT_EQ(record->lastRefreshAt, now());
    EXPECT_EQ(record->accountID, credential.accountID);
    EXPECT_TRUE(credential.accountID->startsWith("acct-"));
    ASSERT_FALSE(issuer.tokenRequestBodies().isEmpty());
    const QUrlQuery form(QString::fromUtf8(issuer.tokenRequestBodies().last()));
    EXPECT_EQ(form.queryItemValue("grant_type"), QStringLiteral("refresh_token"));
    EXPECT_EQ(form.queryItemValue("refresh_token"), QStringLiteral("r0"));
    EXPECT_EQ(form.queryItemValue("client_id"), QStringLiteral("client-1"));
}

TEST_F(TokenRefresh, ExpiresInAndKeptRefreshToken)
{
    issuer.setRotatesRefreshTokens(false);
    const std::pair<QByteArray, qint64> cases[] = {{"\"3600\"", 3600}, {"\" 3600 \"", 3600}, {"0", 1}, {"-7", 1}};
    for (const auto& [json, seconds] : cases) {
        issuer.setExpiresIn(json);
        ASSERT_TRUE(f.store->saveCredential(stored(now().addSecs(10))));
        f.store->resolveRuntimeCredential(profile);
        const auto record = f.store->loadCredential("openai-codex");
        EXPECT_EQ(record->expiresAt, now().addSecs(seconds)) << json.constData();
        EXPECT_EQ(record->refreshToken, QStringLiteral("r0"));
    }
    // Not a number: the old expiry stays (the fake's access tokens carry no "exp").
    issuer.setExpiresIn("\"soon\"");
    ASSERT_TRUE(f.store->saveCredential(stored(now().addSecs(10))));
    f.store->resolveRuntimeCredential(profile);
    EXPECT_EQ(f.store->loadCredential("openai-codex").value().expiresAt, now().addSecs(10));
}

TEST_F(TokenRefresh, ConcurrentStaleResolutionsShareOneRefresh)
{
    ASSERT_TRUE(f.store->saveCredential(stored(now().addSecs(30))));
    PluginAIProviderRuntimeCredential first, second;
    QString failures;
    auto resolve = [&](PluginAIProviderRuntimeCredential& into) {
        try {
            into = f.store->resolveRuntimeCredential(profile);
        } catch (const QuivyxError& error) {
            failures += error.description;
        }
    };
    std::thread a([&] { resolve(first); });
    std::thread b([&] { resolve(second); });
    a.join();
    b.join();
    EXPECT_EQ(failures, QString());
    EXPECT_EQ(issuer.tokenRequests(), 1);
    EXPECT_EQ(first.bearerToken, second.bearerToken);
    EXPECT_NE(first.bearerToken, QStringLiteral("a0"));
}

TEST_F(TokenRefresh, RejectedTokenRefreshesOnce)
{
    ASSERT_TRUE(f.store->saveCredential(stored(now().addSecs(3000))));
    const auto renewed = f.store->refreshRuntimeCredential(profile, QStringLiteral(" a0 "));
    EXPECT_EQ(issuer.tokenRequests(), 1);
    const auto again = f.store->refreshRuntimeCredential(profile, QStringLiteral("a0"));
    EXPECT_EQ(issuer.tokenRequests(), 1);
    EXPECT_EQ(again.bearerToken, renewed.bearerToken);
    // Forced without a rejected token: a fresh token is not refreshed.
    f.store->refreshRuntimeCredential(profile, std::nullopt);
    EXPECT_EQ(issuer.tokenRequests(), 1);
}

TEST_F(TokenRefresh, RevokedRefreshTokenInvalidatesOtherFailuresLeaveTheRecord)
{
    auto record = stored(now().addSecs(10));
    record.refreshToken = QStringLiteral("revoked");
    ASSERT_TRUE(f.store->saveCredential(record));
    AINotificationRecorder recorder;
    const auto revoked = refreshError();
    EXPECT_EQ(revoked.kind, PluginAIErrorKind::authRequired);
    EXPECT_TRUE(revoked.requiresSignIn);
    EXPECT_EQ(f.store->loadCredential("openai-codex").value().source,
              QStringLiteral("oauth_invalidated:token_invalidated"));
    f.clock.scheduler.runDue();
    EXPECT_TRUE(recorder.names().contains(PluginAIProviderNotifications::credentialNeedsReconnect));

    ASSERT_TRUE(f.store->saveCredential(stored(now().addSecs(10))));
    issuer.scriptNextTokenReply({400, R"({"error":"invalid_grant"})"});
    const auto badRequest = refreshError();
    EXPECT_EQ(badRequest.kind, PluginAIErrorKind::badConfig);
    EXPECT_EQ(badRequest.httpStatusCode, 400);
    EXPECT_EQ(f.store->loadCredential("openai-codex"), stored(now().addSecs(10)));

    issuer.scriptNextTokenReply({500, QByteArray(2000, 'x')});
    const auto serverError = refreshError();
    EXPECT_EQ(serverError.message,
              QStringLiteral("OpenAI Codex login refresh failed with HTTP 500. ") + QString(500, 'x'));
    EXPECT_EQ(serverError.kind, PluginAIErrorKind::providerDown);
    EXPECT_EQ(serverError.code, QStringLiteral("provider_down"));
}

TEST_F(TokenRefresh, EndpointAndClientIdComeFromTheRecordFirst)
{
    auto record = stored(now().addSecs(10));
    record.clientID = QString();
    ASSERT_TRUE(f.store->saveCredential(record));
    f.store->resolveRuntimeCredential(profile);
    ASSERT_FALSE(issuer.tokenRequestBodies().isEmpty());
    EXPECT_FALSE(QUrlQuery(QString::fromUtf8(issuer.tokenRequestBodies().last())).hasQueryItem("client_id"));

    record.tokenEndpoint = QStringLiteral("not a url");
    ASSERT_TRUE(f.store->saveCredential(record));
    EXPECT_EQ(refreshError().message,
              QStringLiteral("OpenAI Codex login cannot refresh because its token endpoint is missing."));

    auto noRefresh = stored(now().addSecs(10));
    noRefresh.refreshToken = QStringLiteral("  ");
    noRefresh.expiresAt = now().addSecs(500);
    ASSERT_TRUE(f.store->saveCredential(noRefresh));
    // A rejected token with no refresh token left: the account must sign in again.
    try {
        f.store->refreshRuntimeCredential(profile, QStringLiteral("a0"));
        ADD_FAILURE() << "no error";
    } catch (const PluginAIProxyError& error) {
        EXPECT_TRUE(error.requiresSignIn);
    }
}

// The issuer rotated the refresh token but the keyring refused the save: the renewed record is
// kept and saved again, so the next refresh presents the new token instead of the revoked one.
TEST_F(TokenRefresh, RefreshedTokensWhoseSaveFailedAreKeptAndSavedAgain)
{
    ASSERT_TRUE(f.store->saveCredential(stored(now().addSecs(10))));
    f.fakeKeychain.failNext("update", KeychainStatus::interactionNotAllowed);
    const auto first = f.store->resolveRuntimeCredential(profile);
    EXPECT_EQ(first.sourceDescription, QStringLiteral("oauth_refresh"));
    EXPECT_EQ(f.store->loadCredential("openai-codex").value().refreshToken, QStringLiteral("r0"));

    AINotificationRecorder recorder;
    f.clock.scheduler.advance(4000s);
    const auto second = f.store->resolveRuntimeCredential(profile);
    EXPECT_NE(second.bearerToken, first.bearerToken);
    EXPECT_EQ(issuer.tokenRequests(), 2);
    f.clock.scheduler.runDue();
    EXPECT_FALSE(recorder.names().contains(PluginAIProviderNotifications::credentialNeedsReconnect));
    const auto saved = f.store->loadCredential("openai-codex");
    EXPECT_EQ(saved->accessToken, second.bearerToken);
    EXPECT_EQ(f.store->refresher().unsavedRefreshCount(), 0);
}

}  // namespace
