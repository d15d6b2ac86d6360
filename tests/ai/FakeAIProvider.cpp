#include "FakeAIProvider.h"

#include <QTcpServer>
#include <QTcpSocket>

QList<QByteArray> FakeAIProvider::Request::values(const QByteArray& name) const
{
    QList<QByteArray> found;
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) found.append(value);
    return found;
}

FakeAIProvider::FakeAIProvider()
{
    m_thread.start();
    QObject* anchor = new QObject;
    anchor->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        anchor,
        [this, anchor] {
            m_server = new QTcpServer(anchor);
            QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                while (QTcpSocket* socket = m_server->nextPendingConnection()) serve(socket);
            });
            m_server->listen(QHostAddress::LocalHost, 0);
            m_port = m_server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

FakeAIProvider::~FakeAIProvider()
{
    QMetaObject::invokeMethod(
        m_server, [this] { delete m_server->parent(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QUrl FakeAIProvider::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void FakeAIProvider::enqueue(Reply reply)
{
    std::lock_guard lock(m_mutex);
    m_replies.enqueue(std::move(reply));
}

QList<FakeAIProvider::Request> FakeAIProvider::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QByteArray FakeAIProvider::sse(std::initializer_list<const char*> payloads)
{
    QByteArray stream;
    for (const char* payload : payloads) stream += QByteArray("data: ") + payload + "\r\n\r\n";
    return stream;
}

void FakeAIProvider::serve(QTcpSocket* socket)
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
        Request request;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = lines[i].left(colon).trimmed();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
        }
        if (buffer->size() < headEnd + 4 + length) return;
        request.body = buffer->mid(headEnd + 4, length);
        buffer->clear();
        Reply reply;
        {
            std::lock_guard lock(m_mutex);
            m_requests.append(request);
            reply = m_replies.isEmpty() ? Reply{404, "text/plain", "no reply"} : m_replies.dequeue();
        }
        answer(socket, reply);
    });
}

void FakeAIProvider::answer(QTcpSocket* socket, const Reply& reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\nContent-Type: " + reply.contentType +
                      "\r\nConnection: close\r\n";
    if (!reply.location.isEmpty()) head += "Location: " + reply.location + "\r\n";
    if (reply.declaredLength >= 0) head += "Content-Length: " + QByteArray::number(reply.declaredLength) + "\r\n";
    socket->write(head + "\r\n");
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (reply.pieceSize > 0) {
        for (qsizetype at = 0; at < reply.body.size(); at += reply.pieceSize) {
            socket->write(reply.body.mid(at, reply.pieceSize));
            socket->flush();
        }
    } else {
        socket->write(reply.body);
    }
    if (reply.fillerBytes <= 0) {
        socket->disconnectFromHost();
        return;
    }
    // The filler goes out a megabyte at a time as the peer reads, never held whole.
    auto* left = new qint64(reply.fillerBytes);
    auto more = [socket, left] {
        if (socket->bytesToWrite() > (1 << 20)) return;
        if (*left <= 0) {
            socket->disconnectFromHost();
            return;
        }
        const qint64 piece = std::min<qint64>(*left, 1 << 20);
        *left -= piece;
        socket->write(QByteArray(piece, 'x'));
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
    QObject::connect(socket, &QObject::destroyed, [left] { delete left; });
    more();
}
