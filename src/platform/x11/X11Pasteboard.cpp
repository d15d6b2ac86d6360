#include "platform/x11/X11Pasteboard.h"

#include "platform/x11/SelectionWorker.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QThread>

#include <future>

using Sel = SelectionWorker::Selection;

namespace {
// Qt answers for its own selections without a round trip; asking through the server from the
// main thread would wait for ourselves.
QClipboard* qtClipboardOwning(QClipboard::Mode mode)
{
    if (!qGuiApp || QThread::currentThread() != qGuiApp->thread()) return nullptr;
    QClipboard* cb = QGuiApplication::clipboard();
    if (!cb) return nullptr;
    const bool owns = mode == QClipboard::Clipboard ? cb->ownsClipboard() : cb->ownsSelection();
    return owns ? cb : nullptr;
}

QList<PasteboardItem> itemsFromMimeData(const QMimeData* mime)
{
    if (!mime) return {};
    QStringList offered = mime->formats();
    if (mime->hasText() && !offered.contains(QStringLiteral("text/plain")))
        offered.append(QStringLiteral("text/plain"));
    const QStringList targets = PasteboardTypes::targetsToRead(offered);
    QList<QByteArray> data;
    for (const QString& t : targets)
        data.append(t == QStringLiteral("text/plain") ? mime->text().toUtf8() : mime->data(t));
    return PasteboardTypes::itemsFromTargets(targets, data);
}

PasteboardRead itemsRead(const SelectionWorker::ReadResult& r)
{
    if (!r.ok) return {{}, r.error.value_or(PasteboardReadError::unavailable)};
    return {PasteboardTypes::itemsFromTargets(r.targets, r.data), std::nullopt};
}

std::optional<QString> selectionText(const SelectionWorker::ReadResult& r)
{
    if (!r.ok || r.data.isEmpty()) return std::nullopt;
    return r.targets.first() == QStringLiteral("STRING") ? QString::fromLatin1(r.data.first())
                                                         : QString::fromUtf8(r.data.first());
}
}  // namespace

// The drag pasteboard (XDND selection): read only.

class X11Pasteboard::DragPasteboard : public Pasteboard {
public:
    explicit DragPasteboard(X11Pasteboard* owner) : m_owner(owner) {}
    qint64 changeCount() const override { return m_owner->m_worker->changeCount(Sel::drag); }
    PasteboardRead readItemsWithin(double timeoutSeconds) override
    {
        std::promise<SelectionWorker::ReadResult> promise;
        auto future = promise.get_future();
        m_owner->m_worker->read(Sel::drag, SelectionWorker::ReadKind::items, qMin(timeoutSeconds, timeout()),
                                maxReadBytes(),
                                [&](SelectionWorker::ReadResult r) { promise.set_value(std::move(r)); });
        return itemsRead(future.get());
    }
    void readItemsAsync(std::function<void(PasteboardRead)> done) override
    {
        QPointer<X11Pasteboard> owner(m_owner);
        m_owner->m_worker->read(Sel::drag, SelectionWorker::ReadKind::items, timeout(), maxReadBytes(),
                                [owner, done = std::move(done)](SelectionWorker::ReadResult r) {
                                    if (!owner) return;
                                    QMetaObject::invokeMethod(
                                        owner, [done, r] { done(itemsRead(r)); }, Qt::QueuedConnection);
                                });
    }
    qint64 clearContents() override { return changeCount(); }
    bool writeItems(const QList<PasteboardItem>&) override { return false; }
    bool setData(const QByteArray&, const QString&) override { return false; }
    bool ownsContent() const override { return false; }
    void whenContentRead(double, std::function<void(bool)> done) override { done(false); }
    std::optional<SelectionText> primarySelectionWithin(double timeoutSeconds) override
    {
        return m_owner->primarySelectionWithin(timeoutSeconds);
    }
    void readPrimarySelectionAsync(std::function<void(std::optional<SelectionText>)> done) override
    {
        m_owner->readPrimarySelectionAsync(std::move(done));
    }
    qint64 primaryChangeCount() const override { return m_owner->primaryChangeCount(); }
    quint32 primaryTimestamp() const override { return m_owner->primaryTimestamp(); }

private:
    X11Pasteboard* m_owner;
};

