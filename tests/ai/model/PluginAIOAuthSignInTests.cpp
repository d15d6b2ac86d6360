#include "ai/model/PluginAIOAuthSignIn.h"
#include "ai/model/PluginAIProxyError.h"

#include <gtest/gtest.h>

namespace {

using namespace PluginAIOAuthSignIn;

TEST(PluginAIOAuthSignInTest, PkceValuesAndRandomStrings)
{
    const QString first = makePKCECodeVerifier();
    const QString second = makePKCECodeVerifier();
    EXPECT_NE(first, second);
    for (const QString& verifier : {first, second}) {
        EXPECT_EQ(verifier.size(), 86);
        EXPECT_FALSE(verifier.contains('+') || verifier.contains('/') || verifier.contains('='));
    }
    // The example of RFC 7636 appendix B.
    EXPECT_EQ(makePKCECodeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    EXPECT_EQ(randomURLSafeString(0).size(), 2);
    EXPECT_EQ(randomURLSafeString(-3).size(), 2);
    EXPECT_EQ(randomURLSafeString(32).size(), 43);
}

QString codeOrError(const QString& input)
{
    try {
        return extractAuthorizationCode(input, QStringLiteral("st8"), QStringLiteral("Codex"));
    } catch (const PluginAIProxyError& error) {
        return QStringLiteral("error: ") + error.message;
    }
}

TEST(PluginAIOAuthSignInTest, ExtractsTheCodeOnlyWithTheMatchingState)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://localhost:1455/auth/callback?code=abc&state=st8", "abc"},
        {"http://localhost:1455/auth/callback?code=abc&state=other",
         "error: Codex authorization failed: state mismatch."},
        // A code without any state could belong to another sign-in.
        {"http://localhost:1455/auth/callback?code=abc", "error: Codex authorization failed: state mismatch."},
        {"http://localhost/cb?error=access_denied&error_description=User%20cancelled&state=st8",
         "error: Codex authorization failed: User cancelled"},
        {"http://localhost/cb?error=access_denied", "error: Codex authorization failed: access_denied"},
        {"http://localhost/cb#code=frag&state=st8", "frag"},
        {"http://localhost/cb?#code=frag&state=st8", "http://localhost/cb?#code=frag&state=st8"},
        {"  bare-code \n", "bare-code"},
        {"   ", "error: Codex authorization code is empty."},
        {"http://localhost/cb?state=st8", "http://localhost/cb?state=st8"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(codeOrError(input), QString::fromUtf8(expected)) << input;
    EXPECT_EQ(queryItemsFromFragment(std::nullopt).size(), 0);
    EXPECT_EQ(queryItemsFromFragment(QStringLiteral("a=1&b")),
              (QList<QueryItem>{{"a", QStringLiteral("1")}, {"b", std::nullopt}}));
}

TEST(PluginAIOAuthSignInTest, RequestTargetOfTheFirstLine)
{
    const std::pair<QByteArray, std::optional<QString>> cases[] = {
        {"GET /auth/callback?code=abc&state=xyz HTTP/1.1\r\nHost: x\r\n\r\n", "/auth/callback?code=abc&state=xyz"},
        {"\nGET /x HTTP/1.1\r\n", "/x"},
        {"POST /auth/callback HTTP/1.1\r\n", std::nullopt},
        {"get /auth/callback HTTP/1.1\r\n", std::nullopt},
        {"GET\r\n", std::nullopt},
        {"", std::nullopt},
        {"GET /\xff\xfe HTTP/1.1\r\n", std::nullopt},
    };
    for (const auto& [request, expected] : cases)
        EXPECT_EQ(callbackRequestTarget(request), expected) << request.constData();
}

}  // namespace
