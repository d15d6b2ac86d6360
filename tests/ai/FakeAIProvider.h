#pragma once

#include "foundation/Json.h"

#include <QByteArray>
#include <QList>
#include <QQueue>
#include <QThread>
#include <QUrl>

#include <mutex>
#include <utility>

class QTcpServer;
class QTcpSocket;

// A provider on 127.0.0.1 for tests, on a thread of its own: records every request whole and
// replays the scripted answers in order (404 when none is left).
class FakeAIProvider {
public:
    struct Reply {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        // Written in pieces of this many bytes, each sent on its own; 0: at once.
        int pieceSize = 0;
        // This many more bytes of 'x' after the body, written as the socket drains.
        qint64 fillerBytes = 0;
        // A Content-Length to claim; -1: none, the body ends when the connection closes.
        qint64 declaredLength = -1;
        QByteArray location;  // a redirect's target
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // Every value of the name (any case), in order.
        QList<QByteArray> values(const QByteArray& name) const;
        QByteArray header(const QByteArray& name) const { return values(name).value(0); }
        Json json() const { return Json::parse(body.toStdString(), nullptr, false); }
    };

    FakeAIProvider();
    ~FakeAIProvider();

    QUrl url(const QString& path) const;
    void enqueue(Reply reply);
    QList<Request> requests() const;

    static QByteArray sse(std::initializer_list<const char*> payloads);

private:
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Reply& reply);

    QThread m_thread;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    QQueue<Reply> m_replies;
    QList<Request> m_requests;
};