X11Pasteboard::X11Pasteboard(QObject* parent) : QObject(parent)
{
    // The worker thread calls this until it is joined, which happens before our QObject part goes,
    // so posting to `this` is safe; what is still queued when we go is dropped with us.
    m_worker = std::make_unique<SelectionWorker>([this](Sel s, qint64 count, quint32 timestamp) {
        QMetaObject::invokeMethod(
            this,
            [this, s, count, timestamp] {
                if (s == Sel::clipboard) {
                    Q_EMIT changed(count);
                    notifyChangeObservers();
                } else if (s == Sel::primary)
                    Q_EMIT primaryChanged(count, timestamp);
            },
            Qt::QueuedConnection);
    });
    m_drag = std::make_unique<DragPasteboard>(this);
}

X11Pasteboard::~X11Pasteboard()
{
    // First of all: the thread may be running a callback that posts to us right now. Pending
    // readers are answered "nothing" here, on this thread; what they post dies with us.
    m_worker.reset();
}

bool X11Pasteboard::isAvailable() const
{
    return m_worker->isRunning();
}

qint64 X11Pasteboard::changeCount() const
{
    return m_worker->changeCount(Sel::clipboard);
}

bool X11Pasteboard::ownsContent() const
{
    return m_worker->ownedByUs(Sel::clipboard);
}

void X11Pasteboard::readClipboardItems(double timeoutSeconds, std::function<void(const PasteboardRead&)> done)
{
    const qint64 count = changeCount();
    std::unique_lock lock(m_mutex);
    if (count == m_cacheCount) {
        const PasteboardRead cached{m_cache, std::nullopt};
        lock.unlock();
        done(cached);
        return;
    }
    if (m_sharedRead && m_sharedRead->count == count && m_sharedRead->timeoutSeconds == timeoutSeconds) {
        m_sharedRead->waiters.push_back(std::move(done));
        return;
    }
    auto shared = std::make_shared<SharedRead>(SharedRead{count, timeoutSeconds, {}});
    shared->waiters.push_back(std::move(done));
    m_sharedRead = shared;
    lock.unlock();
    m_worker->read(Sel::clipboard, SelectionWorker::ReadKind::items, timeoutSeconds, maxReadBytes(),
                   [this, shared](SelectionWorker::ReadResult r) {
                       const PasteboardRead read = itemsRead(r);
                       std::vector<std::function<void(const PasteboardRead&)>> waiters;
                       {
                           std::lock_guard lock(m_mutex);
                           if (read.ok() && changeCount() == shared->count) {
                               m_cacheCount = shared->count;
                               m_cache = read.items;
                           }
                           if (m_sharedRead == shared) m_sharedRead.reset();
                           waiters.swap(shared->waiters);
                       }
                       for (auto& waiter : waiters) waiter(read);
                   });
}

PasteboardRead X11Pasteboard::readItemsWithin(double timeoutSeconds)
{
    if (ownsContent()) {
        std::lock_guard lock(m_mutex);
        return {m_ownItems, std::nullopt};
    }
    if (QClipboard* cb = qtClipboardOwning(QClipboard::Clipboard))
        return {itemsFromMimeData(cb->mimeData(QClipboard::Clipboard)), std::nullopt};
    auto promise = std::make_shared<std::promise<PasteboardRead>>();
    auto future = promise->get_future();
    readClipboardItems(qMin(timeoutSeconds, timeout()), [promise](const PasteboardRead& read) { promise->set_value(read); });
    return future.get();
}

void X11Pasteboard::readItemsAsync(std::function<void(PasteboardRead)> done)
{
    QPointer<X11Pasteboard> self(this);
    if (ownsContent()) {
        std::unique_lock lock(m_mutex);
        const PasteboardRead own{m_ownItems, std::nullopt};
        lock.unlock();
        QMetaObject::invokeMethod(
            this, [done, own] { done(own); }, Qt::QueuedConnection);
        return;
    }
    if (QClipboard* cb = qtClipboardOwning(QClipboard::Clipboard)) {
        const PasteboardRead own{itemsFromMimeData(cb->mimeData(QClipboard::Clipboard)), std::nullopt};
        QMetaObject::invokeMethod(
            this, [done, own] { done(own); }, Qt::QueuedConnection);
        return;
    }
    readClipboardItems(timeout(), [self, done = std::move(done)](const PasteboardRead& read) {
        if (!self) return;
        QMetaObject::invokeMethod(
            self, [done, read] { done(read); }, Qt::QueuedConnection);
    });
}

QStringList X11Pasteboard::offeredTargets()
{
    std::promise<SelectionWorker::ReadResult> promise;
    auto future = promise.get_future();
    m_worker->read(Sel::clipboard, SelectionWorker::ReadKind::offer, timeout(), maxReadBytes(),
                   [&](SelectionWorker::ReadResult r) { promise.set_value(std::move(r)); });
    return future.get().offered;
}

