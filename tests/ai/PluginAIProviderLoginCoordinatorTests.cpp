#include "AITestSupport.h"
#include "FakeOAuthIssuer.h"
#include "TestCertificateAuthority.h"
#include "TestPorts.h"

#include "ai/PluginAIProviderLoginCoordinator.h"
#include "ai/model/PluginAIProxyError.h"
#include "platform/fake/FakeWorkspace.h"

#include <QTcpServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A plain GET over a socket, without following redirects; the Location header or the status line.
QByteArray loginBrowserGet(const QUrl& url)
{
    QSslSocket socket;
    if (url.scheme() == QLatin1String("https")) {
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(url.port()));
        if (!socket.waitForEncrypted(5000)) return {};
    } else {
        socket.connectToHost(QHostAddress::LocalHost, quint16(url.port()));
        if (!socket.waitForConnected(5000)) return {};
    }
    socket.write("GET " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(5000)) answer += socket.readAll();
    for (const QByteArray& line : answer.split('\n'))
        if (line.toLower().startsWith("location:")) return line.mid(9).trimmed();
    return answer.left(answer.indexOf('\r'));
}

// The authorize page answers at once with its redirect; the browser follows it to our loopback
// server (localhost there means 127.0.0.1 here).
QByteArray loginBrowserFollow(const QUrl& authorize)
{
    const QUrl redirect(QString::fromLatin1(loginBrowserGet(authorize)));
    return loginBrowserGet(redirect);
}

class BrowserWorkspace : public FakeWorkspace {
public:
    bool openURL(const QUrl& url) override
    {
        FakeWorkspace::openURL(url);
        opened.append(url);
        if (!succeeds) return false;
        if (browse) browsers.emplace_back([this, url] { pageStatus = browse(url); });
        return true;
    }
    ~BrowserWorkspace() override
    {
        for (auto& browser : browsers) browser.join();
    }
    std::function<QByteArray(const QUrl&)> browse;
    bool succeeds = true;
    QList<QUrl> opened;
    QByteArray pageStatus;
    std::vector<std::thread> browsers;
};

class FakePresenter : public PluginAIProviderLoginPromptPresenting {
public:
    QCoro::Task<std::optional<QString>> presentManualOAuthCallback(const PluginAIProviderProfile&,
                                                                   const QUrl& authorizationURL) override
    {
        ++manualPrompts;
        co_return paste ? paste(authorizationURL) : std::nullopt;
    }
    std::shared_ptr<PluginAIProviderOAuthLoginProgressControlling> presentProgressSheet(const QString&) override
    {
        return nullptr;
    }
    std::function<std::optional<QString>(const QUrl&)> paste;
    int manualPrompts = 0;
};

QCoro::Task<bool> loginCompleted(PluginAIProviderLoginCoordinator* coordinator, PluginAIProviderProfile profile,
                                 PluginAIProviderLoginPromptPresenting* presenter)
{
    auto login = coordinator->login(std::move(profile), presenter);
    co_await login;
    co_return true;
}

class SignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = Platform::current();
        Platform services = previous;
        services.workspace = &workspace;
        Platform::install(services);
        settings.codexTokenURLString = issuer.url("/oauth/token").toString();
        settings.codexDefaultRedirectPort = TestPorts::signInCodexDefault;
        settings.codexFallbackRedirectPort = TestPorts::signInCodexFallback;
        coordinator = std::make_unique<PluginAIProviderLoginCoordinator>(*f.store, settings);
        codex = f.builtIn("codex");
        codex.oauthAuthorizeURLString = issuer.url("/oauth/authorize").toString() + "?stale=1";
        workspace.browse = [](const QUrl& url) { return loginBrowserFollow(url); };
    }
    void TearDown() override { Platform::install(previous); }
    QString loginError(const PluginAIProviderProfile& profile,
                       PluginAIProviderLoginPromptPresenting* presenter = nullptr)
    {
        try {
            awaitTask(loginCompleted(coordinator.get(), profile, presenter));
        } catch (const QuivyxError& error) {
            return error.description;
        }
        return QString();
    }

    AIStoreFixture f;
    FakeOAuthIssuer issuer;
    BrowserWorkspace workspace;
    Platform previous;
    PluginAIProviderLoginCoordinator::Settings settings;
    std::unique_ptr<PluginAIProviderLoginCoordinator> coordinator;
    PluginAIProviderProfile codex;
};

