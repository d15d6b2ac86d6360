#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QThread>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>

#include <atomic>
#include <mutex>
#include <optional>

class QTcpServer;

// An OAuth issuer on 127.0.0.1 for tests, on a thread of its own so callers may block while it
// answers: authorization with PKCE S256 (the authorize page redirects at once), the
// authorization-code and rotating refresh-token grants, invalidated tokens, and a discovery
// document.
class FakeOAuthIssuer {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
    };

    FakeOAuthIssuer();
    // Over TLS with this identity (URLs then name https://localhost).
    FakeOAuthIssuer(const QSslCertificate& certificate, const QSslKey& key);
    ~FakeOAuthIssuer();

    QUrl url(const QString& path) const;
    quint16 port() const { return m_port; }

    // A refresh token the issuer accepts; each use rotates it.
    void addRefreshToken(const QString& token);
    // The next token request gets this answer instead.
    void scriptNextTokenReply(Reply reply);
    // Whether refresh answers carry a new refresh token.
    void setRotatesRefreshTokens(bool rotates);
    int tokenRequests() const { return m_tokenRequests; }
    QList<QByteArray> tokenRequestBodies() const;
    // Token lifetime ("expires_in") of issued access tokens, as JSON.
    void setExpiresIn(const QByteArray& json);

    // Any other path answers this (GET or POST).
    void setRoute(const QString& path, Reply reply);
    // The last request's headers, lower-cased names, "name: value" lines.
    QByteArray lastRequestHead() const;

    // What the authorize page saw last.
    QString lastState() const;

private:
    Reply handle(const QByteArray& method, const QUrl& target, const QByteArray& body);
    Reply tokenReply(const QByteArray& body);

    void listen(const QSslCertificate* certificate, const QSslKey* key);
    void serve(class QTcpSocket* socket);

    QThread m_thread;
    bool m_tls = false;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    QSet<QString> m_refreshTokens;
    QHash<QString, QString> m_codeChallenges;  // code -> challenge
    QHash<QString, QString> m_codeRedirects;   // code -> redirect URI
    std::optional<Reply> m_scripted;
    bool m_rotates = true;
    QByteArray m_expiresIn = "3600";
    QString m_lastState;
    QHash<QString, Reply> m_routes;
    QByteArray m_lastHead;
    QList<QByteArray> m_bodies;
    std::atomic<int> m_tokenRequests{0};
    int m_serial = 0;
};
