#include "ai/model/PluginAIErrorKind.h"
#include "ai/model/PluginAIProviderHTTPErrorPayload.h"
#include "ai/model/PluginAIProxyError.h"
#include "foundation/HttpClient.h"

#include <gtest/gtest.h>

namespace {

struct HttpFailureCase {
    int status;
    const char* body;
    PluginAIErrorKind expected;
};

TEST(PluginAIErrorKindTest, ClassifiesHttpFailuresWordsBeforeStatuses)
{
    const HttpFailureCase cases[] = {
        {401, R"({"error":{"message":"quota exhausted"}})", PluginAIErrorKind::authRequired},
        {403, R"({"error":{"code":"token_invalidated"}})", PluginAIErrorKind::authRequired},
        {403, "", PluginAIErrorKind::permission},
        {403, R"({"error":{"message":"Billing hard limit"}})", PluginAIErrorKind::quota},
        {429, R"({"message":"Access denied for key"})", PluginAIErrorKind::permission},
        {429, "", PluginAIErrorKind::rateLimited},
        {402, "", PluginAIErrorKind::quota},
        {413, R"({"message":"upstream timed out"})", PluginAIErrorKind::timeout},
        {413, "", PluginAIErrorKind::payloadTooLarge},
        {400, R"({"error":{"code":"model_not_found"}})", PluginAIErrorKind::unsupportedModel},
        {400, R"({"error":{"message":"something odd"}})", PluginAIErrorKind::badConfig},
        {400, R"({"error":{"type":"content_policy"}})", PluginAIErrorKind::safety},
        {503, "", PluginAIErrorKind::providerDown},
        {599, "", PluginAIErrorKind::providerDown},
        {200, "Bad Gateway", PluginAIErrorKind::providerDown},
        {600, "nothing", PluginAIErrorKind::unknown},
        {302, "nothing", PluginAIErrorKind::unknown},
        // Not JSON: classified by its text; timeout words come before provider-down ones.
        {500, "Gateway Timeout", PluginAIErrorKind::timeout},
        {408, "", PluginAIErrorKind::timeout},
    };
    for (const auto& c : cases) {
        const auto error = PluginAIProxyError::fromHTTPFailure(QStringLiteral("failed"), c.status, c.body);
        EXPECT_EQ(error.kind, c.expected) << c.status << " " << c.body;
        EXPECT_EQ(error.httpStatusCode, c.status);
    }
}

TEST(PluginAIErrorKindTest, ErrorCodeIsProvidersOwnElseKindDefault)
{
    EXPECT_EQ(PluginAIProxyError::fromHTTPFailure("x", 429, R"({"error":{"code":"slow_down"}})").code,
              QStringLiteral("slow_down"));
    // A numeric code is no code.
    EXPECT_EQ(PluginAIProxyError::fromHTTPFailure("x", 429, R"({"error":{"code":429}})").code,
              QStringLiteral("rate_limited"));
    EXPECT_EQ(PluginAIProxyError::fromHTTPFailure("x", 302, "").code, std::nullopt);
}

TEST(PluginAIErrorKindTest, RawValuesAndTable)
{
    EXPECT_EQ(PluginAIErrorKinds::fromString("rateLimited"), PluginAIErrorKind::rateLimited);
    EXPECT_EQ(PluginAIErrorKinds::fromString("RateLimited"), std::nullopt);
    EXPECT_EQ(PluginAIErrorKinds::defaultErrorCode(PluginAIErrorKind::safety), QStringLiteral("safety_blocked"));
    EXPECT_EQ(PluginAIErrorKinds::recoveryAction(PluginAIErrorKind::permission),
              QStringLiteral("reauthorize_or_change_account"));
    int retriable = 0;
    for (auto kind : QuivyxCore::allCases<PluginAIErrorKind>()) retriable += PluginAIErrorKinds::isRetriable(kind);
    EXPECT_EQ(retriable, 4);
    EXPECT_TRUE(PluginAIErrorKinds::isRetriable(PluginAIErrorKind::network));
    EXPECT_FALSE(PluginAIErrorKinds::isRetriable(PluginAIErrorKind::quota));
}

TEST(PluginAIProviderHTTPErrorPayloadTest, FallsBackOnlyForMissingKeys)
{
    // The inner key exists (null), so there is no fallback to the body's message.
    auto p = PluginAIProviderHTTPErrorPayload::parse(
        Json::parse(R"({"error":{"message":null,"type":"t"},"message":"outer","code":"c"})"), 400);
    EXPECT_EQ(p.message, std::nullopt);
    EXPECT_EQ(p.type, QStringLiteral("t"));
    EXPECT_EQ(p.code, QStringLiteral("c"));
    EXPECT_EQ(p.statusCode, 400);

    p = PluginAIProviderHTTPErrorPayload::parse(Json::parse(R"({"error":"text","message":"  padded  "})"), 500);
    EXPECT_EQ(p.message, QStringLiteral("padded"));

    p = PluginAIProviderHTTPErrorPayload::parse(Json::parse(R"({"detail":"Not found","param":"  "})"), 404);
    EXPECT_EQ(p.message, QStringLiteral("Not found"));
    EXPECT_EQ(p.param, std::nullopt);

    p = PluginAIProviderHTTPErrorPayload::parse(Json::object(), 418);
    EXPECT_EQ(p, (PluginAIProviderHTTPErrorPayload{418, {}, {}, {}, {}}));
}

TEST(PluginAIProviderHTTPErrorPayloadTest, InvalidatedTokenNeedsAuthStatusAndOneFieldMatch)
{
    const auto body = Json::parse(R"({"error":{"message":"Please try signing in again."}})");
    EXPECT_TRUE(PluginAIProviderHTTPErrorPayload::parse(body, 401).indicatesInvalidatedToken());
    EXPECT_TRUE(PluginAIProviderHTTPErrorPayload::parse(body, 403).indicatesInvalidatedToken());
    EXPECT_FALSE(PluginAIProviderHTTPErrorPayload::parse(body, 400).indicatesInvalidatedToken());
    // Fields are tested one by one, never joined: "invalid" + "_token" across two fields is no match.
    const auto split = Json::parse(R"({"error":{"code":"invalid","type":"_token"}})");
    EXPECT_FALSE(PluginAIProviderHTTPErrorPayload::parse(split, 401).indicatesInvalidatedToken());
}

TEST(PluginAIProxyErrorTest, ScriptDictionary)
{
    PluginAIProxyError quota("Out of credit", QStringLiteral("own_code"), PluginAIErrorKind::quota,
                             QStringLiteral("openai"), QStringLiteral("OpenAI"), true, 402);
    const QVariantMap expected{
        {"error", "Out of credit"},
        {"message", "Out of credit"},
        {"kind", "quota"},
        {"errorKind", "quota"},
        {"recoverability", "sign_in_again"},
        {"retriable", false},
        {"code", "own_code"},
        {"provider", "openai"},
        {"providerIdentifier", "openai"},
        {"providerDisplayName", "OpenAI"},
        {"status", 402},
        {"httpStatus", 402},
        {"requiresSignIn", true},
        {"action", "sign_in_again"},
    };
    EXPECT_EQ(quota.scriptDictionary(), expected);

    // Unknown kind with an empty code: no code key at all, and no sign-in keys.
    PluginAIProxyError bare("Bad options", QString(), PluginAIErrorKind::unknown, QString());
    const QVariantMap bareExpected{
        {"error", "Bad options"}, {"message", "Bad options"},          {"kind", "unknown"},
        {"errorKind", "unknown"}, {"recoverability", "inspect_error"}, {"retriable", false},
    };
    EXPECT_EQ(bare.scriptDictionary(), bareExpected);
    EXPECT_EQ(bare.errorDescription(), QStringLiteral("Bad options"));
}

TEST(PluginAIProxyErrorTest, TransportErrorsReachScriptsClassified)
{
    EXPECT_EQ(PluginAIErrorKinds::classifyTransportError(HttpError(HttpError::timedOut, "t")),
              PluginAIErrorKind::timeout);
    EXPECT_EQ(PluginAIErrorKinds::classifyTransportError(HttpError(HttpError::transport, "host not found")),
              PluginAIErrorKind::network);
    for (auto cause :
         {HttpError::Cause::cannotFindHost, HttpError::Cause::cannotConnectToHost, HttpError::Cause::connectionLost,
          HttpError::Cause::secureConnectionFailed, HttpError::Cause::notConnected})
        EXPECT_EQ(PluginAIErrorKinds::classifyTransportError(HttpError(HttpError::transport, "t", 0, cause)),
                  PluginAIErrorKind::network);
    EXPECT_EQ(PluginAIErrorKinds::classifyTransportError(
                  HttpError(HttpError::transport, "protocol", 0, HttpError::Cause::other)),
              PluginAIErrorKind::unknown);
    EXPECT_EQ(PluginAIErrorKinds::classifyTransportError(PluginAIProxyError("x", {}, PluginAIErrorKind::safety)),
              PluginAIErrorKind::safety);

    // A cancelled request stays unknown: the script gets only "error" and "message".
    const QVariantMap cancelled = pluginAIErrorScriptValue(HttpError(HttpError::cancelled, "cancelled"));
    EXPECT_EQ(cancelled, (QVariantMap{{"error", "cancelled"}, {"message", "cancelled"}}));

    const QVariantMap timedOut = pluginAIErrorScriptValue(HttpError(HttpError::timedOut, "The request timed out."));
    EXPECT_EQ(timedOut.value("code").toString(), QStringLiteral("timeout"));
    EXPECT_EQ(timedOut.value("retriable").toBool(), true);
    EXPECT_FALSE(timedOut.contains("status"));
}

}  // namespace
