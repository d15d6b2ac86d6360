#include "FakeOAuthIssuer.h"

#include "foundation/Crypto.h"

#include <QCryptographicHash>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

namespace {

QByteArray issuerBase64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray issuerJwt(const QByteArray& claims)
{
    return "eyJhbGciOiJub25lIn0." + issuerBase64Url(claims) + ".sig";
}

QByteArray issuerStatusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    default: return "Status";
    }
}

}  // namespace

FakeOAuthIssuer::FakeOAuthIssuer()
{
    listen(nullptr, nullptr);
}

FakeOAuthIssuer::FakeOAuthIssuer(const QSslCertificate& certificate, const QSslKey& key)
{
    listen(&certificate, &key);
}

void FakeOAuthIssuer::listen(const QSslCertificate* certificate, const QSslKey* key)
{
    m_tls = certificate != nullptr;
    m_thread.start();
    QObject* anchor = new QObject;
    anchor->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        anchor,
        [this, anchor, certificate, key] {
            if (certificate) {
                auto* tls = new QSslServer(anchor);
                QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
                configuration.setLocalCertificate(*certificate);
                configuration.setPrivateKey(*key);
                configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
                tls->setSslConfiguration(configuration);
                m_server = tls;
                QObject::connect(tls, &QTcpServer::pendingConnectionAvailable, tls, [this] {
                    while (QTcpSocket* socket = m_server->nextPendingConnection()) serve(socket);
                });
            } else {
                m_server = new QTcpServer(anchor);
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                    while (QTcpSocket* socket = m_server->nextPendingConnection()) serve(socket);
                });
            }
            m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

void FakeOAuthIssuer::serve(QTcpSocket* socket)
{
    auto* buffer = new QByteArray;
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
        delete buffer;
        socket->deleteLater();
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
        qsizetype length = 0;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        if (buffer->size() < headEnd + 4 + length) return;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        const QByteArray body = buffer->mid(headEnd + 4, length);
        {
            std::lock_guard lock(m_mutex);
            m_lastHead = buffer->left(headEnd);
        }
        buffer->clear();
        const Reply reply =
            handle(requestLine.value(0),
                   QUrl(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(requestLine.value(1))), body);
        QByteArray response =
            "HTTP/1.1 " + QByteArray::number(reply.status) + " " + issuerStatusText(reply.status) + "\r\n";
        if (reply.status == 302)
            response += "Location: " + reply.body + "\r\nContent-Length: 0\r\n";
        else
            response +=
                "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        response += "Connection: close\r\n\r\n";
        if (reply.status != 302) response += reply.body;
        socket->write(response);
        socket->disconnectFromHost();
    });
}

