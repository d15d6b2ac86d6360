#include "ui/webhost/WebHostProcess.h"

#include "foundation/SystemLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <chrono>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

qint64 webHostNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool webHostPrivateFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

WebHostProcess::WebHostProcess(QObject* parent) : WebHost(parent)
{
    m_program = QCoreApplication::applicationFilePath();
    m_arguments = {QStringLiteral("--web-host")};
}

WebHostProcess::~WebHostProcess()
{
    m_stopping = true;
    // The host ends when its connection does.
    if (m_connection) {
        m_connection->disconnect(this);
        m_connection->abort();
    }
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->disconnect(this);
        if (!m_process->waitForFinished(2000)) m_process->kill();
        m_process->waitForFinished(2000);
    }
    if (m_server) m_server->close();
}

void WebHostProcess::setProgram(const QString& program, const QStringList& arguments)
{
    m_program = program;
    m_arguments = arguments;
}

void WebHostProcess::setHangLimit(int milliseconds)
{
    m_hangLimit = milliseconds;
}

std::optional<QString> WebHostProcess::socketFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QByteArray folder = runtime.startsWith('/') ? runtime + "/quivyx-web"
                                                : "/tmp/quivyx-web-" + QByteArray::number(::getuid());
    if (!webHostPrivateFolder(folder)) return std::nullopt;
    return QFile::decodeName(folder);
}

qint64 WebHostProcess::hostPid() const
{
    return m_process ? m_process->processId() : 0;
}

void WebHostProcess::start()
{
    if (m_process) return;
    const std::optional<QString> folder = socketFolder();
    if (!folder) {
        systemLogError(QStringLiteral("Quivyx: pages cannot be shown: no private folder for the web host's socket"));
        return;
    }
    const QString path = *folder + QStringLiteral("/%1-%2").arg(QCoreApplication::applicationPid()).arg(
                                       QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // One host connects; another's attempt meets a full backlog or is refused below.
    m_server->setMaxPendingConnections(1);
    if (!m_server->listen(path)) {
        systemLogError(QStringLiteral("Quivyx: pages cannot be shown: %1").arg(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &WebHostProcess::acceptConnection);
    m_reader = {};
    m_pingSent = m_pingAnswered = 0;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->setProgram(m_program);
    m_process->setArguments(m_arguments + QStringList{path});
    connect(m_process, &QProcess::finished, this, &WebHostProcess::processEnded);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) fail(QStringLiteral("it could not start"));
    });
    m_process->start();
    m_pingSentAt = webHostNow();
    if (!m_pingTimer) {
        m_pingTimer = new QTimer(this);
        connect(m_pingTimer, &QTimer::timeout, this, &WebHostProcess::ping);
    }
    m_pingTimer->start(std::max(50, m_hangLimit / 4));
}

