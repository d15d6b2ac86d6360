#pragma once

#include "platform/Pasteboard.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class SelectionWorker;

// The general pasteboard on the X CLIPBOARD selection, PRIMARY as the selected text, and the XDND
// selection as the drag pasteboard. All selection traffic runs on one worker thread with its own
// connection: it owns our content and serves it (INCR for large data) for as long as we are the
// owner, converts other owners' data within timeout() and maxReadBytes(), and counts changes from
// XFixes.
class X11Pasteboard : public QObject, public Pasteboard {
    Q_OBJECT
public:
    explicit X11Pasteboard(QObject* parent = nullptr);
    ~X11Pasteboard() override;

    bool isAvailable() const;

    qint64 changeCount() const override;
    PasteboardRead readItemsWithin(double timeoutSeconds) override;
    void readItemsAsync(std::function<void(PasteboardRead)> done) override;
    qint64 clearContents() override;
    bool writeItems(const QList<PasteboardItem>& items) override;
    bool setData(const QByteArray& data, const QString& type) override;
    bool ownsContent() const override;
    void whenContentRead(double timeoutSeconds, std::function<void(bool)> done) override;
    std::optional<SelectionText> primarySelectionWithin(double timeoutSeconds) override;
    void readPrimarySelectionAsync(std::function<void(std::optional<SelectionText>)> done) override;
    qint64 primaryChangeCount() const override;
    quint32 primaryTimestamp() const override;
    Pasteboard* dragPasteboard() override;

    // The targets the current CLIPBOARD owner offers, unfiltered (diagnostics and tests).
    QStringList offeredTargets();

Q_SIGNALS:
    // Emitted on the main thread when the CLIPBOARD / PRIMARY owner changed.
    void changed(qint64 changeCount);
    void primaryChanged(qint64 changeCount, quint32 timestamp);

private:
    void postOwnChange();
    // One read of another owner's items per change: a caller with the same timeout joins the read
    // under way, a later one takes the cache. `done` runs on the worker thread, or at once.
    void readClipboardItems(double timeoutSeconds, std::function<void(const PasteboardRead&)> done);
    struct SharedRead {
        qint64 count;
        double timeoutSeconds;
        std::vector<std::function<void(const PasteboardRead&)>> waiters;
    };

    friend class SelectionWorker;
    class DragPasteboard;
    // Ours alone: its thread posts to this object, so it stops before this object goes.
    std::unique_ptr<SelectionWorker> m_worker;
    std::unique_ptr<DragPasteboard> m_drag;
    // Guards the cache and our own items: reads may come from any thread.
    mutable std::mutex m_mutex;
    // Cache of the last full read, valid for one change count.
    qint64 m_cacheCount = -1;
    QList<PasteboardItem> m_cache;
    std::shared_ptr<SharedRead> m_sharedRead;  // the read under way, if any
    // Our own content (what we serve), kept here for reads while we own the selection.
    QList<PasteboardItem> m_ownItems;
};