FakeOAuthIssuer::~FakeOAuthIssuer()
{
    QMetaObject::invokeMethod(
        m_server, [this] { m_server->parent()->deleteLater(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QUrl FakeOAuthIssuer::url(const QString& path) const
{
    if (m_tls) return QUrl(QStringLiteral("https://localhost:%1%2").arg(m_port).arg(path));
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void FakeOAuthIssuer::addRefreshToken(const QString& token)
{
    std::lock_guard lock(m_mutex);
    m_refreshTokens.insert(token);
}

void FakeOAuthIssuer::scriptNextTokenReply(Reply reply)
{
    std::lock_guard lock(m_mutex);
    m_scripted = std::move(reply);
}

void FakeOAuthIssuer::setRotatesRefreshTokens(bool rotates)
{
    std::lock_guard lock(m_mutex);
    m_rotates = rotates;
}

QList<QByteArray> FakeOAuthIssuer::tokenRequestBodies() const
{
    std::lock_guard lock(m_mutex);
    return m_bodies;
}

void FakeOAuthIssuer::setExpiresIn(const QByteArray& json)
{
    std::lock_guard lock(m_mutex);
    m_expiresIn = json;
}

QString FakeOAuthIssuer::lastState() const
{
    std::lock_guard lock(m_mutex);
    return m_lastState;
}

FakeOAuthIssuer::Reply FakeOAuthIssuer::handle(const QByteArray& method, const QUrl& target, const QByteArray& body)
{
    const QString path = target.path();
    {
        std::lock_guard lock(m_mutex);
        if (m_routes.contains(path)) return m_routes.value(path);
    }
    if (method == "POST" && path == QLatin1String("/oauth/token")) return tokenReply(body);
    if (method == "GET" && path == QLatin1String("/.well-known/openid-configuration")) {
        const QByteArray base = url(QString()).toString().toUtf8();
        return {200, "{\"issuer\":\"" + base + "\",\"authorization_endpoint\":\"" + base +
                         "/oauth/authorize\",\"token_endpoint\":\"" + base + "/oauth/token\"}"};
    }
    if (method == "GET" && path == QLatin1String("/oauth/authorize")) {
        const QUrlQuery query(target);
        std::lock_guard lock(m_mutex);
        const QString code = QStringLiteral("code-%1").arg(++m_serial);
        m_codeChallenges.insert(code, query.queryItemValue(QStringLiteral("code_challenge")));
        const QString redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
        m_codeRedirects.insert(code, redirect);
        m_lastState = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        QUrl back(redirect);
        QUrlQuery answer;
        answer.addQueryItem(QStringLiteral("code"), code);
        answer.addQueryItem(QStringLiteral("state"), m_lastState);
        back.setQuery(answer);
        return {302, back.toEncoded()};
    }
    return {404, "{}"};
}

void FakeOAuthIssuer::setRoute(const QString& path, Reply reply)
{
    std::lock_guard lock(m_mutex);
    m_routes.insert(path, std::move(reply));
}

QByteArray FakeOAuthIssuer::lastRequestHead() const
{
    std::lock_guard lock(m_mutex);
    return m_lastHead;
}

FakeOAuthIssuer::Reply FakeOAuthIssuer::tokenReply(const QByteArray& body)
{
    ++m_tokenRequests;
    std::lock_guard lock(m_mutex);
    m_bodies.append(body);
    if (m_scripted) {
        Reply reply = *m_scripted;
        m_scripted.reset();
        return reply;
    }
    const QUrlQuery form(QString::fromUtf8(body));
    const QString grant = form.queryItemValue(QStringLiteral("grant_type"));
    const int serial = ++m_serial;
    const QByteArray access = issuerJwt("{\"chatgpt_account_id\":\"acct-" + QByteArray::number(serial) +
                                        "\",\"n\":" + QByteArray::number(serial) + "}");
    QByteArray refresh = "refresh-" + QByteArray::number(serial);
    if (grant == QLatin1String("refresh_token")) {
        const QString presented = form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded);
        if (!m_refreshTokens.contains(presented))
            return {401, R"({"error":{"code":"token_invalidated","message":"Your refresh token was revoked."}})"};
        if (m_rotates) {
            m_refreshTokens.remove(presented);
            m_refreshTokens.insert(QString::fromLatin1(refresh));
            return {200, "{\"access_token\":\"" + access + "\",\"refresh_token\":\"" + refresh +
                             "\",\"token_type\":\"Bearer\",\"expires_in\":" + m_expiresIn + "}"};
        }
        return {200, "{\"access_token\":\"" + access + "\",\"expires_in\":" + m_expiresIn + "}"};
    }
    if (grant == QLatin1String("authorization_code")) {
        const QString code = form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        const QString verifier = form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
        const QString redirect = form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
        const QByteArray challenge = issuerBase64Url(Crypto::sha256(verifier.toUtf8()));
        if (!m_codeChallenges.contains(code) || m_codeChallenges.value(code).toLatin1() != challenge ||
            m_codeRedirects.value(code) != redirect)
            return {400, R"({"error":"invalid_grant","error_description":"PKCE verification failed"})"};
        m_codeChallenges.remove(code);
        m_refreshTokens.insert(QString::fromLatin1(refresh));
        return {200, "{\"access_token\":\"" + access + "\",\"refresh_token\":\"" + refresh + "\",\"id_token\":\"" +
                         issuerJwt(R"({"chatgpt_account_id":"acct-signed-in"})") + "\",\"expires_in\":" + m_expiresIn +
                         "}"};
    }
    return {400, R"({"error":"unsupported_grant_type"})"};
}