void WebHostProcess::acceptConnection()
{
    while (QLocalSocket* socket = m_server ? m_server->nextPendingConnection() : nullptr) {
        struct ucred peer {};
        socklen_t size = sizeof peer;
        const bool known = ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
        // Only the host this shell started: never another user's or another shell's process.
        if (m_connection || !known || peer.uid != ::getuid() || !m_process || peer.pid != m_process->processId()) {
            ++m_refused;
            systemLogError(QStringLiteral("Quivyx: a connection to the web host's socket was refused (pid %1)")
                               .arg(known ? qint64(peer.pid) : -1));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connection = socket;
        socket->setParent(this);
        // The socket's name is no longer needed: nobody else connects.
        m_server->close();
        connect(socket, &QLocalSocket::readyRead, this, &WebHostProcess::readHost);
        connect(socket, &QLocalSocket::disconnected, this, [this] {
            if (!m_stopping && m_process) fail(QStringLiteral("its connection ended"));
        });
        for (const QByteArray& frame : std::as_const(m_queued)) socket->write(frame);
        m_queued.clear();
        readHost();
    }
}

void WebHostProcess::send(const QString& type, const QJsonObject& fields)
{
    const QByteArray frame = WebHostProtocol::encode(type, fields);
    if (frame.size() > WebHostProtocol::maxFrameSize) {
        systemLogError(QStringLiteral("Quivyx: a message to the web host was too large and was dropped"));
        return;
    }
    if (m_connection)
        m_connection->write(frame);
    else
        m_queued.append(frame);
}

void WebHostProcess::readHost()
{
    if (!m_connection) return;
    m_reader.append(m_connection->readAll());
    while (m_connection) {
        const std::optional<QJsonObject> message = m_reader.next();
        if (m_reader.error() != WebHostProtocol::FrameReader::Error::none) {
            fail(QStringLiteral("it sent %1").arg(WebHostProtocol::FrameReader::describe(m_reader.error())));
            return;
        }
        if (!message) return;
        if (const std::optional<QString> problem = WebHostProtocol::checkFromHost(*message)) {
            refuse(*problem);
            continue;
        }
        handle(*message);
    }
}

void WebHostProcess::refuse(const QString& reason)
{
    ++m_refused;
    systemLogError(QStringLiteral("Quivyx: a message of the web host was refused: %1").arg(reason));
}

void WebHostProcess::handle(const QJsonObject& message)
{
    const QString type = message.value(QStringLiteral("type")).toString();
    const QString windowID = message.value(QStringLiteral("window")).toString();
    if (type == QLatin1String("hello")) {
        if (!m_process || qint64(message.value(QStringLiteral("pid")).toDouble()) != m_process->processId())
            fail(QStringLiteral("it named another process"));
        return;
    }
    if (type == QLatin1String("pong")) {
        m_pingAnswered = std::max(m_pingAnswered, qint64(message.value(QStringLiteral("serial")).toDouble()));
        return;
    }
    if (type == QLatin1String("evaluated")) return;
    if (type.startsWith(QLatin1String("page"))) {
        const QString pageID = message.value(QStringLiteral("page")).toString();
        if (!m_pages.contains(pageID)) {
            refuse(QStringLiteral("%1 for a page it was not given").arg(type));
            return;
        }
        if (type == QLatin1String("pageWindow"))
            emit pageWindow(pageID, quint64(message.value(QStringLiteral("wid")).toDouble()));
        else if (type == QLatin1String("pageMessage"))
            emit pageMessage(pageID, message.value(QStringLiteral("bridge")).toString(),
                             message.value(QStringLiteral("body")));
        else if (type == QLatin1String("pageLoaded"))
            emit pageLoaded(pageID, message.value(QStringLiteral("ok")).toBool());
        else if (type == QLatin1String("pageEnded"))
            emit pageEnded(pageID);
        return;
    }
    // The answer to our own close.
    if (type == QLatin1String("closed") && m_closing.remove(windowID)) return;
    // Every other message is about a window this shell opened and still has.
    if (!m_windows.contains(windowID)) {
        refuse(QStringLiteral("%1 for a window it was not given").arg(type));
        return;
    }
    if (type == QLatin1String("call")) {
        emit callReceived(windowID, qint64(message.value(QStringLiteral("call")).toDouble()),
                          message.value(QStringLiteral("body")).toObject());
    } else if (type == QLatin1String("choose")) {
        emit filesRequested(windowID, qint64(message.value(QStringLiteral("request")).toDouble()),
                            message.value(QStringLiteral("multiple")).toBool(),
                            message.value(QStringLiteral("directories")).toBool());
    } else if (type == QLatin1String("shown")) {
        const double wid = message.value(QStringLiteral("wid")).toDouble();
        // A window identifier of X11: 29 bits, never zero.
        if (wid >= 1 && wid < double(1u << 29) && wid == double(quint64(wid)))
            m_nativeWindows.insert(windowID, quint64(wid));
        else
            refuse(QStringLiteral("a window that is no X11 window"));
    } else if (type == QLatin1String("closed")) {
        m_windows.remove(windowID);
        m_nativeWindows.remove(windowID);
        emit windowClosed(windowID);
    }
}

void WebHostProcess::ping()
{
    if (!m_process) {
        m_pingTimer->stop();
        return;
    }
    // A pong may wait unread after our own thread was busy: only the host's silence counts.
    readHost();
    if (!m_process) return;
    const qint64 now = webHostNow();
    if (m_pingAnswered < m_pingSent || !m_connection) {
        // Its start loads the engine's libraries, slow on a loaded machine: longer to connect.
        const int limit = m_connection ? m_hangLimit : std::max(m_hangLimit, startLimitMs);
        if (now - m_pingSentAt >= limit) fail(QStringLiteral("it did not answer"));
        return;
    }
    ++m_pingSent;
    m_pingSentAt = now;
    send(QStringLiteral("ping"), {{QStringLiteral("serial"), double(m_pingSent)}});
}

void WebHostProcess::fail(const QString& reason)
{
    if (m_stopping || !m_process) return;
    systemLogError(QStringLiteral("Quivyx: the web host stopped: %1").arg(reason));
    const QStringList windows(m_windows.begin(), m_windows.end());
    const QStringList pages(m_pages.begin(), m_pages.end());
    m_windows.clear();
    m_nativeWindows.clear();
    m_pages.clear();
    m_closing.clear();
    m_queued.clear();
    if (m_connection) {
        m_connection->disconnect(this);
        m_connection->abort();
        m_connection->deleteLater();
        m_connection = nullptr;
    }
    if (m_server) m_server->close();
    // Reaped when it has ended; nothing waits here.
    QProcess* process = m_process;
    m_process = nullptr;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
    } else {
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->kill();
    }
    if (m_pingTimer) m_pingTimer->stop();
    for (const QString& pageID : pages) emit pageEnded(pageID);
    emit stoppedUnexpectedly(windows);
}

