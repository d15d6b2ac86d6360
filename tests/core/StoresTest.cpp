#include "CoreTestSupport.h"

#include "core/ActionError.h"
#include "core/KroPreferencesStore.h"
#include "core/KroPrivacyRedactor.h"
#include "core/KroRelayRequestStore.h"
#include "core/KroShareDraft.h"
#include "core/PluginDisclosureAcknowledgementStore.h"
#include "core/PluginNetworkAccessPolicy.h"
#include "core/PluginNetworkAuthorizationStore.h"
#include "core/PluginSecurityDisclosure.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using namespace QuivyxCore;

namespace {
KroRecentRecord record(const QString& title, qint64 secondsSince2001)
{
    KroRecentRecord r;
    r.id = Uuid::make();
    r.actionIdentifier = QStringLiteral("builtin.clean-text");
    r.actionTitle = title;
    r.outputText = title;
    r.outputKind = ActionInputKind::text;
    r.createdAt = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addSecs(secondsSince2001);
    return r;
}

QStringList titles(const QList<KroRecentRecord>& records)
{
    QStringList list;
    for (const auto& r : records) list.append(r.actionTitle);
    return list;
}

PluginManifest manifestFrom(const char* json)
{
    return PluginManifest::fromJson(Json::parse(json));
}
}  // namespace

TEST(CorePreferencesStore, PinnedListAndRetention)
{
    coreTestApp();
    UserDefaults& defaults = freshSuite();
    KroPreferencesStore store(defaults);
    EXPECT_TRUE(store.isResultRetentionEnabled());
    EXPECT_TRUE(store.pinnedActionIdentifiers().isEmpty());
    EXPECT_TRUE(store.recentResults(10).isEmpty());

    store.setPinnedActionIdentifiers({"A", "B", "A", "C", ""});
    EXPECT_EQ(store.pinnedActionIdentifiers(), (QStringList{"A", "B", "C", ""}));
    store.togglePinnedAction(QStringLiteral("B"));
    EXPECT_EQ(store.pinnedActionIdentifiers(), (QStringList{"A", "C", ""}));
    store.togglePinnedAction(QStringLiteral("B"));
    EXPECT_EQ(store.pinnedActionIdentifiers(), (QStringList{"A", "C", "", "B"}));

    defaults.set(KroPreferencesStore::pinnedActionsKey, QStringLiteral("not a list"));
    EXPECT_TRUE(store.pinnedActionIdentifiers().isEmpty());
    defaults.set(KroPreferencesStore::resultRetentionKey, QStringLiteral("no"));
    EXPECT_TRUE(store.isResultRetentionEnabled());
}

TEST(CorePreferencesStore, RecentResults)
{
    coreTestApp();
    UserDefaults& defaults = freshSuite();
    KroPreferencesStore store(defaults);
    const auto first = record(QStringLiteral("first"), 300);
    store.saveRecentResult(first, true, 2);
    store.saveRecentResult(record(QStringLiteral("second"), 100), true, 2);
    store.saveRecentResult(record(QStringLiteral("third"), 200), true, 2);
    // Trimming keeps the last saved; reading orders by date.
    EXPECT_EQ(titles(store.recentResults(10)), (QStringList{"third", "second"}));
    EXPECT_TRUE(store.recentResults(0).isEmpty());
    EXPECT_TRUE(store.recentResults(-1).isEmpty());

    auto replaced = record(QStringLiteral("replaced"), 50);
    replaced.id = store.recentResults(10).first().id;
    store.saveRecentResult(replaced, true, 5);
    EXPECT_EQ(titles(store.recentResults(10)), (QStringList{"second", "replaced"}));

    store.saveRecentResult(record(QStringLiteral("refused"), 1), false, 5);
    store.setResultRetentionEnabled(false);
    store.saveRecentResult(record(QStringLiteral("off"), 1), true, 5);
    EXPECT_EQ(store.recentResults(10).size(), 2);
    store.setResultRetentionEnabled(true);

    store.saveRecentResult(record(QStringLiteral("only"), 1), true, 0);
    EXPECT_EQ(titles(store.recentResults(10)), QStringList{"only"});

    // A record survives the stored form unchanged.
    auto full = record(QStringLiteral("full"), 12);
    full.outputText.reset();
    full.metadata = {{QStringLiteral("k"), QStringLiteral("v")}};
    EXPECT_EQ(KroRecentRecord::fromJson(full.toJson()), full);

    defaults.set(KroPreferencesStore::recentResultsKey, QByteArray("[{\"id\":1}]"));
    EXPECT_TRUE(store.recentResults(10).isEmpty());
    store.saveRecentResult(record(QStringLiteral("fresh"), 1), true, 10);
    EXPECT_EQ(titles(store.recentResults(10)), QStringList{"fresh"});
    store.clearRecentResults();
    EXPECT_TRUE(store.recentResults(10).isEmpty());
}

