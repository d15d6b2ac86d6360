#pragma once

#include "platform/InputMonitor.h"

#include <QList>
#include <QMap>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>

class RecordThread;

// Global input through XRecord on its own connections and thread (it sees synthetic input too,
// with the pointer position and the modifier state before each event); XInput2 raw events where
// XRecord is missing. Events become InputEvents at this edge: key codes and flags in the stored
// vocabulary, positions bottom-left origin, click counts computed here. Handlers run on the main
// thread. Input aimed at our own windows is not reported (a global monitor does not see it).
class X11InputMonitor : public QObject, public InputMonitor {
    Q_OBJECT
public:
    explicit X11InputMonitor(QObject* parent = nullptr);
    ~X11InputMonitor() override;

    Token addGlobalMonitor(quint32 mask, Handler handler) override;
    void removeMonitor(Token token) override;
    bool isAvailable() const override;
    QPointF mouseLocation() const override;
    quint64 currentModifierFlags() const override;
    bool isKeyDown(quint16 keyCode) const override;
    QList<quint16> keysDown(const QList<quint16>& keyCodes) const override;
    quint32 pressedMouseButtons() const override;
    double doubleClickInterval() const override;
    quint32 lastUserEventServerTime() const override { return m_lastUserEventTime.load(); }
    // A user's press seen elsewhere first (a hot key through our grab): the latest time moves to
    // it unless a later event was seen already (any thread).
    void noteUserEventServerTime(quint32 time);

    // Which backend delivers: "xrecord", "xinput2" or "" (none yet / unavailable).
    QString backend() const;
    // Keep or drop input aimed at our own windows (dropped by default).
    void setReportsOwnWindows(bool report) { m_reportOwnWindows = report; }

    // Called by our KeyPoster before it posts: these X key events are ours. Hidden ones (the extra
    // modifier presses and releases around a chord) are not reported at all; the others are
    // reported with isPostedByUs.
    struct PostedKey {
        quint8 keycode;
        bool press;
        bool hidden;
        // Reported key code (a chord posted by keysym reports the key it stands for, e.g. C on
        // Dvorak where the keysym sits elsewhere); 0xFFFF: the key's own code.
        quint16 reportAs = 0xFFFF;
    };
    void expectPostedKeys(const QList<PostedKey>& keys);

    // Raw event from the backend thread (X keycode/button, root position, state before the
    // event, server time); public for the backends.
    struct RawEvent {
        quint8 type;    // X event type: KeyPress 2 .. MotionNotify 6
        quint8 detail;  // keycode or button
        qint16 rootX, rootY;
        quint16 state;  // before the event
        quint32 time;   // server ms
        quint32 child;  // top-level window under the pointer (XRecord)
    };
    void deliverRaw(const RawEvent& raw);  // any thread

private:
    void start();
    void stop();
    void dispatch(const InputEvent& event, quint32 child);
    bool isOwnWindowEvent(const InputEvent& event, quint32 child) const;

    struct Monitor {
        quint32 mask;
        Handler handler;
    };
    QMap<Token, Monitor> m_monitors;
    Token m_next = 1;
    bool m_reportOwnWindows = false;

    std::unique_ptr<RecordThread> m_thread;

    // State kept by the backend thread, read from any thread.
    mutable std::mutex m_mutex;
    QList<std::pair<PostedKey, double>> m_posted;  // with expiry (uptime seconds)
    std::atomic<qint32> m_pointer{0};              // packed root x/y
    std::atomic<quint16> m_state{0};               // X state after the last event
    std::atomic<quint32> m_buttons{0};
    quint8 m_keys[32] = {};  // X keycodes down (bitmap), guarded by m_mutex
    // Click counting.
    int m_lastButton = -1;
    quint32 m_lastPressTime = 0;
    qint16 m_lastPressX = 0, m_lastPressY = 0;
    int m_clickCount = 0;
    bool m_capsOn = false;
    bool m_capsTurnedOnByPress = false;
    quint8 m_lastReleaseKeycode = 0;
    quint32 m_lastReleaseTime = 0;
    std::atomic<int> m_doubleClickMs{400};
    std::atomic<bool> m_listening{false};
    std::atomic<quint32> m_lastUserEventTime{0};
    std::atomic<quint32> m_listenMask{0};
    void updateListenMask();
};