void WebHostProcess::processEnded()
{
    if (m_stopping || !m_process) return;
    // Its own idle exit: no window open, a clean end.
    if (m_windows.isEmpty() && m_pages.isEmpty() && m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0) {
        if (m_connection) {
            m_connection->disconnect(this);
            m_connection->deleteLater();
            m_connection = nullptr;
        }
        if (m_server) m_server->close();
        m_process->deleteLater();
        m_process = nullptr;
        m_queued.clear();
        if (m_pingTimer) m_pingTimer->stop();
        return;
    }
    fail(QStringLiteral("it ended (status %1)").arg(m_process->exitCode()));
}

void WebHostProcess::display(const PluginPage& page)
{
    start();
    if (!m_process) {
        emit stoppedUnexpectedly({page.windowID});
        return;
    }
    m_windows.insert(page.windowID);
    QJsonObject fields{{QStringLiteral("window"), page.windowID},   {QStringLiteral("plugin"), page.pluginID},
                       {QStringLiteral("name"), page.name},         {QStringLiteral("html"), page.htmlPath},
                       {QStringLiteral("options"), page.options}, {QStringLiteral("context"), page.context}};
    if (page.folder) fields.insert(QStringLiteral("folder"), *page.folder);
    send(QStringLiteral("display"), fields);
}

std::optional<quint64> WebHostProcess::nativeWindow(const QString& windowID) const
{
    const auto it = m_nativeWindows.constFind(windowID);
    if (it == m_nativeWindows.cend()) return std::nullopt;
    return *it;
}

void WebHostProcess::evaluate(const QString& windowID, const QString& script)
{
    if (!m_windows.contains(windowID)) return;
    send(QStringLiteral("evaluate"), {{QStringLiteral("window"), windowID}, {QStringLiteral("script"), script}});
}

void WebHostProcess::close(const QString& windowID)
{
    if (!m_windows.remove(windowID)) return;
    m_nativeWindows.remove(windowID);
    m_closing.insert(windowID);
    send(QStringLiteral("close"), {{QStringLiteral("window"), windowID}});
}

void WebHostProcess::hold(const QString& windowID, bool on)
{
    if (!m_windows.contains(windowID)) return;
    send(QStringLiteral("hold"), {{QStringLiteral("window"), windowID}, {QStringLiteral("on"), on}});
}

void WebHostProcess::answer(const QString& windowID, qint64 call, const std::optional<QString>& resultJson,
                            const std::optional<QString>& error)
{
    if (!m_windows.contains(windowID)) return;
    QJsonObject fields{{QStringLiteral("window"), windowID}, {QStringLiteral("call"), double(call)}};
    if (error)
        fields.insert(QStringLiteral("error"), *error);
    else
        fields.insert(QStringLiteral("result"), resultJson.value_or(QStringLiteral("null")));
    send(QStringLiteral("answer"), fields);
}

void WebHostProcess::answerFiles(const QString& windowID, qint64 request, const QStringList& paths)
{
    if (!m_windows.contains(windowID)) return;
    send(QStringLiteral("chosen"), {{QStringLiteral("window"), windowID},
                                    {QStringLiteral("request"), double(request)},
                                    {QStringLiteral("paths"), QJsonArray::fromStringList(paths)}});
}

void WebHostProcess::warmUp()
{
    const bool fresh = !m_process;
    start();
    if (fresh && m_process) send(QStringLiteral("warmUp"), {});
}

void WebHostProcess::openPage(const QString& pageID, const QString& folder, const QStringList& bridgeNames)
{
    start();
    if (!m_process) {
        emit pageEnded(pageID);
        return;
    }
    m_pages.insert(pageID);
    send(QStringLiteral("page"), {{QStringLiteral("page"), pageID},
                                  {QStringLiteral("folder"), folder},
                                  {QStringLiteral("bridges"), QJsonArray::fromStringList(bridgeNames)}});
}

void WebHostProcess::tellPage(const QString& pageID, const QString& type, const QJsonObject& fields)
{
    if (!m_pages.contains(pageID)) return;
    if (type == QLatin1String("pageClose")) m_pages.remove(pageID);
    QJsonObject message = fields;
    message.insert(QStringLiteral("page"), pageID);
    send(type, message);
}