TEST(CorePreferencesStore, RecordFromResult)
{
    ActionResult result;
    result.provenance.actionIdentifier = QStringLiteral("x");
    result.output = ActionOutput::mixed({ActionOutput::image({}), ActionOutput::text(QStringLiteral("a")),
                                         ActionOutput::url(QUrl(QStringLiteral("https://b.c/d")))});
    const auto r = KroRecentRecord::fromResult(result, QStringLiteral("T"), QDateTime::currentDateTimeUtc());
    EXPECT_EQ(r.outputText, QStringLiteral("a\nhttps://b.c/d"));
    EXPECT_EQ(r.outputKind, ActionInputKind::mixed);
    EXPECT_TRUE(Uuid::isValid(r.id));
    EXPECT_EQ(KroRecentRecord::outputTextOf(ActionOutput::mixed({ActionOutput::image({})})), std::nullopt);
    EXPECT_EQ(KroRecentRecord::outputTextOf(ActionOutput::files({})), QString());
}

TEST(CoreRelayStore, QueueKeepsTheNewestTwenty)
{
    coreTestApp();
    UserDefaults& defaults = freshSuite();
    KroRelayRequestStore store(defaults);
    store.enqueuePendingText(QStringLiteral(" \n\t "));
    EXPECT_TRUE(store.takePendingTexts().isEmpty());
    QStringList expected;
    for (int i = 1; i <= 21; ++i) {
        store.enqueuePendingText(QStringLiteral("  text %1\n").arg(i));
        if (i > 1) expected.append(QStringLiteral("text %1").arg(i));
    }
    EXPECT_EQ(store.takePendingTexts(), expected);
    EXPECT_TRUE(store.takePendingTexts().isEmpty());
    defaults.set(KroRelayRequestStore::pendingTextKey, 5);
    EXPECT_TRUE(store.takePendingTexts().isEmpty());
}

