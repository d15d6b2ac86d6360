#pragma once

#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback server answering by path, so that a resent request finds the same answer.
class MediaRouteServer {
public:
    MediaRouteServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray head = socket->readAll();
                    const QByteArray path = head.left(head.indexOf("\r\n")).split(' ').value(1);
                    socket->write(routes.value(QString::fromLatin1(path), answer("404 Not Found", "", "text/plain")));
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    static QByteArray answer(const QByteArray& status, const QByteArray& body, const QByteArray& type,
                             const QByteArray& extra = {})
    {
        return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
               "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body;
    }
    QTcpServer server;
    QMap<QString, QByteArray> routes;
};
