#include "AITestSupport.h"
#include "FakeOAuthIssuer.h"
#include "TestCertificateAuthority.h"
#include "TestPorts.h"

#include "../ui/web/WebTestSupport.h"
#include "ai/PluginAIProviderLoginCoordinator.h"
#include "platform/fake/FakeWorkspace.h"

#include <QTcpServer>
#include <QUrlQuery>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <gtest/gtest.h>

// The user's browser: a real browser engine that follows the issuer's redirect to our loopback
// server. Only the one certificate the test authority issued is trusted beyond the system's.
class EngineBrowserWorkspace : public FakeWorkspace {
public:
    // The user's browser, not one of our pages: without the switches that keep our pages off the
    // network (read as the engine starts, at its first profile).
    static QWebEngineProfile* engineBrowserProfile()
    {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        return new QWebEngineProfile;
    }

    EngineBrowserWorkspace() : profile(engineBrowserProfile()), page(new QWebEnginePage(profile)), view()
    {
        view.setPage(page);
        view.resize(640, 480);
        QObject::connect(page, &QWebEnginePage::certificateError, [this](const QWebEngineCertificateError& error) {
            QWebEngineCertificateError accepted = error;
            if (trustedLeaf && !error.certificateChain().isEmpty() && error.certificateChain().first() == *trustedLeaf)
                accepted.acceptCertificate();
            else
                accepted.rejectCertificate();
        });
        QObject::connect(page, &QWebEnginePage::loadFinished, [this](bool ok) { loads.append({page->url(), ok}); });
    }
    ~EngineBrowserWorkspace() override
    {
        view.setPage(nullptr);
        delete page;
        delete profile;
    }
    bool openURL(const QUrl& url) override
    {
        FakeWorkspace::openURL(url);
        opened.append(url);
        QMetaObject::invokeMethod(
            &view,
            [this, url] {
                view.show();
                view.load(url);
            },
            Qt::QueuedConnection);
        return true;
    }

    QWebEngineProfile* profile;
    QWebEnginePage* page;
    QWebEngineView view;
    std::optional<QSslCertificate> trustedLeaf;
    QList<QUrl> opened;
    QList<QPair<QUrl, bool>> loads;
};

namespace {
QCoro::Task<bool> browserLoginCompleted(PluginAIProviderLoginCoordinator* coordinator, PluginAIProviderProfile profile)
{
    auto login = coordinator->login(std::move(profile), nullptr);
    co_await login;
    co_return true;
}

}  // namespace

class BrowserSignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = Platform::current();
        Platform services = previous;
        services.workspace = &browser;
        Platform::install(services);
    }
    void TearDown() override { Platform::install(previous); }

    QString signIn(PluginAIProviderLoginCoordinator& coordinator, const PluginAIProviderProfile& profile)
    {
        try {
            awaitTask(browserLoginCompleted(&coordinator, profile));
        } catch (const QuivyxError& error) {
            return error.description;
        }
        return QString();
    }
    // The page the browser ended on: the loopback server's answer to the redirect.
    void expectCallbackPageShown(const QString& callbackPath)
    {
        ASSERT_TRUE(webWaitUntil([&] { return !browser.loads.isEmpty(); }));
        const QUrl landed = browser.loads.last().first;
        EXPECT_TRUE(browser.loads.last().second);
        EXPECT_EQ(landed.host(), QStringLiteral("localhost"));
        EXPECT_EQ(landed.path(), callbackPath);
        EXPECT_TRUE(QUrlQuery(landed).hasQueryItem("code"));
        EXPECT_EQ(browser.page->title(), QStringLiteral("Quivyx Authorization Complete"));
    }

    AIStoreFixture f;
    EngineBrowserWorkspace browser;
    Platform previous;
};