TEST(CoreShareDraft, ShareText)
{
    const struct {
        KroShareDraft draft;
        const char* text;
    } cases[] = {
        {{"T", "R", "A", true, QStringLiteral("O")}, "T\n\nO\n\nR\n\n\u2014 A \u00B7 Quivyx"},
        {{"T", "R", "A", true, std::nullopt}, "T\n\nR\n\n\u2014 A \u00B7 Quivyx"},
        {{"T", "R", "A", true, QString()}, "T\n\nR\n\n\u2014 A \u00B7 Quivyx"},
        {{"T", "R", "A", false, QStringLiteral("O")}, "T\n\nR\n\n\u2014 A \u00B7 Quivyx"},
        {{"", "R", "A", true, QStringLiteral(" ")}, "\n\n \n\nR\n\n\u2014 A \u00B7 Quivyx"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.draft.shareText(), QString::fromUtf8(c.text));
}

TEST(CorePrivacyRedactor, Masks)
{
    const QString m = QStringLiteral("\u2022\u2022\u2022");
    const struct {
        const char* input;
        qint64 length;
        QString output;
    } cases[] = {
        {"mail a.b+c@example.co.uk now", 100, "mail " + m + " now"},
        {"call +1 (555) 123-4567 today", 100, "call " + m + " today"},
        {"zip 12345 and 1234567", 100, "zip 12345 and 1234567"},
        {"x12345678y", 100, "x" + m + "y"},
        {"api_key:   abc123, next", 100, m + ", next"},
        {"Password=hunter2;", 100, m + ";"},
        {"a  \t b\nc", 100, "a b\nc"},
        {"me@x.io", 2, "\u2022\u2022"},
        {"text", 0, ""},
        {"text", -3, ""},
        {"user@@host.com a@b", 100, "user@@host.com a@b"},
        {"a@b.c", 100, "a@b.c"},
        {"x@y.com.z", 100, m + ".z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KroPrivacyRedactor::redact(QString::fromUtf8(c.input), c.length), c.output) << c.input;
}

TEST(CorePrivacyRedactor, LongTextWithoutMatchIsLinear)
{
    // A long run of address characters with no domain: a backtracking engine needs quadratic time.
    const QString text =
        QString(2'000'000, QLatin1Char('a')) + QStringLiteral("@") + QString(2'000'000, QLatin1Char('b'));
    QElapsedTimer timer;
    timer.start();
    const QString out = KroPrivacyRedactor::maskEmailAddresses(text);
    EXPECT_EQ(out, text);
    EXPECT_LT(timer.elapsed(), 5000);
    const QString many = QString(QStringLiteral("a@")).repeated(1'000'000);
    EXPECT_EQ(KroPrivacyRedactor::maskEmailAddresses(many), many);
}

TEST(CoreNetworkPolicy, HostNormalisation)
{
    using P = std::optional<QString>;
    const struct {
        P in;
        P out;
    } cases[] = {
        {QStringLiteral(" API.Example.COM.. "), QStringLiteral("api.example.com")},
        {QStringLiteral("  "), std::nullopt},
        {QStringLiteral("."), std::nullopt},
        {QStringLiteral("host:8080"), std::nullopt},
        {QStringLiteral("host/path"), std::nullopt},
        {QStringLiteral("*.example.com"), QStringLiteral("*.example.com")},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PluginNetworkAccessPolicy::normalizedHost(c.in), c.out);
}

TEST(CoreNetworkPolicy, Validate)
{
    const auto manifest =
        manifestFrom(R"({"identifier":"p","name":"P","author":"a","description":"d","version":"1","actions":[],
        "permissions":["network"],"network":{"domains":[{"host":"api.example.com"},{"host":"*.example.com"},{"host":"*"},{"host":"bad:1"}]}})");
    auto check = [&](const char* url, QSet<QString> authorized) -> QString {
        try {
            return PluginNetworkAccessPolicy::validate(QUrl(QString::fromUtf8(url)), manifest, authorized);
        } catch (const ActionError& e) {
            return e.errorDescription();
        }
    };
    EXPECT_EQ(check("https://api.example.com/x", {"API.example.com."}), QStringLiteral("api.example.com"));
    EXPECT_EQ(check("https://api.example.com/x", {"*.example.com"}),
              QStringLiteral("Network access has not been authorized for api.example.com."));
    EXPECT_EQ(check("https://a.b.example.com:8443/p", {"*.example.com"}), QStringLiteral("*.example.com"));
    EXPECT_EQ(check("https://example.com", {"*.example.com"}),
              QStringLiteral("The action did not declare network access to example.com."));
    EXPECT_EQ(check("http://other.org", {}), QStringLiteral("The action did not declare network access to other.org."));
    EXPECT_EQ(check("ftp://api.example.com/x", {"api.example.com"}),
              QStringLiteral("Invalid input: Network URL must use http or https."));
    EXPECT_EQ(check("file:///etc/passwd", {"api.example.com"}),
              QStringLiteral("Invalid input: Network URL must use http or https."));
    EXPECT_EQ(check("https:///nohost", {}), QStringLiteral("Invalid input: Network URL must include a valid host."));

    const auto offline =
        manifestFrom(R"({"identifier":"p","name":"P","author":"a","description":"d","version":"1","actions":[]})");
    EXPECT_THROW(PluginNetworkAccessPolicy::validate(QUrl(QStringLiteral("https://a.com")), offline, {}), ActionError);
    const auto undeclared = manifestFrom(
        R"({"identifier":"p","name":"P","author":"a","description":"d","version":"1","actions":[],"permissions":["network"]})");
    try {
        PluginNetworkAccessPolicy::validate(QUrl(QStringLiteral("https://a.com")), undeclared, {"a.com"});
        FAIL();
    } catch (const ActionError& e) {
        EXPECT_EQ(e.errorCase(), ActionError::Case::domainNotDeclared);
    }
}

TEST(CoreNetworkPolicy, Disclosures)
{
    const auto m = manifestFrom(R"({"identifier":"p","name":"P","author":"a","description":"d","version":"1",
        "permissions":["paste","localFileRead"],"network":{"domains":[{"host":" Api.X.com "},{"host":"a/b"}]},
        "actions":[{"title":"One","inputScopes":["url","files"]},{"title":"Two","inputScopes":[],"extensionKind":"ImageAction"},{"title":"Three"}]})");
    const auto list = PluginSecurityDisclosure::disclosures(m);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].capabilities,
              (std::set<ActionCapability>{ActionCapability::clipboardWrite, ActionCapability::fileRead,
                                          ActionCapability::offline}));
    ASSERT_EQ(list[0].domains.size(), 1);
    EXPECT_EQ(list[0].domains[0].host, QStringLiteral("api.x.com"));
    EXPECT_EQ(list[0].inputKinds, (std::set<ActionInputKind>{ActionInputKind::url, ActionInputKind::files}));
    EXPECT_EQ(list[1].inputKinds, std::set<ActionInputKind>{ActionInputKind::image});
    EXPECT_EQ(list[2].inputKinds, std::set<ActionInputKind>{ActionInputKind::text});
    EXPECT_EQ(list[2].actionTitle, QStringLiteral("Three"));
    const auto none =
        manifestFrom(R"({"identifier":"p","name":"P","author":"a","description":"d","version":"1","actions":[]})");
    EXPECT_EQ(PluginSecurityDisclosure::manifestCapabilities(none),
              std::set<ActionCapability>{ActionCapability::offline});
    EXPECT_TRUE(PluginSecurityDisclosure::disclosures(none).isEmpty());
}

