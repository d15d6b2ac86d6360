#include <gtest/gtest.h>

#include "plugins/model/PluginNetworkAuthorizationDialogContext.h"
#include "plugins/model/PluginNetworkAuthorizationGrant.h"

namespace {

using namespace PluginNetworkAuthorizationDialogContent;
using Tone = PluginNetworkAuthorizationDialogTone;
using Facts = PluginNetworkRequestFacts::Facts;
using Kind = PluginAuthorizationGrantSummary::GrantKind;

QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

TEST(PluginNetworkAuthorizationContent, DomainAndChecksumLabels)
{
    const struct {
        const char* host;
        bool isPrivate;
        const char* label;
    } cases[] = {
        {"127.0.0.2", true, "(Private Network)"},
        {"127.0.0.1", true, "(Loopback Address)"},
        {"dev.localhost", true, "(Loopback Address)"},
        {"printer.local", true, "(Private Network)"},
        {"api.example.com", false, "(Domain: example.com)"},
        {"intranet", false, "(Domain: intranet)"},
        {"2001:db8::1", false, "(Domain: 2001)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(targetDomainLabel(QString::fromLatin1(c.host), c.isPrivate), QString::fromLatin1(c.label)) << c.host;

    EXPECT_EQ(checksumLabel(QStringLiteral("0123456789abcdef")), QStringLiteral("SHA256: 0123...cdef (Sandboxed)"));
    EXPECT_EQ(checksumLabel(QStringLiteral("0123456789ab")), QStringLiteral("SHA256: 0123456789ab (Sandboxed)"));
    EXPECT_EQ(checksumLabel(QStringLiteral("unhashed-com.example-1.0")),
              QStringLiteral("Checksum unavailable (Sandboxed)"));
}

TEST(PluginNetworkAuthorizationContent, HostBannerFollowsItsPriority)
{
    const PluginNetworkDomainDeclaration declared{QStringLiteral("h.com"), std::nullopt, std::nullopt, std::nullopt};
    const auto facts = [&](bool credentials, bool http, bool isPrivate, bool lookalike, bool isDeclared) {
        Facts f;
        f.host = QStringLiteral("h.com");
        f.carriesCredentials = credentials;
        f.isPlainHTTP = http;
        f.isPrivate = isPrivate;
        f.looksLikeProvider = lookalike;
        if (isDeclared) f.declaration = declared;
        return f;
    };
    const struct {
        Facts facts;
        const char* symbol;
        Tone tone;
        const char* start;
    } cases[] = {
        {facts(true, true, true, true, true), "exclamationmark.triangle.fill", Tone::critical, "Critical alert"},
        {facts(false, true, true, true, true), "lock.open.fill", Tone::critical, "Unencrypted HTTP"},
        {facts(false, false, true, true, true), "network", Tone::warning, "Elevated risk"},
        {facts(false, false, false, true, true), "eye.trianglebadge.exclamationmark", Tone::warning, "This host looks"},
        {facts(false, false, false, false, true), "info.circle.fill", Tone::accent, "Review the target host"},
        {facts(false, false, false, true, false), "exclamationmark.triangle.fill", Tone::warning, "Undeclared target"},
    };
    for (const auto& c : cases) {
        const PluginNetworkAuthorizationDialogBanner banner = hostDialogBanner(c.facts);
        EXPECT_EQ(banner.symbolName, QString::fromLatin1(c.symbol));
        EXPECT_EQ(banner.tone, c.tone);
        EXPECT_TRUE(banner.text.startsWith(QLatin1String(c.start))) << banner.text.toStdString();
    }
}

TEST(PluginNetworkAuthorizationContent, HostAndProviderProxyContexts)
{
    auto plugin = std::make_shared<Plugin>();
    plugin->manifest.identifier = QStringLiteral("com.example.net");
    Facts official;
    official.host = QStringLiteral("api.openai.com");
    official.officialProviderName = QStringLiteral("OpenAI");
    official.carriesCredentials = true;
    official.declaration =
        PluginNetworkDomainDeclaration{QStringLiteral("api.openai.com"), std::nullopt, std::nullopt, std::nullopt};

    const auto host = hostContext(plugin, QStringLiteral("unhashed-com.example.net-1"), official);
    EXPECT_EQ(host.title, QStringLiteral("Network Access Authorization"));
    EXPECT_EQ(host.packageStatusTitle, QStringLiteral("Package Check Pending"));
    EXPECT_EQ(host.packageTone, Tone::warning);
    EXPECT_EQ(host.targetDetail, QStringLiteral("(Domain: openai.com)"));
    ASSERT_EQ(host.diagnostics.size(), 4);
    EXPECT_EQ(host.diagnostics[2], (PluginNetworkAuthorizationDialogDiagnostic{"Official Provider", "OpenAI",
                                                                               "checkmark.seal.fill", Tone::accent}));
    EXPECT_EQ(host.diagnostics[3].title, QStringLiteral("Credentials Found"));
    EXPECT_TRUE(host.banner.text.startsWith(QLatin1String("Critical alert")));
    EXPECT_EQ(
        host.footerText,
        QStringLiteral("Choosing \"Always Allow\" creates a persistent grant matching the current package checksum."));

    PluginConfigurationItem item;
    item.key = QStringLiteral("apiKey");
    item.label = QuivyxCore::TranslatableString(QStringLiteral("  My Key "));
    const auto proxy =
        providerProxyContext(plugin, QString(64, QLatin1Char('a')), official,
                             {QStringLiteral("OpenAI"), QStringLiteral("OpenAI Global Account"), false, item});
    EXPECT_EQ(proxy.packageStatusTitle, QStringLiteral("Package Safe"));
    EXPECT_EQ(proxy.targetDetail, QString::fromUtf8("OpenAI · (Domain: openai.com)"));
    ASSERT_EQ(proxy.diagnostics.size(), 4);
    EXPECT_EQ(proxy.diagnostics[3], (PluginNetworkAuthorizationDialogDiagnostic{
                                        "Native Secret Proxy", "My Key", "checkmark.shield.fill", Tone::positive}));
    // No credential card or banner on the proxy's dialog: the proxy adds the credential itself.
    EXPECT_EQ(proxy.banner.text, QStringLiteral("Quivyx will attach this plugin-specific credential inside native "
                                                "code. The extension will not receive the secret value."));
    const auto global =
        providerProxyContext(plugin, QString(64, QLatin1Char('a')), official,
                             {QStringLiteral("OpenAI"), QStringLiteral("OpenAI Global Account"), true, {}});
    EXPECT_EQ(global.diagnostics[3].title, QStringLiteral("Global Account"));
    EXPECT_EQ(global.diagnostics[3].detail, QStringLiteral("OpenAI Global Account"));
    EXPECT_TRUE(global.banner.text.startsWith(QLatin1String("Quivyx will call OpenAI with your global")));
}

TEST(PluginNetworkGrantCoding, StoreRoundTripsAndRejectsBadEntries)
{
    PluginNetworkGrantStore store;
    store.insert(QStringLiteral("com.a|abc|h.com"), {"com.a", "abc", "h.com", QStringLiteral("*.H.com"),
                                                     QStringLiteral("https"), at(1700000000), at(1700000100)});
    store.insert(QStringLiteral("com.b|def|x.org"),
                 {"com.b", "def", "x.org", std::nullopt, std::nullopt, at(1700000000), at(1700000000)});
    store.insert(QString::fromUtf8("odd|\"q\\\n|ü"), {"com.c", "x", QString::fromUtf8("h\t€"), std::nullopt,
                                                      std::nullopt, at(1700000000).addMSecs(250), at(1)});
    const QByteArray data = PluginNetworkGrantCoding::encode(store);
    EXPECT_EQ(PluginNetworkGrantCoding::decode(data), store);
    // Seconds since 2001, absent optionals left out.
    EXPECT_TRUE(data.contains("\"createdAt\":721692800")) << data.constData();
    EXPECT_FALSE(data.contains("null"));

    const QByteArray good = R"({"k":{"pluginIdentifier":"a","pluginChecksum":"c","host":"h","createdAt":1.5,)"
                            R"("lastUsedAt":2,"extra":[1]}})";
    ASSERT_TRUE(PluginNetworkGrantCoding::decode(good));
    EXPECT_EQ(PluginNetworkGrantCoding::decode(good)->value("k").createdAt.toMSecsSinceEpoch(), 978307201500);
    for (const QByteArray& bad :
         {QByteArray("not json"), QByteArray("[]"),
          QByteArray(R"({"k":{"pluginIdentifier":"a","pluginChecksum":"c","host":"h","lastUsedAt":2}})"),
          QByteArray(R"({"k":{"pluginIdentifier":"a","pluginChecksum":"c","host":7,"createdAt":1,"lastUsedAt":2}})"),
          QByteArray(R"({"k":{"pluginIdentifier":"a","pluginChecksum":"c","host":"h","createdAt":1,"lastUsedAt":2,)"
                     R"("scheme":5}})")})
        EXPECT_FALSE(PluginNetworkGrantCoding::decode(bad)) << bad.constData();
    EXPECT_EQ(PluginNetworkGrantCoding::decode("{}"), PluginNetworkGrantStore());
}

TEST(PluginNetworkGrantCoding, KeysAndTargetDescriptions)
{
    EXPECT_EQ(PluginNetworkGrantCoding::hostGrantKey("com.a", "abc", "h.com"), QStringLiteral("com.a|abc|h.com"));
    EXPECT_EQ(PluginNetworkGrantCoding::providerProxyGrantKey("com.a", "abc", "openai", "global:acct", "h.com"),
              QStringLiteral("com.a|abc|provider-proxy|openai|global:acct|h.com"));
    const QString target = PluginNetworkGrantCoding::providerProxyTarget("openai", "global:acct", "h.com");
    EXPECT_EQ(target, QStringLiteral("provider-proxy:openai:global:acct:h.com"));

    const struct {
        QString target;
        Kind kind;
        const char* primary;
        const char* detail;
    } cases[] = {
        {target, Kind::providerProxy, "openai -> h.com", "Global provider account"},
        {"provider-proxy:custom:apiKey:Proxy.Example.com", Kind::providerProxy, "custom -> proxy.example.com",
         "Plugin secure key: apiKey"},
        {"provider-proxy:custom:h.com", Kind::providerProxy, "custom -> h.com", "Plugin secure key: "},
        {"provider-proxy:", Kind::providerProxy, "Provider -> ", "Plugin secure key: "},
        {"secure-config:apiKey", Kind::secureConfig, "apiKey", "Plugin-specific secure configuration read"},
        {"api.example.com", Kind::networkHost, "api.example.com", "Direct plugin network request"},
    };
    for (const auto& c : cases) {
        const auto description = PluginAuthorizationGrantSummary::describeGrantTarget(c.target);
        EXPECT_EQ(description.kind, c.kind) << c.target.toStdString();
        EXPECT_EQ(description.primaryText, QString::fromLatin1(c.primary));
        EXPECT_EQ(description.detailText, QString::fromLatin1(c.detail));
    }
    EXPECT_EQ(PluginAuthorizationGrantSummary::grantKindFromString("providerProxy"), Kind::providerProxy);
    EXPECT_EQ(PluginAuthorizationGrantSummary::grantKindFromString("other"), std::nullopt);
    EXPECT_EQ(PluginAuthorizationGrantSummary::title(Kind::secureConfig), QStringLiteral("Secure Key"));
}

TEST(PluginNetworkGrantCoding, SummariesSortByUseThenName)
{
    QList<PluginAuthorizationGrantSummary> list;
    for (const auto& [name, seconds] :
         {std::pair{"beta", 10}, std::pair{"Alpha", 10}, std::pair{"zulu", 20}, std::pair{"alpha2", 10}}) {
        PluginAuthorizationGrantSummary summary;
        summary.pluginDisplayName = QString::fromLatin1(name);
        summary.lastUsedAt = at(seconds);
        list.append(summary);
    }
    PluginAuthorizationGrantSummary::sort(list);
    QStringList names;
    for (const auto& summary : list) names << summary.pluginDisplayName;
    EXPECT_EQ(names, (QStringList{"zulu", "Alpha", "alpha2", "beta"}));
}

}  // namespace
