#pragma once

#include <QString>

#include <memory>
#include <mutex>

struct PluginUISpeechConnection;

// The text an interface page has the host speak: one connection to the desktop's speech service
// per host, opened on the first text, whose next text replaces what it is saying; stopped and
// closed when the host shuts down. Without the service nothing is spoken and nothing is kept.
class PluginUISpeech {
public:
    // The service's output module to speak with; empty takes the service's default.
    explicit PluginUISpeech(QString engine = {});
    ~PluginUISpeech();
    PluginUISpeech(const PluginUISpeech&) = delete;
    PluginUISpeech& operator=(const PluginUISpeech&) = delete;

    // Main thread. Speaks the text instead of what the host was saying (the connection is opened
    // on first use); false when the service or its output module could not be reached.
    bool speak(const QString& text);
    // Any thread: what is being said stops and the connection is closed.
    void stop();
    bool hasSynthesizer() const;
    // Any thread: whether the service is speaking the host's last text now.
    bool isSpeaking() const;

    // The speech service, when a connection of this process started it (0: none of ours).
    static qint64 startedServiceProcess();
    // At quit: ends the service this process started, with its process group (its speech modules).
    // Started where there is no audio, it outlives its clients and may ignore SIGTERM: after a
    // moment it gets SIGKILL. A service that ran before we connected is left alone.
    static void endStartedService();

private:
    QString m_engine;
    mutable std::mutex m_lock;
    std::unique_ptr<PluginUISpeechConnection> m_connection;
    unsigned m_stops = 0;  // a stop while a connection opens drops it
};
