#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QThread>

#include <thread>

#include "PluginsTestSupport.h"
#include "plugins/PluginNetworkAuthorizationManager.h"

using namespace std::chrono_literals;

namespace {

using Decision = int;
namespace Codes = PluginNetworkAuthorizationDecision;

QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

const QString kHashed = QString(64, QLatin1Char('a'));

// A manager over a private defaults suite, a virtual clock and a scripted dialog.
class NetworkAuthorizationTest : public PluginsTest {
protected:
    NetworkAuthorizationTest()
        : defaults(UserDefaults::suite(QStringLiteral("netauth-manager-tests"))),
          authorization(
              defaults,
              [this](const QString& id) -> std::shared_ptr<const Plugin> {
                  if (auto plugin = known.value(id)) return plugin;
                  return manager->plugin(id);
              },
              [this](const PluginNetworkAuthorizationDialogContext& context) {
                  dialogThreads << QThread::currentThread();
                  asked << context.targetValue;
                  contexts << context;
                  return answers.isEmpty() ? Codes::deny : answers.takeFirst();
              })
    {
        defaults.remove(PluginNetworkAuthorizationManager::defaultsKey);
        defaults.remove(PluginNetworkAuthorizationManager::undecodableBackupKey);
        clock.setNow(at(1700000000));
        Scheduler::install(&clock);
    }
    ~NetworkAuthorizationTest() override { Scheduler::install(nullptr); }

    std::shared_ptr<Plugin> plugin(const QString& id, const QStringList& declared,
                                   std::optional<QString> checksum = kHashed)
    {
        auto made = std::make_shared<Plugin>();
        made->manifest.identifier = id;
        made->manifest.version = QStringLiteral("1.0");
        made->manifest.name = QuivyxCore::TranslatableString(QStringLiteral("Name of ") + id);
        QList<PluginNetworkDomainDeclaration> domains;
        for (const QString& host : declared) domains.append({host, std::nullopt, std::nullopt, std::nullopt});
        made->manifest.network = PluginNetworkPolicy{domains};
        made->packageChecksum = std::move(checksum);
        known.insert(id, made);
        return made;
    }

    bool allowed(const std::shared_ptr<const Plugin>& p, const QString& url, std::optional<QVariantMap> options = {})
    {
        return authorization.authorizeHost(p, QUrl(url), QStringLiteral("fetch"), options);
    }

    QStringList storedKeys()
    {
        QStringList keys = authorization.loadGrants().keys();
        keys.sort();
        return keys;
    }

