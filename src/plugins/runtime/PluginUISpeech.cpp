#include "plugins/runtime/PluginUISpeech.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <libspeechd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <unordered_map>

// One client of the speech service. Message ids grow with every message the service takes, so
// the latest begun and the latest finished message tell whether the last one said is playing.
struct PluginUISpeechConnection {
    explicit PluginUISpeechConnection(SPDConnection* opened) : connection(opened) {}
    ~PluginUISpeechConnection();
    PluginUISpeechConnection(const PluginUISpeechConnection&) = delete;
    PluginUISpeechConnection& operator=(const PluginUISpeechConnection&) = delete;

    static std::unique_ptr<PluginUISpeechConnection> open(const QString& engine);
    // What was being said is dropped first; false when the service did not take the text.
    bool say(const QByteArray& text);
    bool isSpeaking() const
    {
        const size_t last = said.load();
        return last != 0 && begun.load() >= last && finished.load() < last;
    }

    SPDConnection* const connection;
    int clientId = -1;  // -1 until its events are listened to
    std::atomic<size_t> said{0};
    // Written only by libspeechd's event thread.
    std::atomic<size_t> begun{0};
    std::atomic<size_t> finished{0};
};

namespace {

// libspeechd's callbacks carry no context of ours, only the client id of the message.
std::mutex& speechClientsLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<int, PluginUISpeechConnection*>& speechClients()
{
    static std::unordered_map<int, PluginUISpeechConnection*> clients;
    return clients;
}

// On libspeechd's event thread, which spd_close cancels and joins: nothing here may block long
// or be a cancellation point.
void speechNoteEvent(size_t message, size_t client, SPDNotificationType type)
{
    std::lock_guard guard(speechClientsLock());
    const auto found = speechClients().find(static_cast<int>(client));
    if (found == speechClients().end()) return;
    std::atomic<size_t>& mark = type == SPD_EVENT_BEGIN ? found->second->begun : found->second->finished;
    if (mark.load() < message) mark.store(message);
}

// The service this process started (0: none), and the socket it was found on.
std::mutex& speechServiceLock()
{
    static std::mutex lock;
    return lock;
}

struct SpeechStartedService {
    pid_t pid = 0;
    QByteArray socket;
};

SpeechStartedService& speechStartedService()
{
    static SpeechStartedService started;
    return started;
}

// The unix socket the service answers on; empty for another transport, which is not ours to manage.
QByteArray speechServiceSocket()
{
    char* error = nullptr;
    SPDConnectionAddress* address = spd_get_default_address(&error);
    std::free(error);
    QByteArray path;
    if (address && address->method == SPD_METHOD_UNIX_SOCKET && address->unix_socket_name)
        path = address->unix_socket_name;
    if (address) SPDConnectionAddress__free(address);
    return path;
}

bool speechServiceAnswers(const QByteArray& socketPath)
{
    sockaddr_un address{};
    if (socketPath.isEmpty() || size_t(socketPath.size()) >= sizeof address.sun_path) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

// The service that answers on the socket, from the pid file it keeps beside it (the socket's own
// credentials name the process that made it, which exits when the service turns into a daemon);
// 0 when none answers or the file names another program.
pid_t speechServiceProcess(const QByteArray& socketPath)
{
    if (!speechServiceAnswers(socketPath)) return 0;
    const qsizetype slash = socketPath.lastIndexOf('/');
    QFile pidFile(QString::fromLocal8Bit(socketPath.left(slash)) + QStringLiteral("/pid/speech-dispatcher.pid"));
    if (slash < 0 || !pidFile.open(QIODevice::ReadOnly)) return 0;
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
    QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
    if (pid <= 1 || !name.open(QIODevice::ReadOnly) || !name.readAll().startsWith("speech-dispatch")) return 0;
    return pid;
}

// Running and not a zombie (the service is not our child: whoever adopted it reaps it).
bool speechProcessAlive(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.size() > end + 2 && line.at(end + 2) != 'Z';
}

bool speechHasModule(SPDConnection* connection, const QByteArray& module)
{
    char** modules = spd_list_modules(connection);
    bool found = false;
    for (char** each = modules; each && *each && !found; ++each) found = module == *each;
    free_spd_modules(modules);
    return found;
}

}  // namespace

std::unique_ptr<PluginUISpeechConnection> PluginUISpeechConnection::open(const QString& engine)
{
    const QByteArray socket = speechServiceSocket();
    const bool wasRunning = speechServiceAnswers(socket);
    char* error = nullptr;
    // Starts the service when it is not running yet, as every client of it does.
    SPDConnection* opened = spd_open2("quivyx", "plugins", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
    std::free(error);
    if (!opened) return nullptr;
    if (!wasRunning)
        if (const pid_t started = speechServiceProcess(socket); started > 0) {
            std::lock_guard guard(speechServiceLock());
            speechStartedService() = {started, socket};
        }
    auto client = std::make_unique<PluginUISpeechConnection>(opened);
    // The service takes any module name and falls back to its default: only a module it has loaded
    // is accepted.
    if (!engine.isEmpty()) {
        const QByteArray module = engine.toUtf8();
        if (!speechHasModule(opened, module) || spd_set_output_module(opened, module.constData()) != 0) return nullptr;
    }
    const int id = spd_get_client_id(opened);
    if (id <= 0) return nullptr;
    opened->callback_begin = speechNoteEvent;
    opened->callback_end = speechNoteEvent;
    opened->callback_cancel = speechNoteEvent;
    {
        std::lock_guard guard(speechClientsLock());
        speechClients()[id] = client.get();
        client->clientId = id;
    }
    if (spd_set_notification_on(opened, static_cast<SPDNotification>(SPD_BEGIN | SPD_END | SPD_CANCEL)) != 0)
        return nullptr;
    return client;
}

PluginUISpeechConnection::~PluginUISpeechConnection()
{
    if (clientId > 0) {
        std::lock_guard guard(speechClientsLock());
        speechClients().erase(clientId);
    }
    spd_cancel(connection);
    spd_close(connection);
}

bool PluginUISpeechConnection::say(const QByteArray& text)
{
    if (spd_cancel(connection) != 0) return false;
    // libspeechd sends no data for an empty text and the service keeps waiting for it: every later
    // command on the connection would hang.
    if (text.isEmpty()) return true;
    const int message = spd_say(connection, SPD_TEXT, text.constData());
    if (message <= 0) return false;
    said.store(static_cast<size_t>(message));
    return true;
}

PluginUISpeech::PluginUISpeech(QString engine) : m_engine(std::move(engine)) {}

PluginUISpeech::~PluginUISpeech()
{
    stop();
}

bool PluginUISpeech::speak(const QString& text)
{
    // The text goes out as a C string: what follows a NUL would be lost.
    QByteArray spoken = text.toUtf8();
    spoken.removeIf([](char c) { return c == '\0'; });
    unsigned stops = 0;
    {
        std::unique_ptr<PluginUISpeechConnection> lost;
        std::lock_guard guard(m_lock);
        if (m_connection && m_connection->say(spoken)) return true;
        // A service that went away since: a new connection starts it again. Closed after the lock.
        lost = std::move(m_connection);
        stops = m_stops;
    }
    // Opening may start the service (a second or more): outside the lock, so that a stop from
    // another thread does not wait for it.
    std::unique_ptr<PluginUISpeechConnection> opened = PluginUISpeechConnection::open(m_engine);
    if (!opened || !opened->say(spoken)) return false;
    std::lock_guard guard(m_lock);
    // Stopped meanwhile: the connection is closed after the lock, dropping the text again.
    if (stops == m_stops) m_connection = std::move(opened);
    return true;
}

void PluginUISpeech::stop()
{
    std::unique_ptr<PluginUISpeechConnection> connection;
    {
        std::lock_guard guard(m_lock);
        ++m_stops;
        connection = std::move(m_connection);
    }
    // Cancels what is being said and closes outside the lock.
    connection.reset();
}

bool PluginUISpeech::hasSynthesizer() const
{
    std::lock_guard guard(m_lock);
    return m_connection != nullptr;
}

bool PluginUISpeech::isSpeaking() const
{
    std::lock_guard guard(m_lock);
    return m_connection && m_connection->isSpeaking();
}

qint64 PluginUISpeech::startedServiceProcess()
{
    std::lock_guard guard(speechServiceLock());
    return speechStartedService().pid;
}

void PluginUISpeech::endStartedService()
{
    SpeechStartedService started;
    {
        std::lock_guard guard(speechServiceLock());
        started = std::exchange(speechStartedService(), {});
    }
    // Only while it still serves its socket: the service may have ended and its number be reused.
    if (started.pid <= 0 || speechServiceProcess(started.socket) != started.pid) return;
    const pid_t group = ::getpgid(started.pid);
    const bool ownGroup = group <= 0 || group == ::getpgrp();
    const auto send = [&](int number) { ::kill(ownGroup ? started.pid : -group, number); };
    send(SIGTERM);
    QDeadlineTimer deadline(1000);
    while (speechProcessAlive(started.pid) && !deadline.hasExpired()) QThread::msleep(10);
    if (!speechProcessAlive(started.pid)) return;
    send(SIGKILL);
    QDeadlineTimer killed(1000);
    while (speechProcessAlive(started.pid) && !killed.hasExpired()) QThread::msleep(10);
}
