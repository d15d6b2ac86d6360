#pragma once

#include <QString>

#include <mutex>

class QTextToSpeech;

// The text an interface page has the host speak: one synthesizer per host, made on the first text,
// whose next text replaces what it is saying; stopped and let go when the host shuts down. Without a speech engine
// nothing is spoken and nothing is kept.
class PluginUISpeech {
public:
    // An empty engine name takes the system's default engine.
    explicit PluginUISpeech(QString engine = {});
    ~PluginUISpeech();
    PluginUISpeech(const PluginUISpeech&) = delete;
    PluginUISpeech& operator=(const PluginUISpeech&) = delete;

    // Main thread. Speaks the text instead of what the host's synthesizer was saying (made on first
    // use); false when no engine could be loaded.
    bool speak(const QString& text);
    // Any thread; the synthesizer is stopped and deleted on the main thread.
    void stop();
    bool hasSynthesizer() const;
    // Main thread: whether the engine is speaking now.
    bool isSpeaking() const;

private:
    QString m_engine;
    mutable std::mutex m_lock;
    QTextToSpeech* m_synthesizer = nullptr;  // lives on the main thread
};