qint64 X11Pasteboard::clearContents()
{
    // Cleared means: ours, with nothing in it (the change count moves like any write).
    {
        std::lock_guard lock(m_mutex);
        m_ownItems.clear();
    }
    if (m_worker->own(Sel::clipboard, {}, true)) postOwnChange();
    return changeCount();
}

void X11Pasteboard::postOwnChange()
{
    // The server tells no one of our own writes (the worker counts them at once): observers hear
    // of them the way they hear of others', later on the main thread.
    QMetaObject::invokeMethod(
        this, [this] { notifyChangeObservers(); }, Qt::QueuedConnection);
}

bool X11Pasteboard::writeItems(const QList<PasteboardItem>& items)
{
    {
        std::lock_guard lock(m_mutex);
        m_ownItems = items;
    }
    const bool ok = m_worker->own(Sel::clipboard, PasteboardTypes::offerForItems(items), true);
    if (!ok) {
        std::lock_guard lock(m_mutex);
        m_ownItems.clear();
        return false;
    }
    postOwnChange();
    return true;
}

bool X11Pasteboard::setData(const QByteArray& data, const QString& type)
{
    if (ownsContent()) {
        std::lock_guard lock(m_mutex);
        if (m_ownItems.isEmpty()) m_ownItems.append(PasteboardItem{});
        m_ownItems.first().setData(type, data);
        m_worker->updateOffer(Sel::clipboard, PasteboardTypes::offerForItems(m_ownItems));
        return true;
    }
    PasteboardItem item;
    item.setData(type, data);
    return writeItems({item});
}

void X11Pasteboard::whenContentRead(double timeoutSeconds, std::function<void(bool)> done)
{
    QPointer<X11Pasteboard> self(this);
    m_worker->whenRead(timeoutSeconds, [self, done = std::move(done)](bool read) {
        if (!self) return;
        QMetaObject::invokeMethod(
            self, [done, read] { done(read); }, Qt::QueuedConnection);
    });
}

std::optional<SelectionText> X11Pasteboard::primarySelectionWithin(double timeoutSeconds)
{
    if (QClipboard* cb = qtClipboardOwning(QClipboard::Selection))
        return SelectionText{cb->text(QClipboard::Selection), primaryTimestamp(), m_worker->owner(Sel::primary)};
    std::promise<SelectionWorker::ReadResult> promise;
    auto future = promise.get_future();
    m_worker->read(Sel::primary, SelectionWorker::ReadKind::text, qMin(timeoutSeconds, timeout()), maxReadBytes(),
                   [&](SelectionWorker::ReadResult r) { promise.set_value(std::move(r)); });
    const SelectionWorker::ReadResult r = future.get();
    const std::optional<QString> text = selectionText(r);
    if (!text) return std::nullopt;
    return SelectionText{*text, primaryTimestamp(), r.owner};
}

void X11Pasteboard::readPrimarySelectionAsync(std::function<void(std::optional<SelectionText>)> done)
{
    QPointer<X11Pasteboard> self(this);
    if (QClipboard* cb = qtClipboardOwning(QClipboard::Selection)) {
        SelectionText s{cb->text(QClipboard::Selection), primaryTimestamp(), m_worker->owner(Sel::primary)};
        QMetaObject::invokeMethod(
            this, [done, s] { done(s); }, Qt::QueuedConnection);
        return;
    }
    // The callback runs on the worker's thread (or, with no result, in its destructor): never
    // after the worker, and it must not own it (the last owner would join its own thread).
    SelectionWorker* worker = m_worker.get();
    m_worker->read(Sel::primary, SelectionWorker::ReadKind::text, timeout(), maxReadBytes(),
                   [self, worker, done = std::move(done)](SelectionWorker::ReadResult r) {
                       if (!self) return;
                       std::optional<SelectionText> result;
                       if (const std::optional<QString> text = selectionText(r))
                           result = SelectionText{*text, worker->ownerTimestamp(Sel::primary), r.owner};
                       QMetaObject::invokeMethod(
                           self, [done, result] { done(result); }, Qt::QueuedConnection);
                   });
}

qint64 X11Pasteboard::primaryChangeCount() const
{
    return m_worker->changeCount(Sel::primary);
}

quint32 X11Pasteboard::primaryTimestamp() const
{
    return m_worker->ownerTimestamp(Sel::primary);
}

Pasteboard* X11Pasteboard::dragPasteboard()
{
    return m_drag.get();
}