TEST_F(SignIn, CodexSignsInThroughTheBrowserRedirect)
{
    EXPECT_EQ(loginError(codex), QString());
    ASSERT_EQ(workspace.opened.size(), 1);
    const QUrlQuery query(workspace.opened[0]);
    QStringList names;
    for (const auto& item : query.queryItems()) names.append(item.first);
    EXPECT_EQ(names, (QStringList{"response_type", "client_id", "redirect_uri", "scope", "code_challenge",
                                  "code_challenge_method", "id_token_add_organizations", "codex_cli_simplified_flow",
                                  "state"}));
    const QString state = query.queryItemValue("state");
    EXPECT_EQ(state.size(), 32);
    EXPECT_EQ(state, state.toUpper());
    const QString redirect = QStringLiteral("http://localhost:%1/auth/callback").arg(settings.codexDefaultRedirectPort);
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded), redirect);

    const auto record = f.store->loadCredential("openai-codex");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, PluginAIProviderStoredCredential::Kind::oauthExternal);
    EXPECT_EQ(record->source, QStringLiteral("oauth-pkce-loopback"));
    EXPECT_EQ(record->accountID, QStringLiteral("acct-signed-in"));
    EXPECT_EQ(record->redirectURIString, redirect);
    EXPECT_EQ(record->tokenEndpoint, settings.codexTokenURLString);
    EXPECT_EQ(record->expiresAt, f.clock.scheduler.now().addSecs(3600));
    EXPECT_EQ(record->tokenType, QStringLiteral("Bearer"));
    ASSERT_FALSE(issuer.tokenRequestBodies().isEmpty());
    const QUrlQuery exchange(QString::fromUtf8(issuer.tokenRequestBodies().last()));
    EXPECT_TRUE(exchange.hasQueryItem("code_verifier"));
    EXPECT_FALSE(exchange.hasQueryItem("code_challenge"));
    EXPECT_EQ(exchange.queryItemValue("redirect_uri", QUrl::FullyDecoded), redirect);
}

TEST_F(SignIn, OccupiedDefaultPortMovesToTheFallbackPort)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, settings.codexDefaultRedirectPort));
    EXPECT_EQ(loginError(codex), QString());
    const QString redirect =
        QStringLiteral("http://localhost:%1/auth/callback").arg(settings.codexFallbackRedirectPort);
    ASSERT_EQ(workspace.opened.size(), 1);
    EXPECT_EQ(QUrlQuery(workspace.opened[0]).queryItemValue("redirect_uri", QUrl::FullyDecoded), redirect);
    EXPECT_EQ(f.store->loadCredential("openai-codex").value().redirectURIString, redirect);
}

// When no browser opens, the manual paste is offered at once instead of after the wait.
TEST_F(SignIn, BrowserThatDoesNotOpenOffersTheManualPasteAtOnce)
{
    workspace.succeeds = false;
    FakePresenter presenter;
    presenter.paste = [this](const QUrl& authorizationURL) -> std::optional<QString> {
        QUrl issuerPage = authorizationURL;
        // The user signs in elsewhere and copies the callback URL from the address bar.
        return QString::fromLatin1(loginBrowserGet(issuerPage));
    };
    EXPECT_EQ(loginError(codex, &presenter), QString());
    EXPECT_EQ(presenter.manualPrompts, 1);
    EXPECT_EQ(f.store->loadCredential("openai-codex").value().source, QStringLiteral("oauth-pkce-loopback"));

    // Cancelling the paste reports why the browser step failed.
    presenter.paste = {};
    EXPECT_EQ(loginError(codex, &presenter),
              QStringLiteral("OpenAI Codex login page could not be opened in the browser."));
}

