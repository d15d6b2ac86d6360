#include "ai/model/BuiltInProviderProfiles.h"
#include "ai/model/PluginAIProviderModelSummary.h"
#include "ai/model/PluginAIProviderProfile.h"
#include "foundation/Uuid.h"

#include <gtest/gtest.h>

namespace {

const PluginAIProviderProfile& profileNamed(const char* identifier)
{
    for (const auto& profile : builtInPluginAIProviderProfiles())
        if (profile.identifier == QLatin1String(identifier)) return profile;
    std::abort();
}

std::optional<QByteArray> headerOf(const HttpRequest& request, const char* name)
{
    for (const auto& [key, value] : request.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

TEST(PluginAIProviderProfileTest, BuiltInListHasTwentyUniqueProfiles)
{
    const auto& profiles = builtInPluginAIProviderProfiles();
    ASSERT_EQ(profiles.size(), 20);
    QSet<QString> identifiers;
    for (const auto& p : profiles) {
        identifiers.insert(p.identifier);
        EXPECT_EQ(p.oauthRefreshSkewSeconds, 120);
        EXPECT_TRUE(p.chatEndpointURL()) << p.identifier.toStdString();
    }
    EXPECT_EQ(identifiers.size(), 20);
    EXPECT_EQ(profiles.first().identifier, QStringLiteral("openai"));
    EXPECT_EQ(profiles.last().identifier, QStringLiteral("custom-endpoint"));
    EXPECT_EQ(profileNamed("codex").oauthRedirectURIString, QStringLiteral("http://localhost:1455/auth/callback"));
    EXPECT_EQ(profileNamed("codex").oauthClientID->size(), 28);
    EXPECT_EQ(profileNamed("xai-oauth").oauthClientID->size(), 36);
    EXPECT_EQ(profileNamed("xai-oauth").oauthRedirectURIString, QStringLiteral("http://127.0.0.1:56121/callback"));
}

TEST(PluginAIProviderProfileTest, EndpointsTrimSlashesAndOverrides)
{
    PluginAIProviderProfile p = profileNamed("custom-endpoint");
    p.baseURLString = QStringLiteral("https://llm.example.net/v1/");
    p.apiMode = PluginAIProviderAPIMode::openAIResponses;
    EXPECT_EQ(p.chatEndpointURL()->toString(), QStringLiteral("https://llm.example.net/v1/responses"));
    EXPECT_EQ(p.chatEndpointURL(QStringLiteral("   "))->toString(),
              QStringLiteral("https://llm.example.net/v1/responses"));
    EXPECT_EQ(p.chatEndpointURL(QStringLiteral(" http://10.0.0.2:8080/api/ "))->toString(),
              QStringLiteral("http://10.0.0.2:8080/api/responses"));
    EXPECT_EQ(profileNamed("anthropic").chatEndpointURL()->path(), QStringLiteral("/v1/messages"));
    EXPECT_EQ(p.modelsEndpointURL()->toString(), QStringLiteral("https://llm.example.net/v1/models"));

    const auto& codex = profileNamed("codex");
    EXPECT_EQ(codex.modelsEndpointURL()->query(), QStringLiteral("client_version=1.0.0"));
    // A base already naming the client version gets no second one.
    EXPECT_EQ(codex.modelsEndpointURL(QStringLiteral("https://chatgpt.test/api?client_version=9"))->query(),
              QStringLiteral("client_version=9/models"));
}

TEST(PluginAIProviderProfileTest, AuthorizationAndCodexHeaders)
{
    PluginAIProviderRuntimeCredential credential{"  tok  ", std::nullopt, "global_provider_account", "api_key", {}};
    HttpRequest anthropic;
    profileNamed("anthropic").applyAuthorizationHeader(anthropic, credential);
    EXPECT_EQ(headerOf(anthropic, "x-api-key"), QByteArray("tok"));
    EXPECT_EQ(headerOf(anthropic, "Authorization"), std::nullopt);

    PluginAIProviderProfile anthropicLogin = profileNamed("anthropic");
    anthropicLogin.authType = PluginAIProviderAuthType::oauthExternal;
    HttpRequest login;
    anthropicLogin.applyAuthorizationHeader(login, credential);
    EXPECT_EQ(headerOf(login, "Authorization"), QByteArray("Bearer tok"));

    HttpRequest blank;
    profileNamed("openai").applyAuthorizationHeader(blank, {"  ", {}, "", "", {}});
    EXPECT_TRUE(blank.headers.isEmpty());

    HttpRequest other;
    profileNamed("openai").applyCodexHeaders(other, credential, std::nullopt);
    EXPECT_TRUE(other.headers.isEmpty());

    HttpRequest codex;
    codex.headers.append({QByteArray("session_id"), QByteArray("old")});
    profileNamed("codex").applyCodexHeaders(codex, {"not-a-jwt", {}, "", "", {}}, QStringLiteral("  "));
    const auto session = headerOf(codex, "session_id");
    ASSERT_TRUE(session);
    EXPECT_TRUE(Uuid::isValid(QString::fromLatin1(*session)));
    EXPECT_EQ(*session, session->toUpper());
    EXPECT_EQ(headerOf(codex, "x-client-request-id"), session);
    EXPECT_EQ(headerOf(codex, "originator"), QByteArray("codex_cli_rs"));
    EXPECT_EQ(headerOf(codex, "ChatGPT-Account-ID"), std::nullopt);
    EXPECT_EQ(codex.headers.size(), 3);

    HttpRequest withAccount;
    profileNamed("codex").applyCodexHeaders(withAccount, {"t", {}, "", "", QStringLiteral(" acct ")},
                                            QStringLiteral(" s1 "));
    EXPECT_EQ(headerOf(withAccount, "ChatGPT-Account-ID"), QByteArray("acct"));
    EXPECT_EQ(headerOf(withAccount, "session_id"), QByteArray("s1"));
}

TEST(PluginAIProviderModelSummaryTest, MergeAndUseCases)
{
    using C = PluginAIProviderModelCapability;
    const auto merged = mergeAvailableModelSummaries({
        {" gpt-4o", "", {C::text}, {"text"}, std::nullopt, std::nullopt},
        {"GPT-4o ", "GPT 4o", {C::image, C::text}, {"image", "text"}, QStringLiteral("openai"), std::nullopt},
        {"  ", "blank", {C::text}, {}, std::nullopt, std::nullopt},
        {"embed-1", "Embed", {}, {}, std::nullopt, std::nullopt},
    });
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0],
              (PluginAIProviderModelSummary{
                  "gpt-4o", "gpt-4o", {C::text, C::image}, {"image", "text"}, QStringLiteral("openai"), std::nullopt}));
    EXPECT_EQ(merged[1].capabilities, QList<C>{C::other});

    EXPECT_TRUE(modelSupportsUseCase(merged[1], PluginAIUseCase::vision));
    EXPECT_TRUE(modelSupportsUseCase(merged[1], PluginAIUseCase::textGeneration));
    EXPECT_FALSE(modelSupportsUseCase(merged[1], PluginAIUseCase::imageGeneration));
    EXPECT_TRUE(modelSupportsUseCase({"t", "t", {C::audio}, {}, {}, {}}, PluginAIUseCase::speechToText));
    EXPECT_EQ(normalizedKeySet({"GPT-4o", " ", "gpt4o", "o1"}), (QSet<QString>{"gpt4o", "o1"}));

    const PluginAIProviderModelSummary dated{
        "m", "M", {C::text}, {"text"}, std::nullopt, QDateTime(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC)};
    EXPECT_EQ(dated.toJson().at("createdAt"), 60.0);
    EXPECT_EQ(PluginAIProviderModelSummary::fromJson(dated.toJson()), dated);
    Json bad = dated.toJson();
    bad["capabilities"] = Json::array({"Text"});
    EXPECT_THROW(PluginAIProviderModelSummary::fromJson(bad), DecodingError);
}

}  // namespace
