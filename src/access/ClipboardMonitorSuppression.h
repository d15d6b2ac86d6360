#pragma once

#include <QHash>
#include <QMultiHash>
#include <QString>

// How the system marks its own pasteboard writes for the copy-trigger monitor and the clipboard
// history monitor. The monitors install their own implementation; until then this default keeps
// the same state, so writes made earlier are still marked.
class ClipboardMonitorSuppression {
public:
    virtual ~ClipboardMonitorSuppression() = default;

    static ClipboardMonitorSuppression& shared();
    static void install(ClipboardMonitorSuppression* suppression);  // nullptr: the default

    // One-shot flags: the next pasteboard change is the system's own.
    virtual void setCopyMonitorSuppressed(bool suppressed) { m_copySuppressed = suppressed; }
    virtual void setHistoryMonitorSuppressed(bool suppressed) { m_historySuppressed = suppressed; }
    virtual bool isCopyMonitorSuppressed() const { return m_copySuppressed; }
    virtual bool isHistoryMonitorSuppressed() const { return m_historySuppressed; }

    // The copy-trigger monitor ignores every change for `seconds`; with `resynchronize` it takes
    // the pasteboard's change count as its last one when the time is up.
    virtual void beginTimedSuppression(const QString& reason, bool resynchronize, double seconds);
    virtual bool hasTimedSuppression(const QString& reason) const;

    // Both monitors ignore every change while a scoped reason is listed.
    virtual void beginScopedSuppression(const QString& reason) { m_scoped.insert(reason, 0); }
    virtual void endScopedSuppression(const QString& reason) { m_scoped.remove(reason); }
    // Ends one listing of the reason; with `resynchronize` both monitors take the pasteboard's
    // current change count as already seen, so the changes made meanwhile are never reported.
    virtual void endScopedSuppression(const QString& reason, bool resynchronize);
    virtual bool isScopedSuppressed() const { return !m_scoped.isEmpty(); }

    // A selection gesture ended with a mouse-up: the copy-trigger monitor, once installed, looks
    // at the pasteboard again when a keyboard copy was just seen. Nothing until then.
    virtual void noteSelectionGestureMouseUp() {}

    // The last change count the copy-trigger monitor has seen.
    qint64 lastChangeCount() const { return m_lastChangeCount; }

private:
    bool m_copySuppressed = false;
    bool m_historySuppressed = false;
    QHash<quint64, QString> m_timed;
    quint64 m_nextTimed = 1;
    QMultiHash<QString, int> m_scoped;
    qint64 m_lastChangeCount = 0;
};
