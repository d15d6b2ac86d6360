#pragma once

#include "platform/Pasteboard.h"

#include <QList>

#include <functional>
#include <memory>

// A pasteboard in memory. Tests put another application's content on it, read what the code
// under test wrote, and decide when (and whether) "the target" reads our content.
class FakePasteboard : public Pasteboard {
public:
    qint64 changeCount() const override { return m_changeCount; }
    PasteboardRead readItemsWithin(double timeoutSeconds) override;
    void readItemsAsync(std::function<void(PasteboardRead)> done) override;
    qint64 clearContents() override;
    bool writeItems(const QList<PasteboardItem>& items) override;
    bool setData(const QByteArray& data, const QString& type) override;
    bool ownsContent() const override { return m_owned; }
    void whenContentRead(double timeoutSeconds, std::function<void(bool)> done) override;
    std::optional<SelectionText> primarySelectionWithin(double timeoutSeconds) override;
    void readPrimarySelectionAsync(std::function<void(std::optional<SelectionText>)> done) override;
    qint64 primaryChangeCount() const override { return m_primaryChangeCount; }
    quint32 primaryTimestamp() const override { return m_primary ? m_primary->timestamp : 0; }
    Pasteboard* dragPasteboard() override;

    // --- scripting ---
    // The drag pasteboard, to script a file drag.
    FakePasteboard& drag() { return *static_cast<FakePasteboard*>(dragPasteboard()); }
    // Another application takes the pasteboard with these items (the change count moves).
    void setExternalItems(const QList<PasteboardItem>& items);
    void setExternalString(const QString& text);
    // Another application selects text (PRIMARY), or nobody owns PRIMARY (absent).
    void setPrimarySelection(const std::optional<QString>& text, quint32 timestamp = 0);
    // A frozen owner: reads give nothing and time out.
    void setOwnerFrozen(bool frozen) { m_frozen = frozen; }
    // Called after each of our writes and clears (e.g. to let an application paste or copy).
    void setOnWrite(std::function<void()> fn) { m_onWrite = std::move(fn); }
    // When true (default) the target reads our content at once: whenContentRead answers true
    // immediately. When false the waits stay pending until simulateContentRead / expire.
    void setReadsImmediately(bool immediately) { m_readsImmediately = immediately; }
    void simulateContentRead();
    void expireContentReadWaits();
    int pendingContentReadWaits() const { return int(m_readWaits.size()); }
    // Every write of ours, in order (a clear is an empty list).
    const QList<QList<PasteboardItem>>& writes() const { return m_writes; }
    int readCount() const { return m_readCount; }
    // The timeout the last read of the items or of PRIMARY was given.
    double lastReadTimeout() const { return m_lastReadTimeout; }

private:
    void changed(bool ours);

    QList<PasteboardItem> m_items;
    qint64 m_changeCount = 0;
    bool m_owned = false;
    bool m_frozen = false;
    bool m_readsImmediately = true;
    int m_readCount = 0;
    double m_lastReadTimeout = 0;
    std::optional<SelectionText> m_primary;
    qint64 m_primaryChangeCount = 0;
    std::function<void()> m_onWrite;
    QList<std::function<void(bool)>> m_readWaits;
    QList<QList<PasteboardItem>> m_writes;
    std::unique_ptr<FakePasteboard> m_drag;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