TEST_F(SignIn, ProfilesThatCannotSignIn)
{
    EXPECT_EQ(loginError(f.builtIn("deepseek")), QStringLiteral("DeepSeek uses API key credentials."));
    auto other = codex;
    other.credentialProviderIdentifier = QStringLiteral("someone-else");
    EXPECT_EQ(loginError(other), QStringLiteral("OpenAI Codex login is not supported yet."));
    auto incomplete = codex;
    incomplete.oauthScope = QString();
    EXPECT_EQ(loginError(incomplete), QStringLiteral("Codex login profile is incomplete."));
    EXPECT_TRUE(workspace.opened.isEmpty());
}

TEST_F(SignIn, TokenExchangeFailuresCarryTheProvidersAnswer)
{
    issuer.scriptNextTokenReply({400, R"({"error":{"code":"bad_verifier","message":"nope"}})"});
    try {
        awaitTask(loginCompleted(coordinator.get(), codex, nullptr));
        ADD_FAILURE() << "signed in";
    } catch (const PluginAIProxyError& error) {
        EXPECT_EQ(error.code, QStringLiteral("bad_verifier"));
        EXPECT_EQ(error.httpStatusCode, 400);
        EXPECT_EQ(error.kind, PluginAIErrorKind::badConfig);
        EXPECT_TRUE(error.message.startsWith("OpenAI Codex login returned HTTP 400. {"));
    }
    EXPECT_EQ(f.store->loadCredential("openai-codex"), std::nullopt);
}

TEST_F(SignIn, XAIDiscoveryEndpointsMustBeHttpsOnTheProvidersHosts)
{
    const std::pair<Json, bool> cases[] = {
        {Json{{"authorization_endpoint", "https://auth.x.ai/oauth2/auth"}}, true},
        {Json{{"authorization_endpoint", "https://accounts.x.ai/authorize"}}, true},
        {Json{{"authorization_endpoint", "http://auth.x.ai/oauth2/auth"}}, false},
        {Json{{"authorization_endpoint", "https://evilx.ai/authorize"}}, false},
        {Json{{"authorization_endpoint", "https://x.ai.evil.test/authorize"}}, false},
        {Json{{"authorization_endpoint", 7}}, false},
        {Json::object(), false},
    };
    PluginAIProviderLoginCoordinator real(*f.store, PluginAIProviderLoginCoordinator::Settings{});
    for (const auto& [discovery, valid] : cases) {
        try {
            real.validatedXAIDiscoveryEndpoint(discovery, "authorization_endpoint");
            EXPECT_TRUE(valid) << discovery.dump();
        } catch (const PluginAIProxyError& error) {
            EXPECT_FALSE(valid) << discovery.dump();
            EXPECT_EQ(error.message, QStringLiteral("xAI OAuth discovery returned an invalid authorization_endpoint."));
        }
    }
}

class RecordingSheet : public PluginAIProviderOAuthLoginProgressControlling {
public:
    void updateAuthorizationURL(const QUrl& url) override
    {
        steps.append("url");
        authorizationURL = url;
    }
    void showReadyForBrowserLogin() override
    {
        steps.append("ready");
        // The user clicks Open Login.
        if (workspace) workspace->openURL(authorizationURL);
    }
    void showAuthorizationReceived() override { steps.append("received"); }
    void showConnected() override { steps.append("connected"); }
    void applyProgressState(const QString& title, const QString& detail, const std::optional<QString>& symbol,
                            bool finished) override
    {
        steps.append(title + "|" + detail + "|" + symbol.value_or("") + "|" + (finished ? "done" : ""));
    }
    QStringList steps;
    QUrl authorizationURL;
    Workspace* workspace = nullptr;
};

class SheetPresenter : public FakePresenter {
public:
    std::shared_ptr<PluginAIProviderOAuthLoginProgressControlling> presentProgressSheet(const QString&) override
    {
        return sheet;
    }
    std::shared_ptr<RecordingSheet> sheet = std::make_shared<RecordingSheet>();
};

