#pragma once

#include "platform/KeyPoster.h"

#include <functional>

class FakeInputMonitor;

// Key posting in memory: records every posted event and chord, lets a test react (an application
// that copies on Command-C), and echoes the posted keys to the fake monitors, tagged as ours.
class FakeKeyPoster : public KeyPoster {
public:
    struct Posted {
        QList<KeyEventSpec> events;        // as posted (a chord: key down and up with Command)
        std::optional<SystemChord> chord;  // set for postSystemChord
    };

    PostResult postKeyStroke(quint16 keyCode, quint64 flags) override;
    PostResult postKeyEvents(const QList<KeyEventSpec>& events) override;
    PostResult postSystemChord(SystemChord chord) override;
    FocusedWindowKind focusedWindowKind() const override { return m_kind; }
    bool isAvailable() const override { return m_available; }

    // --- scripting ---
    void setInputMonitor(FakeInputMonitor* monitor) { m_monitor = monitor; }
    void setEchoToMonitor(bool echo) { m_echo = echo; }
    void setFocusedWindowTerminal(bool terminal)
    {
        m_kind = terminal ? FocusedWindowKind::terminal : FocusedWindowKind::notTerminal;
    }
    void setFocusedWindowKind(FocusedWindowKind kind) { m_kind = kind; }
    void setAvailable(bool available) { m_available = available; }
    // Runs after each accepted post, with what was posted.
    void setOnPost(std::function<void(const Posted&)> fn) { m_onPost = std::move(fn); }
    const QList<Posted>& posted() const { return m_posted; }
    // Every posted event in order, flattened.
    QList<KeyEventSpec> postedEvents() const;
    void clear() { m_posted.clear(); }

private:
    PostResult post(Posted posted);

    FakeInputMonitor* m_monitor = nullptr;
    bool m_echo = true;
    FocusedWindowKind m_kind = FocusedWindowKind::notTerminal;
    bool m_available = true;
    std::function<void(const Posted&)> m_onPost;
    QList<Posted> m_posted;
};