TEST(CoreNetworkAuthorizationStore, DecisionsAndAllowedHosts)
{
    coreTestApp();
    UserDefaults& defaults = freshSuite();
    PluginNetworkAuthorizationStore store(defaults);
    EXPECT_EQ(store.decision(QStringLiteral("a.com"), QStringLiteral("p")),
              PluginNetworkAuthorizationDecision::notDetermined);
    EXPECT_EQ(store.decision(QStringLiteral("a.com:80"), QStringLiteral("p")),
              PluginNetworkAuthorizationDecision::denied);
    store.setDecision(PluginNetworkAuthorizationDecision::allowed, QStringLiteral("API.A.COM."), QStringLiteral("a"));
    store.setDecision(PluginNetworkAuthorizationDecision::allowed, QStringLiteral("x.com"), QStringLiteral("a|b"));
    store.setDecision(PluginNetworkAuthorizationDecision::denied, QStringLiteral("d.com"), QStringLiteral("a"));
    store.setDecision(PluginNetworkAuthorizationDecision::allowed, QStringLiteral("bad/host"), QStringLiteral("a"));
    EXPECT_EQ(store.allowedHosts(QStringLiteral("a")), QSet<QString>{QStringLiteral("api.a.com")});
    EXPECT_EQ(store.allowedHosts(QStringLiteral("a|b")), QSet<QString>{QStringLiteral("x.com")});
    EXPECT_EQ(store.decision(QStringLiteral("d.com"), QStringLiteral("a")), PluginNetworkAuthorizationDecision::denied);
    store.setDecision(PluginNetworkAuthorizationDecision::notDetermined, QStringLiteral("api.a.com"),
                      QStringLiteral("a"));
    EXPECT_TRUE(store.allowedHosts(QStringLiteral("a")).isEmpty());
    EXPECT_EQ(store.decision(QStringLiteral("api.a.com"), QStringLiteral("a")),
              PluginNetworkAuthorizationDecision::notDetermined);

    defaults.set(store.storageKey(),
                 QVariantMap{{QStringLiteral("a|h.com"), QStringLiteral("allowed")}, {QStringLiteral("x"), 1}});
    EXPECT_TRUE(store.allowedHosts(QStringLiteral("a")).isEmpty());
    store.setDecision(PluginNetworkAuthorizationDecision::allowed, QStringLiteral("n.com"), QStringLiteral("a"));
    EXPECT_EQ(PluginStoreTables::read(defaults, store.storageKey()).size(), 1);
}

