#include "plugins/runtime/PluginUISpeech.h"

#include <QTextToSpeech>

#include "foundation/Queues.h"

PluginUISpeech::PluginUISpeech(QString engine) : m_engine(std::move(engine)) {}

PluginUISpeech::~PluginUISpeech()
{
    stop();
}

bool PluginUISpeech::speak(const QString& text)
{
    {
        // Making a synthesizer lists the engine's voices (seconds with espeak-ng's thousands):
        // the host's next text reuses it, stopping what it was saying.
        std::lock_guard guard(m_lock);
        if (m_synthesizer) {
            m_synthesizer->stop();
            m_synthesizer->say(text);
            return true;
        }
    }
    auto* synthesizer = m_engine.isEmpty() ? new QTextToSpeech() : new QTextToSpeech(m_engine);
    // An engine that failed to load leaves the synthesizer in its error state.
    if (synthesizer->state() == QTextToSpeech::Error) {
        delete synthesizer;
        return false;
    }
    synthesizer->say(text);
    std::lock_guard guard(m_lock);
    m_synthesizer = synthesizer;
    return true;
}

void PluginUISpeech::stop()
{
    QTextToSpeech* synthesizer = nullptr;
    {
        std::lock_guard guard(m_lock);
        synthesizer = std::exchange(m_synthesizer, nullptr);
    }
    if (!synthesizer) return;
    const auto finish = [synthesizer] {
        synthesizer->stop();
        delete synthesizer;
    };
    if (MainQueue::isCurrent())
        finish();
    else
        MainQueue::async(finish);
}

bool PluginUISpeech::hasSynthesizer() const
{
    std::lock_guard guard(m_lock);
    return m_synthesizer != nullptr;
}

bool PluginUISpeech::isSpeaking() const
{
    std::lock_guard guard(m_lock);
    return m_synthesizer && m_synthesizer->state() == QTextToSpeech::Speaking;
}
