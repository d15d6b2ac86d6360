#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One event of a posted sequence: key code by its place on the keyboard, down or up, the flags the
// event carries, and the pause after it.
struct KeyEventSpec {
    quint16 keyCode = 0;
    bool isKeyDown = true;
    quint64 flags = 0;
    quint32 pauseAfterPostingMicroseconds = 0;
    bool operator==(const KeyEventSpec&) const = default;
};

// Edit commands whose shortcut is posted by the character in the current layout, so they work on
// any layout (on Dvorak the C position types J).
enum class SystemChord { copy, cut, paste, selectAll };
QString toString(SystemChord);

// What the focused window is, as far as it can be told. Ctrl+C in a terminal interrupts the
// program running in it, so a window that cannot be told apart from a terminal is treated as one.
enum class FocusedWindowKind { terminal, notTerminal, unknown };

enum class PostResult {
    posted,
    refusedTerminal,  // the focused window is a terminal, or unknown: no synthetic Ctrl chord goes there
    unavailable,      // key posting does not work on this display
};

// Synthetic keyboard input into the focused application. Every posted event is tagged: our own
// input monitors report it with isPostedByUs, and the extra modifier presses and releases the
// platform needs around a chord are not reported at all. Before posting, modifiers the user
// still holds and any keyboard grab of ours are released. Calls return at once; pauses are
// carried out by the display server.
class KeyPoster {
public:
    virtual ~KeyPoster() = default;

    // Key down and key up of one key with the modifiers of `flags` (pressed around it), 1 ms apart.
    virtual PostResult postKeyStroke(quint16 keyCode, quint64 flags) = 0;
    // A sequence as given, modifier keys in it included (a Command key event is a Ctrl key event).
    virtual PostResult postKeyEvents(const QList<KeyEventSpec>& events) = 0;
    // The Ctrl chord of an edit command, by keysym.
    virtual PostResult postSystemChord(SystemChord chord) = 0;

    virtual FocusedWindowKind focusedWindowKind() const = 0;
    // A terminal, or a window that cannot be told apart from one: it gets no synthetic Ctrl chord,
    // its selection is PRIMARY, and cut and paste are not offered there.
    bool isFocusedWindowTerminal() const { return focusedWindowKind() != FocusedWindowKind::notTerminal; }
    virtual bool isAvailable() const = 0;
};