TEST(CoreDisclosureAcknowledgement, FingerprintAndAcknowledgement)
{
    coreTestApp();
    const char* base = R"({"identifier":"p","name":"P","author":"a","description":"d","version":"1",
        "permissions":["network","clipboardRead"],
        "network":{"domains":[{"host":"a.com","purpose":"x","data":["q","b"]},{"host":"b.com","usesCredential":"token"}]},
        "actions":[{"title":{"en":"One","zh":"一"}},{"title":"Two","inputScopes":["url"]}]})";
    const auto m = manifestFrom(base);
    EXPECT_EQ(PluginDisclosureAcknowledgementStore::fingerprint(m),
              QStringLiteral("p|1|clipboardRead,network|a.com:b,q:;b.com::token|One:text;Two:url"));

    Json purpose = Json::parse(base);
    purpose["network"]["domains"][0]["purpose"] = "other";
    std::swap(purpose["permissions"][0], purpose["permissions"][1]);
    std::swap(purpose["network"]["domains"][0], purpose["network"]["domains"][1]);
    EXPECT_EQ(PluginDisclosureAcknowledgementStore::fingerprint(PluginManifest::fromJson(purpose)),
              PluginDisclosureAcknowledgementStore::fingerprint(m));

    Json swapped = Json::parse(base);
    std::swap(swapped["actions"][0], swapped["actions"][1]);
    EXPECT_NE(PluginDisclosureAcknowledgementStore::fingerprint(PluginManifest::fromJson(swapped)),
              PluginDisclosureAcknowledgementStore::fingerprint(m));

    // Free text that holds the separators cannot imitate another manifest's structure.
    Json sneaky = Json::parse(
        R"({"identifier":"p","name":"P","author":"a","description":"d","version":"1","permissions":["network"],
        "network":{"domains":[{"host":"a.com","usesCredential":"x;evil.com::"}]},"actions":[]})");
    Json honest = Json::parse(
        R"({"identifier":"p","name":"P","author":"a","description":"d","version":"1","permissions":["network"],
        "network":{"domains":[{"host":"a.com","usesCredential":"x"},{"host":"evil.com"}]},"actions":[]})");
    EXPECT_NE(PluginDisclosureAcknowledgementStore::fingerprint(PluginManifest::fromJson(sneaky)),
              PluginDisclosureAcknowledgementStore::fingerprint(PluginManifest::fromJson(honest)));

    UserDefaults& defaults = freshSuite();
    PluginDisclosureAcknowledgementStore store(defaults);
    EXPECT_FALSE(store.isAcknowledged(m));
    store.acknowledge(m);
    EXPECT_TRUE(store.isAcknowledged(m));
    auto newer = m;
    newer.version = QStringLiteral("2");
    EXPECT_FALSE(store.isAcknowledged(newer));
    defaults.set(store.storageKey(), QStringLiteral("garbage"));
    EXPECT_FALSE(store.isAcknowledged(m));
}