TEST_F(BrowserSignIn, CodexSignInFollowsTheIssuersRedirectToTheLoopbackServer)
{
    FakeOAuthIssuer issuer;
    PluginAIProviderLoginCoordinator::Settings settings;
    settings.codexTokenURLString = issuer.url("/oauth/token").toString();
    settings.codexDefaultRedirectPort = TestPorts::browserCodexDefault;
    settings.codexFallbackRedirectPort = TestPorts::browserCodexFallback;
    PluginAIProviderLoginCoordinator coordinator(*f.store, settings);
    PluginAIProviderProfile codex = f.builtIn("codex");
    codex.oauthAuthorizeURLString = issuer.url("/oauth/authorize").toString();

    EXPECT_EQ(signIn(coordinator, codex), QString());
    ASSERT_EQ(browser.opened.size(), 1);
    expectCallbackPageShown(QStringLiteral("/auth/callback"));
    const auto record = f.store->loadCredential("openai-codex");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->source, QStringLiteral("oauth-pkce-loopback"));
    EXPECT_EQ(record->redirectURIString,
              QStringLiteral("http://localhost:%1/auth/callback").arg(settings.codexDefaultRedirectPort));
    EXPECT_EQ(issuer.tokenRequests(), 1);
}

// Discovery and the authorize page over HTTPS: the browser trusts the test authority's
// certificate and nothing else.
TEST_F(BrowserSignIn, XAISignInOverHttpsReachesTheLoopbackServer)
{
    TestCertificateAuthority authority;
    ASSERT_TRUE(authority.ok) << "openssl could not make the test authority";
    authority.trust();
    browser.trustedLeaf = authority.certificate;
    FakeOAuthIssuer issuer(authority.certificate, authority.key);
    PluginAIProviderLoginCoordinator::Settings settings;
    settings.xaiIssuerHost = QStringLiteral("localhost");
    PluginAIProviderLoginCoordinator coordinator(*f.store, settings);
    PluginAIProviderProfile xai = f.builtIn("xai-oauth");
    xai.oauthRedirectURIString = QStringLiteral("http://localhost:%1/callback").arg(TestPorts::browserXai);
    xai.oauthDiscoveryURLString = issuer.url("/.well-known/openid-configuration").toString();

    EXPECT_EQ(signIn(coordinator, xai), QString());
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0].scheme(), QStringLiteral("https"));
    expectCallbackPageShown(QStringLiteral("/callback"));
    EXPECT_TRUE(f.store->loadCredential("xai-oauth"));
}

// A certificate the browser does not trust stops the page: no callback, no credential.
TEST_F(BrowserSignIn, UntrustedIssuerCertificateNeverReachesTheCallback)
{
    TestCertificateAuthority authority;
    ASSERT_TRUE(authority.ok) << "openssl could not make the test authority";
    authority.trust();
    FakeOAuthIssuer issuer(authority.certificate, authority.key);
    PluginAIProviderLoginCoordinator::Settings settings;
    settings.xaiIssuerHost = QStringLiteral("localhost");
    PluginAIProviderLoginCoordinator coordinator(*f.store, settings);
    PluginAIProviderProfile xai = f.builtIn("xai-oauth");
    xai.oauthRedirectURIString = QStringLiteral("http://localhost:%1/callback").arg(TestPorts::browserXai);
    xai.oauthDiscoveryURLString = issuer.url("/.well-known/openid-configuration").toString();

    bool finished = false;
    auto task = [&]() -> QCoro::Task<void> {
        auto login = coordinator.login(xai, nullptr);
        try {
            co_await login;
        } catch (const QuivyxError&) {}
        finished = true;
    };
    auto running = task();
    ASSERT_TRUE(webWaitUntil([&] { return !browser.loads.isEmpty(); }));
    EXPECT_FALSE(browser.loads.last().second);
    EXPECT_EQ(browser.loads.last().first.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(finished);
    EXPECT_FALSE(f.store->loadCredential("xai-oauth"));
    // The wait for the callback runs out on the virtual clock.
    f.clock.scheduler.advance(fromSeconds(settings.xaiCallbackTimeout + 1));
    EXPECT_TRUE(webWaitUntil([&] { return finished; }));
    EXPECT_FALSE(f.store->loadCredential("xai-oauth"));
}
