#include "ai/model/PluginAIOAuthCoding.h"
#include "ai/model/PluginAIProviderStoredCredential.h"

#include <gtest/gtest.h>

namespace {

using Record = PluginAIProviderStoredCredential;

const QDateTime kNow = QDateTime(QDate(2025, 1, 31), QTime(8, 0), Qt::UTC);

Json minimalRecord()
{
    return Json{{"version", 1},
                {"kind", "oauth_external"},
                {"providerIdentifier", "openaicodex"},
                {"providerDisplayName", "Codex"}};
}

TEST(PluginAIProviderStoredCredentialTest, DecodesMinimalAndRoundTripsFullRecord)
{
    const Record minimal = Record::fromJson(minimalRecord());
    EXPECT_EQ(minimal.kind, Record::Kind::oauthExternal);
    EXPECT_EQ(minimal.isEnabled, std::nullopt);
    EXPECT_EQ(minimal.apiKey, std::nullopt);
    EXPECT_EQ(minimal.toJson(), minimalRecord());

    Record full = minimal;
    full.accessToken = QStringLiteral("a");
    full.refreshToken = QStringLiteral("r");
    full.expiresAt = kNow;
    full.apiMode = PluginAIProviderAPIMode::openAIResponses;
    full.isEnabled = false;
    full.accountID = QStringLiteral("acct");
    const Json json = full.toJson();
    EXPECT_EQ(json.at("expiresAt"), "2025-01-31T08:00:00Z");
    EXPECT_EQ(json.at("apiMode"), "openai_responses");
    EXPECT_FALSE(json.contains("apiKey"));
    EXPECT_EQ(Record::fromJson(json), full);
}

TEST(PluginAIProviderStoredCredentialTest, StrictDecodingFailures)
{
    struct Case {
        const char* key;
        Json value;
        bool decodes;
    };
    const Case cases[] = {
        {"isEnabled", nullptr, true},
        {"isEnabled", "true", false},
        {"apiMode", "openai_chat", false},
        {"apiMode", "openai_responses", true},
        {"kind", "password", false},
        {"version", "1", false},
        {"expiresAt", "2025-01-31T08:00:00", false},  // no zone
        {"expiresAt", 1700000000, false},
        {"accessToken", 12, false},
        {"unrelated", 12, true},
    };
    for (const auto& c : cases) {
        Json json = minimalRecord();
        json[c.key] = c.value;
        if (c.decodes)
            EXPECT_NO_THROW(Record::fromJson(json)) << c.key;
        else
            EXPECT_THROW(Record::fromJson(json), DecodingError) << c.key << " " << c.value.dump();
    }
    Json missing = minimalRecord();
    missing.erase("providerDisplayName");
    EXPECT_THROW(Record::fromJson(missing), DecodingError);
    EXPECT_THROW(Record::fromJson(Json::array()), DecodingError);
}

TEST(PluginAIProviderStoredCredentialTest, ReconnectRules)
{
    struct Case {
        Record::Kind kind;
        std::optional<QString> source;
        std::optional<QString> access;
        std::optional<QString> refresh;
        std::optional<QDateTime> expiresAt;
        std::optional<QString> reason;
        bool needsReconnect;
    };
    const auto oauth = Record::Kind::oauthExternal;
    const Case cases[] = {
        {oauth, " oauth_invalidated ", "a", "r", {}, QString(), true},
        {oauth, "oauth_invalidated:token_revoked", "a", "r", {}, "token_revoked", true},
        {oauth, "oauth_invalidated:   ", "a", "r", {}, std::nullopt, false},
        {Record::Kind::apiKey, "oauth_invalidated", {}, {}, {}, std::nullopt, false},
        {oauth, "oauth-pkce-loopback", "  ", "r", {}, std::nullopt, false},
        {oauth, {}, {}, {}, {}, std::nullopt, true},
        {oauth, {}, "a", {}, kNow.addSecs(-1), std::nullopt, true},
        {oauth, {}, "a", {}, kNow, std::nullopt, true},
        {oauth, {}, "a", {}, kNow.addSecs(1), std::nullopt, false},
        {oauth, {}, "a", {}, std::nullopt, std::nullopt, false},
    };
    int row = 0;
    for (const auto& c : cases) {
        Record record;
        record.kind = c.kind;
        record.source = c.source;
        record.accessToken = c.access;
        record.refreshToken = c.refresh;
        record.expiresAt = c.expiresAt;
        EXPECT_EQ(record.reconnectReason(), c.reason) << row;
        EXPECT_EQ(record.needsReconnect(kNow), c.needsReconnect) << row;
        ++row;
    }
    Record blankAccess;
    blankAccess.kind = oauth;
    blankAccess.accessToken = QStringLiteral(" ");
    blankAccess.apiKey = QStringLiteral("key");
    EXPECT_FALSE(blankAccess.hasSecret());
}

QString jwt(const QByteArray& payload)
{
    return QStringLiteral("eyJhbGciOiJub25lIn0.") +
           QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           QStringLiteral(".sig");
}

TEST(PluginAIOAuthCodingTest, FormBodyPercentEncodesAllButUnreserved)
{
    EXPECT_EQ(PluginAIOAuthCoding::formURLEncodedBody({{"grant_type", "refresh_token"}, {"v", "a b&c=d+e~f-g.h_i/é"}}),
              QByteArray("grant_type=refresh_token&v=a%20b%26c%3Dd%2Be~f-g.h_i%2F%C3%A9"));
}

TEST(PluginAIOAuthCodingTest, JwtPayloadPaddingAndClaims)
{
    // Payload lengths that need no, one and two padding characters.
    for (const QByteArray payload :
         {QByteArray(R"({"a":"bc"})"), QByteArray(R"({"a":"b"})"), QByteArray(R"({"a":""})")}) {
        auto decoded = PluginAIOAuthCoding::decodeJWTPayload(jwt(payload));
        ASSERT_TRUE(decoded) << payload.constData();
        EXPECT_EQ(*decoded, Json::parse(payload.constData()));
    }
    EXPECT_EQ(PluginAIOAuthCoding::decodeJWTPayload(QStringLiteral("single")), std::nullopt);
    EXPECT_EQ(PluginAIOAuthCoding::decodeJWTPayload(jwt("[1,2]")), std::nullopt);
    EXPECT_EQ(PluginAIOAuthCoding::decodeJWTPayload(QStringLiteral("a.@@@@.c")), std::nullopt);

    const QString token = jwt(R"({"chatgpt_account_id":"  acct-1 ","n":5,"exp":1700000000.5})");
    EXPECT_EQ(PluginAIOAuthCoding::jwtStringClaim("chatgpt_account_id", "  " + token + "\n"), QStringLiteral("acct-1"));
    EXPECT_EQ(PluginAIOAuthCoding::jwtStringClaim("n", token), std::nullopt);
    EXPECT_EQ(PluginAIOAuthCoding::jwtStringClaim("n", std::nullopt), std::nullopt);
    EXPECT_EQ(PluginAIOAuthCoding::jwtExpirationDate(token), QDateTime::fromMSecsSinceEpoch(1700000000500LL, Qt::UTC));
    EXPECT_EQ(PluginAIOAuthCoding::jwtExpirationDate(jwt(R"({"exp":"1700000000"})")), std::nullopt);
    EXPECT_EQ(PluginAIOAuthCoding::jwtExpirationDate(jwt(R"({"exp":1e300})")), std::nullopt);
}

TEST(PluginAIOAuthCodingTest, ExpiresInAndFingerprint)
{
    const std::pair<Json, std::optional<double>> cases[] = {
        {3600, 3600.0},
        {"3600", 3600.0},
        {" 3600 ", 3600.0},
        {"3600s", std::nullopt},
        {Json::object(), std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(PluginAIOAuthCoding::parseExpiresIn(&value), expected);
    EXPECT_EQ(PluginAIOAuthCoding::parseExpiresIn(nullptr), std::nullopt);
    // SHA-256("abc") begins ba7816bf8f01cfea.
    EXPECT_EQ(PluginAIOAuthCoding::tokenFingerprint("abc"), QStringLiteral("ba7816bf8f01cfea"));
}

}  // namespace