    UserDefaults& defaults;
    VirtualScheduler clock;
    QHash<QString, std::shared_ptr<const Plugin>> known;
    QList<Decision> answers;
    QStringList asked;
    QList<PluginNetworkAuthorizationDialogContext> contexts;
    QList<QThread*> dialogThreads;
    PluginNetworkAuthorizationManager authorization;
};

TEST_F(NetworkAuthorizationTest, SilentRulesAndWhatGoesToTheDialog)
{
    const auto declared = plugin("com.example.net", {"*.example.com", "openai-proxy.example.org", "127.0.0.1"});
    const auto unhashed = plugin("com.example.unhashed", {"*.example.com"}, "unhashed-com.example.unhashed-1.0");
    const QVariantMap post{{"method", "POST"}};
    const QVariantMap withBody{{"body", "x"}};
    const QVariantMap withKey{{"headers", QVariantMap{{"Authorization", "Bearer t"}}}};
    const struct {
        std::shared_ptr<const Plugin> plugin;
        const char* url;
        std::optional<QVariantMap> options;
        bool allowed;
        bool asks;
    } cases[] = {
        {declared, "ftp://a.example.com/x", {}, false, false},
        {declared, "a.example.com/x", {}, false, false},
        {declared, "https:///nohost", {}, false, false},
        {declared, "https://api.openai.com/v1/chat", post, true, false},  // official, undeclared
        {declared, "https://api.openai.com/v1/chat", withKey, false, true},
        {declared, "http://api.openai.com/v1/chat", {}, false, true},
        {declared, "https://a.example.com/feed", {}, true, false},
        {declared, "HTTPS://A.EXAMPLE.COM/feed", QVariantMap{{"method", " head "}}, true, false},
        {declared, "https://a.example.com/feed?page=2", {}, false, true},
        {declared, "https://a.example.com/feed", withBody, false, true},
        {declared, "https://a.example.com/feed", post, false, true},
        {declared, "https://example.com/feed", {}, false, true},  // the bare domain is not covered
        {declared, "https://openai-proxy.example.org/", {}, false, true},
        {declared, "https://127.0.0.1/", {}, false, true},
        {declared, "http://a.example.com/feed", {}, false, true},
        {unhashed, "https://a.example.com/feed", {}, false, true},
    };
    for (const auto& c : cases) {
        asked.clear();
        EXPECT_EQ(allowed(c.plugin, QString::fromLatin1(c.url), c.options), c.allowed) << c.url;
        EXPECT_EQ(asked.size(), c.asks ? 1 : 0) << c.url;
    }
    EXPECT_TRUE(storedKeys().isEmpty());
    EXPECT_FALSE(authorization.authorizeHost(QStringLiteral("com.not.installed"),
                                             QUrl(QStringLiteral("https://api.openai.com/")), "fetch", {}));
}

TEST_F(NetworkAuthorizationTest, AlwaysAllowIsRememberedPerHostAndAllowOnceIsNot)
{
    const auto p = plugin("com.example.net", {"*.example.com"});
    answers = {Codes::allowOnce};
    EXPECT_TRUE(allowed(p, "https://a.example.com/?q=1"));
    EXPECT_TRUE(storedKeys().isEmpty());
    EXPECT_FALSE(allowed(p, "https://a.example.com/?q=1"));  // asked again, denied
    EXPECT_EQ(asked, (QStringList{"a.example.com", "a.example.com"}));

    answers = {Codes::alwaysAllow};
    EXPECT_TRUE(allowed(p, "HTTPS://A.Example.com/?q=1"));
    const QString key = "com.example.net|" + kHashed + "|a.example.com";
    EXPECT_EQ(storedKeys(), QStringList{key});
    const PluginNetworkStoredGrant made = authorization.loadGrants().value(key);
    EXPECT_EQ(made,
              (PluginNetworkStoredGrant{"com.example.net", kHashed, "a.example.com", QStringLiteral("*.example.com"),
                                        QStringLiteral("https"), at(1700000000), at(1700000000)}));

    clock.advance(60s);
    asked.clear();
    EXPECT_TRUE(allowed(p, "https://a.example.com/other", QVariantMap{{"method", "DELETE"}}));
    EXPECT_EQ(authorization.loadGrants().value(key).lastUsedAt, at(1700000060));
    EXPECT_EQ(authorization.loadGrants().value(key).createdAt, at(1700000000));
    EXPECT_FALSE(allowed(p, "https://b.example.com/?q=1"));  // a sibling is another host
    EXPECT_EQ(asked, QStringList{"b.example.com"});
}

TEST_F(NetworkAuthorizationTest, AnHttpsGrantNeverCoversPlainHttp)
{
    const auto p = plugin("com.example.net", {});
    answers = {Codes::alwaysAllow};
    EXPECT_TRUE(allowed(p, "https://api.example.com/"));
    asked.clear();
    EXPECT_FALSE(allowed(p, "http://api.example.com/"));
    EXPECT_EQ(asked, QStringList{"api.example.com"});

    // Consent given over plain http covers the encrypted form too.
    answers = {Codes::alwaysAllow};
    EXPECT_TRUE(allowed(p, "http://other.example.com/"));
    asked.clear();
    EXPECT_TRUE(allowed(p, "https://other.example.com/"));
    EXPECT_TRUE(allowed(p, "http://other.example.com/"));
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(NetworkAuthorizationTest, GrantsCarryOverToANewPackageWhileTheDeclarationStays)
{
    const auto old = plugin("com.example.net", {"*.Example.com"}, QString(64, QLatin1Char('0')));
    answers = {Codes::alwaysAllow};
    ASSERT_TRUE(allowed(old, "https://a.example.com/", QVariantMap{{"method", "POST"}}));

    clock.advance(100s);
    const auto updated = plugin("com.example.net", {"https://*.example.com"}, kHashed);
    // Written with a scheme the pattern is no longer a wildcard: it covers nothing, no carry-over.
    EXPECT_FALSE(allowed(updated, "https://a.example.com/", QVariantMap{{"method", "POST"}}));
    EXPECT_EQ(asked.size(), 2);

    const auto same = plugin("com.example.net", {" *.example.COM "}, kHashed);
    EXPECT_FALSE(allowed(same, "http://a.example.com/", QVariantMap{{"method", "POST"}}));  // never over http
    EXPECT_EQ(asked.size(), 3);
    EXPECT_TRUE(allowed(same, "https://a.example.com/", QVariantMap{{"method", "POST"}}));
    EXPECT_EQ(asked.size(), 3);
    const QString key = "com.example.net|" + kHashed + "|a.example.com";
    EXPECT_EQ(storedKeys(), QStringList{key});
    const PluginNetworkStoredGrant carried = authorization.loadGrants().value(key);
    EXPECT_EQ(carried.createdAt, at(1700000000));
    EXPECT_EQ(carried.lastUsedAt, at(1700000100));
    EXPECT_EQ(carried.declarationHostPattern, QStringLiteral(" *.example.COM "));

    const auto narrowed = plugin("com.example.net", {"a.example.com"}, QString(64, QLatin1Char('b')));
    EXPECT_FALSE(allowed(narrowed, "https://a.example.com/", QVariantMap{{"method", "POST"}}));
    EXPECT_EQ(asked.size(), 4);
}

TEST_F(NetworkAuthorizationTest, APackageReplacedInPlaceStartsWithoutGrants)
{
    write("net.quivyxx", packageBytes({{"manifest.json", manifestJson("com.example.net")}, {"main.js", "// one"}}));
    PluginList list = load();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->packageChecksum,
              QString::fromLatin1(
                  QCryptographicHash::hash(
                      packageBytes({{"manifest.json", manifestJson("com.example.net")}, {"main.js", "// one"}}),
                      QCryptographicHash::Sha256)
                      .toHex()));
    answers = {Codes::alwaysAllow};
    ASSERT_TRUE(allowed(list[0], "http://192.168.1.5/"));
    asked.clear();
    ASSERT_TRUE(allowed(list[0], "http://192.168.1.5/"));
    EXPECT_TRUE(asked.isEmpty());

    write("net.quivyxx", packageBytes({{"manifest.json", manifestJson("com.example.net")}, {"main.js", "// two"}}));
    list = load();
    ASSERT_EQ(list.size(), 1);
    EXPECT_FALSE(allowed(list[0], "http://192.168.1.5/"));
    EXPECT_EQ(asked, QStringList{"192.168.1.5"});
}

TEST_F(NetworkAuthorizationTest, ChecksumOfAPluginNotLoadedByTheManager)
{
    QTemporaryDir dir;
    auto p = plugin("com.example.file", {}, std::nullopt);
    p->packageURL = QUrl::fromLocalFile(dir.filePath("p.quivyx"));
    EXPECT_EQ(authorization.packageChecksum(*p), QStringLiteral("unhashed-com.example.file-1.0"));
    QFile file(p->packageURL.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("one");
    file.close();
    EXPECT_EQ(authorization.packageChecksum(*p),
              QString::fromLatin1(QCryptographicHash::hash("one", QCryptographicHash::Sha256).toHex()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("other");
    file.close();
    EXPECT_EQ(authorization.packageChecksum(*p),
              QString::fromLatin1(QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex()));
}

TEST_F(NetworkAuthorizationTest, AStoreThatDoesNotDecodeIsKeptAsideBeforeTheNextSave)
{
    const auto p = plugin("com.example.net", {});
    const QString key = "com.example.net|" + kHashed + "|api.example.com";
    const QByteArray lacksCreatedAt = "{\"" + key.toUtf8() +
                                      "\":{\"pluginIdentifier\":\"com.example.net\",\"pluginChecksum\":\"" +
                                      kHashed.toUtf8() + "\",\"host\":\"api.example.com\",\"lastUsedAt\":1}}";
    for (const QByteArray& broken : {QByteArray("not json"), lacksCreatedAt}) {
        defaults.set(PluginNetworkAuthorizationManager::defaultsKey, broken);
        defaults.remove(PluginNetworkAuthorizationManager::undecodableBackupKey);
        asked.clear();
        answers = {Codes::deny, Codes::alwaysAllow};
        EXPECT_FALSE(allowed(p, "https://api.example.com/"));
        EXPECT_EQ(asked.size(), 1);  // no grant found
        EXPECT_FALSE(defaults.hasStoredValue(PluginNetworkAuthorizationManager::undecodableBackupKey));
        EXPECT_TRUE(allowed(p, "https://api.example.com/"));
        EXPECT_EQ(defaults.dataForKey(PluginNetworkAuthorizationManager::undecodableBackupKey), broken);
        EXPECT_EQ(storedKeys(), QStringList{key});
    }
}

TEST_F(NetworkAuthorizationTest, SummariesListWhatCanBeRevoked)
{
    plugin("com.example.net", {});
    PluginNetworkGrantStore store;
    const auto grant = [](const char* id, const char* target, const char* scheme, qint64 used) {
        return PluginNetworkStoredGrant{id, "c", target, std::nullopt, QString::fromLatin1(scheme), at(1), at(used)};
    };
    store.insert("host", grant("com.example.net", "api.example.com", "https", 30));
    store.insert("proxy-http",
                 grant("com.example.net", "provider-proxy:openai:global:acct:api.openai.com", "http", 20));
    store.insert("proxy-https",
                 grant("com.example.net", "provider-proxy:openai:global:acct:api.openai.com", "https", 50));
    store.insert("proxy-own", grant("com.gone", "provider-proxy:custom:apiKey:llm.example.com", "https", 20));
    store.insert("secure", grant("com.example.net", "secure-config:apiKey", "https", 60));
    authorization.saveGrants(store);

    const QList<PluginAuthorizationGrantSummary> summaries = authorization.grantSummaries();
    QStringList rows;
    for (const auto& s : summaries)
        rows << s.id + " " + s.pluginDisplayName + " " + PluginAuthorizationGrantSummary::toString(s.kind) + " " +
                    s.primaryText + " / " + s.detailText;
    EXPECT_EQ(rows,
              (QStringList{
                  "host Name of com.example.net networkHost api.example.com / Direct plugin network request",
                  "proxy-own com.gone providerProxy custom -> llm.example.com / Plugin secure key: apiKey",
                  "proxy-http Name of com.example.net providerProxy openai -> api.openai.com / Global provider account",
              }));

    EXPECT_TRUE(authorization.revokeGrant("proxy-own"));
    EXPECT_FALSE(authorization.revokeGrant("proxy-own"));
    EXPECT_EQ(authorization.revokeAllGrants(), 4);  // hidden ones included
    EXPECT_TRUE(storedKeys().isEmpty());
    EXPECT_EQ(authorization.revokeAllGrants(), 0);
}

TEST_F(NetworkAuthorizationTest, ProviderProxyConsent)
{
    const auto p = plugin("com.example.ai", {"llm.example.com"});
    auto mutable_ = std::const_pointer_cast<Plugin>(known.value("com.example.ai"));
    PluginConfigurationItem item;
    item.key = QStringLiteral("apiKey");
    item.type = ConfigurationType::secure;
    item.label = QuivyxCore::TranslatableString(QStringLiteral("Own key"));
    mutable_->manifest.configuration = QList<PluginConfigurationItem>{item};
    using Request = PluginNetworkAuthorizationManager::ProviderProxyRequest;
    const auto request = [](const char* url, bool global) {
        return Request{"com.example.ai",
                       "openai",
                       "OpenAI",
                       global ? "global:acct" : "apiKey",
                       "OpenAI Global Account",
                       global,
                       QUrl(QString::fromLatin1(url)),
                       "ai.chat"};
    };
    EXPECT_TRUE(authorization.authorizeProviderProxy(request("https://api.openai.com/v1/chat", true)));
    EXPECT_TRUE(authorization.authorizeProviderProxy(request("https://api.openai.com/v1/chat", false)));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(authorization.authorizeProviderProxy(request("http://api.openai.com/v1/chat", true)));
    EXPECT_FALSE(authorization.authorizeProviderProxy(request("ftp://llm.example.com/", true)));
    Request unknown = request("https://llm.example.com/", true);
    unknown.pluginIdentifier = "com.unknown";
    EXPECT_FALSE(authorization.authorizeProviderProxy(unknown));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(contexts.last().title, QStringLiteral("AI Provider Proxy Authorization"));

    answers = {Codes::alwaysAllow};
    EXPECT_TRUE(authorization.authorizeProviderProxy(request("https://llm.example.com/v1", false)));
    EXPECT_EQ(contexts.last().diagnostics.value(3).detail, QStringLiteral("Own key"));
    const QString key = "com.example.ai|" + kHashed + "|provider-proxy|openai|apiKey|llm.example.com";
    EXPECT_EQ(storedKeys(), QStringList{key});
    EXPECT_EQ(authorization.loadGrants().value(key).host,
              QStringLiteral("provider-proxy:openai:apiKey:llm.example.com"));
    EXPECT_TRUE(authorization.authorizeProviderProxy(request("https://llm.example.com/v1", false)));
    EXPECT_EQ(asked.size(), 2);
    // The global account is another credential: asked again.
    EXPECT_FALSE(authorization.authorizeProviderProxy(request("https://llm.example.com/v1", true)));
    EXPECT_EQ(asked.size(), 3);

    // After an update with the same declaration the grant follows the new package.
    clock.advance(5s);
    plugin("com.example.ai2", {});
    auto next = std::make_shared<Plugin>(*mutable_);
    next->packageChecksum = QString(64, QLatin1Char('f'));
    known.insert("com.example.ai", next);
    EXPECT_TRUE(authorization.authorizeProviderProxy(request("https://llm.example.com/v1", false)));
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(storedKeys(), QStringList{"com.example.ai|" + QString(64, QLatin1Char('f')) +
                                        "|provider-proxy|openai|apiKey|llm.example.com"});
}

TEST_F(NetworkAuthorizationTest, SecureConfigurationKeys)
{
    auto p = plugin("com.example.cfg", {});
    PluginConfigurationItem plain;
    plain.key = QStringLiteral("apiKey");
    plain.type = ConfigurationType::string;
    PluginConfigurationItem secure = plain;
    secure.type = ConfigurationType::secure;
    PluginConfigurationItem other = plain;
    other.key = QStringLiteral("name");
    p->manifest.configuration = QList<PluginConfigurationItem>{other, plain, secure};
    EXPECT_TRUE(authorization.isSecureConfigurationKey("com.example.cfg", "apiKey"));
    EXPECT_FALSE(authorization.isSecureConfigurationKey("com.example.cfg", "name"));
    EXPECT_FALSE(authorization.isSecureConfigurationKey("com.example.none", "apiKey"));
}

TEST_F(NetworkAuthorizationTest, AHostThreadWaitsForTheDialogOnTheMainThread)
{
    const auto p = plugin("com.example.net", {});
    answers = {Codes::allowOnce};
    std::atomic<int> result{-1};
    std::thread host([&] { result = allowed(p, "https://api.example.com/") ? 1 : 0; });
    QDeadlineTimer deadline(10000);
    while (result == -1 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    host.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialogThreads, QList<QThread*>{QCoreApplication::instance()->thread()});
}

}  // namespace

namespace {

// "Always allow" covers the port it was given for; the dialog names a port other than the
// default, and a lookalike name by its ASCII form, which is what the grant is keyed by.
TEST_F(NetworkAuthorizationTest, GrantsAreKeyedByPortAndTheASCIIName)
{
    const auto p = plugin("com.example.net", {});
    answers = {Codes::alwaysAllow};
    EXPECT_TRUE(allowed(p, "https://api.example.net/"));
    asked.clear();
    EXPECT_TRUE(allowed(p, "https://api.example.net:443/v1"));
    EXPECT_FALSE(allowed(p, "https://api.example.net:8443/admin"));
    EXPECT_FALSE(allowed(p, "http://api.example.net:22/"));
    EXPECT_EQ(asked, (QStringList{"api.example.net:8443", "api.example.net:22"}));

    answers = {Codes::alwaysAllow};
    asked.clear();
    EXPECT_TRUE(allowed(p, "https://api.example.net:8443/admin"));
    EXPECT_TRUE(allowed(p, "https://api.example.net:8443/other"));
    EXPECT_EQ(asked, QStringList{"api.example.net:8443"});

    answers = {Codes::alwaysAllow};
    asked.clear();
    EXPECT_TRUE(allowed(p, QStringLiteral("https://аррӏе.com/")));
    EXPECT_TRUE(allowed(p, QStringLiteral("https://xn--80ak6aa92e.com/")));
    EXPECT_EQ(asked, QStringList{"xn--80ak6aa92e.com"});
    EXPECT_EQ(storedKeys(), (QStringList{"com.example.net|" + kHashed + "|api.example.net",
                                         "com.example.net|" + kHashed + "|api.example.net:8443",
                                         "com.example.net|" + kHashed + "|xn--80ak6aa92e.com"}));
}

}  // namespace
