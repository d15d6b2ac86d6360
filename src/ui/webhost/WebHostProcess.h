#pragma once

#include "ui/WebHost.h"
#include "ui/webhost/WebHostProtocol.h"

#include <QByteArrayList>
#include <QHash>
#include <QLocalSocket>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;
class QProcess;
class QTimer;

// The web host as a process this shell starts on demand (the same executable with --web-host
// and the path of a socket only this shell listens on), in a folder of this user closed to
// others. The host's connection counts only from the process this shell started, of this user
// (the socket's peer credentials). A host that crashes, is killed or does not answer a ping for
// the hang limit is ended and reported once; the next window starts a new one. The host ends by
// itself a while after its last window closed. Nothing here waits on the main thread.
class WebHostProcess : public WebHost {
    Q_OBJECT

public:
    // How long a started host may take to connect.
    static constexpr int startLimitMs = 60000;

    explicit WebHostProcess(QObject* parent = nullptr);
    ~WebHostProcess() override;

    // The program and leading arguments that start a host (tests: a fake one); the socket's
    // path follows. Default: this executable with --web-host.
    void setProgram(const QString& program, const QStringList& arguments);
    void setHangLimit(int milliseconds);
    // This user's folder for the sockets: $XDG_RUNTIME_DIR/quivyx-web, else one in the temporary
    // folder; made 0700 and refused unless a real folder of ours closed to others.
    static std::optional<QString> socketFolder();

    void display(const PluginPage& page) override;
    void evaluate(const QString& windowID, const QString& script) override;
    void close(const QString& windowID) override;
    void hold(const QString& windowID, bool on) override;
    void answer(const QString& windowID, qint64 call, const std::optional<QString>& resultJson,
                const std::optional<QString>& error) override;
    void answerFiles(const QString& windowID, qint64 request, const QStringList& paths) override;
    void warmUp() override;
    bool isOpen(const QString& windowID) const override { return m_windows.contains(windowID); }
    std::optional<quint64> nativeWindow(const QString& windowID) const override;
    void openPage(const QString& pageID, const QString& folder, const QStringList& bridgeNames) override;
    void tellPage(const QString& pageID, const QString& type, const QJsonObject& fields) override;

    // The host's process id while one runs (tests).
    qint64 hostPid() const;
    bool isConnected() const { return m_connection != nullptr; }
    // Messages of the host refused (tests).
    int refusedMessages() const { return m_refused; }

private:
    void start();
    void send(const QString& type, const QJsonObject& fields);
    void acceptConnection();
    void readHost();
    void handle(const QJsonObject& message);
    void ping();
    // Ends the host and reports its windows.
    void fail(const QString& reason);
    void processEnded();
    void refuse(const QString& reason);

    QString m_program;
    QStringList m_arguments;
    int m_hangLimit = 10000;
    QProcess* m_process = nullptr;
    QLocalServer* m_server = nullptr;
    QPointer<QLocalSocket> m_connection;
    WebHostProtocol::FrameReader m_reader;
    QByteArrayList m_queued;
    QSet<QString> m_windows;
    // The native window the host named for each of them.
    QHash<QString, quint64> m_nativeWindows;
    QSet<QString> m_closing;
    QSet<QString> m_pages;
    QTimer* m_pingTimer = nullptr;
    qint64 m_pingSent = 0;
    qint64 m_pingAnswered = 0;
    qint64 m_pingSentAt = 0;
    int m_refused = 0;
    bool m_stopping = false;
};
