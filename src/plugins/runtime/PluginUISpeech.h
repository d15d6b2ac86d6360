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

private:
    QString m_engine;
    mutable std::mutex m_lock;
    std::unique_ptr<PluginUISpeechConnection> m_connection;
    unsigned m_stops = 0;  // a stop while a connection opens drops it
};
