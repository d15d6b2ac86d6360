#include "platform/fake/FakePasteboard.h"

#include "foundation/Scheduler.h"

void FakePasteboard::changed(bool ours)
{
    ++m_changeCount;
    m_owned = ours;
    // Waits for the target to read our old content end when it is replaced.
    if (!m_readWaits.isEmpty()) expireContentReadWaits();
    // Observers hear of it later on the main thread, as from the X server (tests: at the next
    // advance of the virtual clock).
    if (!hasChangeObservers()) return;
    std::weak_ptr<bool> alive = m_alive;
    Scheduler::shared().after(Duration::zero(), [this, alive] {
        if (alive.lock()) notifyChangeObservers();
    });
}

PasteboardRead FakePasteboard::readItemsWithin(double timeoutSeconds)
{
    ++m_readCount;
    m_lastReadTimeout = timeoutSeconds;
    if (m_frozen && !m_owned) return {{}, PasteboardReadError::timedOut};
    return {m_items, std::nullopt};
}

void FakePasteboard::readItemsAsync(std::function<void(PasteboardRead)> done)
{
    done(readItems());
}

qint64 FakePasteboard::clearContents()
{
    m_items.clear();
    changed(true);
    m_writes.append(QList<PasteboardItem>{});
    if (m_onWrite) m_onWrite();
    return m_changeCount;
}

bool FakePasteboard::writeItems(const QList<PasteboardItem>& items)
{
    m_items = items;
    changed(true);
    m_writes.append(items);
    if (m_onWrite) m_onWrite();
    return true;
}

bool FakePasteboard::setData(const QByteArray& data, const QString& type)
{
    if (!m_owned) {
        m_items.clear();
        changed(true);
    }
    if (m_items.isEmpty()) m_items.append(PasteboardItem{});
    m_items.first().setData(type, data);
    if (m_writes.isEmpty()) m_writes.append(QList<PasteboardItem>{});
    m_writes.last() = m_items;
    if (m_onWrite) m_onWrite();
    return true;
}

void FakePasteboard::whenContentRead(double, std::function<void(bool)> done)
{
    if (!m_owned) {
        done(false);
        return;
    }
    if (m_readsImmediately) {
        done(true);
        return;
    }
    m_readWaits.append(std::move(done));
}

void FakePasteboard::simulateContentRead()
{
    const auto waits = std::exchange(m_readWaits, {});
    for (const auto& w : waits) w(true);
}

void FakePasteboard::expireContentReadWaits()
{
    const auto waits = std::exchange(m_readWaits, {});
    for (const auto& w : waits) w(false);
}

std::optional<SelectionText> FakePasteboard::primarySelectionWithin(double timeoutSeconds)
{
    m_lastReadTimeout = timeoutSeconds;
    if (m_frozen) return std::nullopt;
    return m_primary;
}

void FakePasteboard::readPrimarySelectionAsync(std::function<void(std::optional<SelectionText>)> done)
{
    done(primarySelection());
}

Pasteboard* FakePasteboard::dragPasteboard()
{
    if (!m_drag) m_drag = std::make_unique<FakePasteboard>();
    return m_drag.get();
}

void FakePasteboard::setExternalItems(const QList<PasteboardItem>& items)
{
    m_items = items;
    changed(false);
}

void FakePasteboard::setExternalString(const QString& text)
{
    PasteboardItem item;
    item.setString(PasteboardType::string, text);
    setExternalItems({item});
}

void FakePasteboard::setPrimarySelection(const std::optional<QString>& text, quint32 timestamp)
{
    ++m_primaryChangeCount;
    if (!text) {
        m_primary.reset();
        return;
    }
    m_primary = SelectionText{*text, timestamp, 1};
}
