#include <gtest/gtest.h>

#include "plugins/model/PluginNetworkRequestFacts.h"

namespace {

using namespace PluginNetworkRequestFacts;

PluginManifest manifestDeclaring(const QStringList& hosts)
{
    PluginManifest manifest;
    manifest.identifier = QStringLiteral("com.example.net");
    QList<PluginNetworkDomainDeclaration> domains;
    for (const QString& host : hosts) domains.append({host, std::nullopt, std::nullopt, std::nullopt});
    manifest.network = PluginNetworkPolicy{domains};
    return manifest;
}

TEST(PluginNetworkRequestFacts, PrivateHosts)
{
    const struct {
        const char* host;
        bool isPrivate;
    } cases[] = {
        {"172.16.0.1", true},
        {"172.31.255.255", true},
        {"172.15.0.1", false},
        {"172.32.0.1", false},
        {"127.0.0.2", true},
        {"10.0.0.1", true},
        {"0.0.0.0", true},
        {"169.254.10.1", true},
        {"169.253.0.1", false},
        {"192.168.1.1", true},
        {"192.169.1.1", false},
        {"8.8.8.8", false},
        {"localhost", true},
        {"dev.localhost", true},
        {"printer.local", true},
        {"localhost.", true},
        {"fd12::1", true},
        {"fe80::1", true},
        {"febf::1", true},
        {"::1", true},
        {"2001:db8::1", false},
        {"::", true},
        // IPv4-mapped literals are their IPv4 address.
        {"::ffff:127.0.0.1", true},
        {"::ffff:10.0.0.1", true},
        {"::ffff:7f00:1", true},
        {"::ffff:8.8.8.8", false},
        // Four numbers among name labels still read as a private address.
        {"10.1.2.3.example.com", true},
        {"1.2.3.example.com", false},
        {"api.example.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isPrivateNetworkHost(QString::fromLatin1(c.host)), c.isPrivate) << c.host;
}

TEST(PluginNetworkRequestFacts, HostsAreReadAsTheURLWillConnect)
{
    const struct {
        const char* url;
        const char* host;
        bool isPrivate;
    } cases[] = {
        {"HTTPS://API.OpenAI.com/v1", "api.openai.com", false},
        {"http://[::ffff:127.0.0.1]:8080/", "::ffff:127.0.0.1", true},
        {"http://2130706433/", "127.0.0.1", true},  // numeric forms are normalized by the URL
        {"http://0x7f.1/", "127.0.0.1", true},
        // Tolerant parsing makes "evil.com\" the user name: the URL connects to the provider host,
        // and that host is what is judged and what the request reaches.
        {"http://evil.com\\@api.openai.com/", "api.openai.com", false},
    };
    for (const auto& c : cases) {
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(normalizedRequestHost(url), QString::fromLatin1(c.host)) << c.url;
        EXPECT_EQ(isPrivateNetworkHost(*normalizedRequestHost(url)), c.isPrivate) << c.url;
    }
    EXPECT_EQ(normalizedRequestHost(QUrl(QStringLiteral("mailto:a@b.c"))), std::nullopt);
    EXPECT_FALSE(QUrl(QStringLiteral("http://evil.com\\@api.openai.com/"), QUrl::StrictMode).isValid());
}

TEST(PluginNetworkRequestFacts, DeclarationsMatchExactlyOrBySubdomain)
{
    const PluginManifest manifest =
        manifestDeclaring({QStringLiteral("  "), QStringLiteral("*.example.com"),
                           QStringLiteral("HTTPS://API.Other.org/v1/chat"), QStringLiteral("plain.net/path")});
    const struct {
        const char* host;
        const char* declared;  // nullptr: none
    } cases[] = {
        {"a.example.com", "*.example.com"},
        {"a.b.example.com", "*.example.com"},
        {"example.com", nullptr},
        {"badexample.com", nullptr},
        {"api.other.org", "HTTPS://API.Other.org/v1/chat"},
        {"other.org", nullptr},
        {"plain.net", "plain.net/path"},
        {"x.plain.net", nullptr},
    };
    for (const auto& c : cases) {
        const auto match = matchingDomainDeclaration(QString::fromLatin1(c.host), manifest);
        if (c.declared)
            EXPECT_EQ(match ? match->host : QString(), QString::fromLatin1(c.declared)) << c.host;
        else
            EXPECT_FALSE(match) << c.host;
    }
    EXPECT_FALSE(matchingDomainDeclaration(QStringLiteral("a.example.com"), PluginManifest()));
    EXPECT_EQ(normalizedDeclarationHost(QStringLiteral(" *.Example.com ")), QStringLiteral("*.example.com"));
}

TEST(PluginNetworkRequestFacts, ProvidersAndLookalikes)
{
    EXPECT_EQ(officialProviderName(QStringLiteral("api.anthropic.com")), QStringLiteral("Anthropic"));
    EXPECT_EQ(officialProviderName(QStringLiteral("ark.cn-beijing.volces.com")), QString::fromUtf8("豆包"));
    EXPECT_EQ(officialProviderName(QStringLiteral("openai.com")), std::nullopt);
    EXPECT_TRUE(looksLikeProviderHost(QStringLiteral("spark.example.com")));
    EXPECT_TRUE(looksLikeProviderHost(QStringLiteral("openai-proxy.example.com")));
    EXPECT_FALSE(looksLikeProviderHost(QStringLiteral("example.com")));
    // An official host never looks like one, whatever keywords it holds.
    const auto official =
        facts(QUrl(QStringLiteral("https://api.openai.com/v1")), PluginManifest(), std::nullopt, false);
    ASSERT_TRUE(official);
    EXPECT_EQ(official->officialProviderName, QStringLiteral("OpenAI"));
    EXPECT_FALSE(official->looksLikeProvider);
    EXPECT_FALSE(facts(QUrl(QStringLiteral("ftp://example.com/")), PluginManifest(), std::nullopt, false));
    EXPECT_FALSE(facts(QUrl(QStringLiteral("example.com/path")), PluginManifest(), std::nullopt, false));
}

TEST(PluginNetworkRequestFacts, Credentials)
{
    const auto headers = [](const QVariant& value) { return QVariantMap{{QStringLiteral("headers"), value}}; };
    const struct {
        const char* url;
        std::optional<QVariantMap> options;
        bool carries;
    } cases[] = {
        {"https://h.com/?Token=x", std::nullopt, true},
        {"https://h.com/?api_key=", std::nullopt, true},
        {"https://h.com/?keys=1", std::nullopt, false},
        {"https://h.com/", headers(QVariantMap{{"X-API-Key", 5}}), true},
        {"https://h.com/", headers(QVariantMap{{"authorization", "Bearer t"}}), true},
        {"https://h.com/", headers(QVariantMap{{"X-Custom-Auth", "secret"}}), false},
        {"https://h.com/", headers(QStringLiteral("Authorization: x")), false},
        {"https://h.com/", QVariantMap{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(requestCarriesCredentials(QUrl(QString::fromLatin1(c.url)), c.options), c.carries) << c.url;
}

TEST(PluginNetworkRequestFacts, MethodsAndPayloads)
{
    const auto method = [](const QVariant& value) { return QVariantMap{{QStringLiteral("method"), value}}; };
    EXPECT_TRUE(isReadOnlyRequest(std::nullopt));
    EXPECT_TRUE(isReadOnlyRequest(method(QStringLiteral("  get\n"))));
    EXPECT_TRUE(isReadOnlyRequest(method(QStringLiteral("HEAD"))));
    EXPECT_TRUE(isReadOnlyRequest(method(7)));
    EXPECT_FALSE(isReadOnlyRequest(method(QStringLiteral("POST"))));

    const auto body = [](const QVariant& value) { return QVariantMap{{QStringLiteral("body"), value}}; };
    const QUrl plain(QStringLiteral("https://h.com/a"));
    const struct {
        QUrl url;
        std::optional<QVariantMap> options;
        bool payload;
    } cases[] = {
        {QUrl(QStringLiteral("https://h.com/a?")), std::nullopt, false},
        {QUrl(QStringLiteral("https://h.com/a?q=1")), std::nullopt, true},
        {plain, body(QString()), false},
        {plain, body(QVariant::fromValue(nullptr)), false},
        {plain, body(QVariant()), false},
        {plain, body(QByteArray()), false},
        {plain, body(QStringLiteral("x")), true},
        {plain, body(QByteArray("x")), true},
        {plain, body(0), true},
        {plain, QVariantMap{{QStringLiteral("method"), QStringLiteral("GET")}}, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(requestHasPayload(cases[i].url, cases[i].options), cases[i].payload) << "case " << i;
}

}  // namespace

namespace {

// Lookalike names are read in their ASCII form (the one a grant is keyed by and the dialog
// shows); a port other than the scheme's default is part of the target; a password in the URL
// is a credential.
TEST(PluginNetworkRequestFacts, LookalikeHostsPortsAndURLPasswords)
{
    const PluginManifest manifest = manifestDeclaring({QStringLiteral("*.bücher.example"), QStringLiteral("аррӏе.com")});
    const struct {
        QString url;
        QString host;
        QString target;
        bool declared;
        bool credentials;
    } cases[] = {
        // Whole-script: every letter Cyrillic.
        {QStringLiteral("https://аррӏе.com/"), "xn--80ak6aa92e.com", "xn--80ak6aa92e.com", true, false},
        {QStringLiteral("https://xn--80ak6aa92e.com/"), "xn--80ak6aa92e.com", "xn--80ak6aa92e.com", true, false},
        // Mixed-script: a Cyrillic "а" among Latin letters.
        {QStringLiteral("https://\u0430pple.com/"), "xn--pple-43d.com", "xn--pple-43d.com", false, false},
        {QStringLiteral("https://shop.bücher.example/"), "shop.xn--bcher-kva.example", "shop.xn--bcher-kva.example", true,
         false},
        {QStringLiteral("https://api.example.net/"), "api.example.net", "api.example.net", false, false},
        {QStringLiteral("https://api.example.net:443/"), "api.example.net", "api.example.net", false, false},
        {QStringLiteral("https://api.example.net:8443/admin"), "api.example.net", "api.example.net:8443", false, false},
        {QStringLiteral("https://api.example.net:22/"), "api.example.net", "api.example.net:22", false, false},
        {QStringLiteral("http://api.example.net:80/"), "api.example.net", "api.example.net", false, false},
        {QStringLiteral("http://api.example.net:443/"), "api.example.net", "api.example.net:443", false, false},
        {QStringLiteral("http://[::1]:8080/"), "::1", "[::1]:8080", false, false},
        {QStringLiteral("https://user:pw@api.example.net/"), "api.example.net", "api.example.net", false, true},
        {QStringLiteral("https://user@api.example.net/"), "api.example.net", "api.example.net", false, false},
    };
    for (const auto& c : cases) {
        const std::optional<Facts> f = facts(QUrl(c.url), manifest, QVariantMap(), true);
        ASSERT_TRUE(f) << qPrintable(c.url);
        EXPECT_EQ(f->host, c.host) << qPrintable(c.url);
        EXPECT_EQ(f->target, c.target) << qPrintable(c.url);
        EXPECT_EQ(f->declaration.has_value(), c.declared) << qPrintable(c.url);
        EXPECT_EQ(f->carriesCredentials, c.credentials) << qPrintable(c.url);
    }
}

}  // namespace
