#pragma once

#include "platform/KeyPoster.h"

#include <QStringList>

class AtspiAccessibility;
class X11InputMonitor;

// Key posting through XTest on the GUI connection (the one that holds our hot-key grabs, so the
// grab is released in order before the keys arrive). Pauses are XTest's own delays.
class X11KeyPoster : public KeyPoster {
public:
    X11KeyPoster();

    PostResult postKeyStroke(quint16 keyCode, quint64 flags) override;
    PostResult postKeyEvents(const QList<KeyEventSpec>& events) override;
    PostResult postSystemChord(SystemChord chord) override;
    FocusedWindowKind focusedWindowKind() const override;
    bool isAvailable() const override;

    void setInputMonitor(X11InputMonitor* monitor) { m_monitor = monitor; }
    // Where the role of the focused accessible object comes from; without it only the name list
    // and the pty check tell a terminal.
    void setAccessibility(AtspiAccessibility* accessibility) { m_accessibility = accessibility; }
    // How long the GUI thread waits for that role before going on without it.
    static constexpr double roleTimeoutSeconds = 0.5;

    // WM_CLASS names (instance or class, lower case) of the terminals we never send Ctrl chords.
    static const QStringList& terminalClasses();
    static bool isTerminalClass(const QString& instance, const QString& className);

private:
    struct XKey {
        quint8 keycode;
        bool press;
        quint32 delayMs;  // server-side delay before this event
        bool hidden;      // an extra modifier event of ours: not reported by our monitors
        quint16 reportAs = 0xFFFF;
    };
    PostResult send(const QList<XKey>& keys, bool controlChord);
    QList<XKey> releaseHeldModifiers();

    X11InputMonitor* m_monitor = nullptr;
    AtspiAccessibility* m_accessibility = nullptr;
};