// xAI discovers its endpoints over HTTPS; the issuer's certificate comes from a test authority.
class XAISignIn : public SignIn {
protected:
    void SetUp() override
    {
        SignIn::SetUp();
        ASSERT_TRUE(authority.ok) << "openssl could not make the test authority";
        authority.trust();
        tlsIssuer = std::make_unique<FakeOAuthIssuer>(authority.certificate, authority.key);
        settings.xaiIssuerHost = QStringLiteral("localhost");
        coordinator = std::make_unique<PluginAIProviderLoginCoordinator>(*f.store, settings);
        xai = f.builtIn("xai-oauth");
        xai.oauthRedirectURIString = QStringLiteral("http://LOCALHOST:%1/callback").arg(TestPorts::signInXai);
        xai.oauthDiscoveryURLString = tlsIssuer->url("/.well-known/openid-configuration").toString();
    }
    TestCertificateAuthority authority;
    std::unique_ptr<FakeOAuthIssuer> tlsIssuer;
    PluginAIProviderProfile xai;
};

TEST_F(XAISignIn, SignsInThroughTheSheetsOpenLogin)
{
    SheetPresenter presenter;
    presenter.sheet->workspace = &workspace;
    EXPECT_EQ(loginError(xai, &presenter), QString());
    EXPECT_EQ(presenter.sheet->steps, (QStringList{"url", "ready", "received", "connected"}));
    const QUrlQuery query(presenter.sheet->authorizationURL);
    EXPECT_EQ(query.queryItems().size(), 10);
    EXPECT_EQ(query.queryItemValue("state").size(), 43);
    EXPECT_EQ(query.queryItemValue("nonce").size(), 43);
    ASSERT_FALSE(tlsIssuer->tokenRequestBodies().isEmpty());
    const QUrlQuery exchange(QString::fromUtf8(tlsIssuer->tokenRequestBodies().last()));
    EXPECT_EQ(exchange.queryItemValue("code_challenge_method"), QStringLiteral("S256"));
    EXPECT_TRUE(exchange.hasQueryItem("code_challenge"));
    const auto record = f.store->loadCredential("xai-oauth");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->tokenEndpoint, tlsIssuer->url("/oauth/token").toString());
    EXPECT_EQ(record->source, QStringLiteral("oauth-pkce-loopback"));
}

// Without a progress sheet nobody would open the page: the flow opens it itself.
TEST_F(XAISignIn, WithoutASheetTheFlowOpensTheBrowserItself)
{
    EXPECT_EQ(loginError(xai), QString());
    ASSERT_EQ(workspace.opened.size(), 1);
    EXPECT_TRUE(f.store->loadCredential("xai-oauth"));
}

TEST_F(XAISignIn, FailuresTurnTheSheetIntoItsFailedState)
{
    tlsIssuer->setRoute(
        "/.well-known/openid-configuration",
        {200, R"({"authorization_endpoint":"http://localhost/a","token_endpoint":"https://localhost/t"})"});
    SheetPresenter presenter;
    EXPECT_EQ(loginError(xai, &presenter),
              QStringLiteral("xAI OAuth discovery returned an invalid authorization_endpoint."));
    EXPECT_EQ(presenter.sheet->steps,
              QStringList{"Connection failed|xAI OAuth discovery returned an invalid authorization_endpoint.|!|done"});

    tlsIssuer->setRoute("/.well-known/openid-configuration",
                        {200, "{\"authorization_endpoint\":\"" + tlsIssuer->url("/oauth/authorize").toEncoded() +
                                  "\",\"token_endpoint\":\"" + tlsIssuer->url("/oauth/token").toEncoded() + "\"}"});
    xai.oauthRedirectURIString = QStringLiteral("http://127.0.0.1/callback");
    SheetPresenter noPort;
    EXPECT_EQ(loginError(xai, &noPort), QStringLiteral("xAI Login login does not have a loopback redirect URI."));
    EXPECT_EQ(noPort.sheet->steps.value(0), QStringLiteral("url"));
    ASSERT_FALSE(noPort.sheet->steps.isEmpty());
    EXPECT_TRUE(noPort.sheet->steps.last().startsWith("Connection failed|"));
}

}  // namespace
