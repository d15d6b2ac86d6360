#include "platform/x11/SelectionWorker.h"

#include "foundation/SystemLog.h"
#include "platform/x11/SelectionLog.h"
#include "platform/x11/X11Connection.h"

#include <xcb/xfixes.h>

#include <cstring>
#include <future>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
const char* const kSelectionNames[3] = {"CLIPBOARD", "PRIMARY", "XdndSelection"};

bool isMetaRequest(const QByteArray& target)
{
    return target == "TARGETS" || target == "TIMESTAMP" || target == "MULTIPLE" || target == "SAVE_TARGETS" ||
           target == "DELETE" || target == "LENGTH";
}

xcb_atom_t propertyTypeForTarget(const QByteArray& target, xcb_atom_t targetAtom)
{
    if (target == "STRING" || target == "TEXT") return XCB_ATOM_STRING;
    if (target == "UTF8_STRING" || target.startsWith("text/plain")) return X11Connection::atom("UTF8_STRING");
    return targetAtom;
}
}  // namespace

SelectionWorker::SelectionWorker(OnChange onChange) : m_onChange(std::move(onChange))
{
    m_c = X11Connection::open();
    if (!m_c) return;
    m_window = createHiddenWindow();
    m_requestor = createHiddenWindow();
    for (int i = 0; i < 3; ++i) m_selAtoms[i] = X11Connection::atom(kSelectionNames[i]);
    for (int i = 0; i < 8; ++i)
        m_properties[i] = X11Connection::atom(QByteArray("QUIVYX_SELECTION_") + QByteArray::number(i));
    m_property = m_properties[0];

    // Chunks below the request limit; INCR above.
    const uint32_t maxRequest = xcb_get_maximum_request_length(m_c) * 4;
    m_maxChunk = std::min<uint32_t>(maxRequest > 4096 ? maxRequest - 4096 : 65536, 1u << 20);

    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_c, &xcb_xfixes_id);
    if (ext && ext->present) {
        free(xcb_xfixes_query_version_reply(m_c, xcb_xfixes_query_version(m_c, 5, 0), nullptr));
        m_xfixesEvent = ext->first_event;
        for (xcb_atom_t sel : m_selAtoms)
            xcb_xfixes_select_selection_input(m_c, m_window, sel,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    // The owners as they are now.
    for (int i = 0; i < 3; ++i) {
        xcb_get_selection_owner_reply_t* r =
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_selAtoms[i]), nullptr);
        if (r) {
            m_owner[i] = r->owner;
            free(r);
        }
    }
    xcb_flush(m_c);
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_running = true;
    m_thread = std::thread([this] { run(); });
}

SelectionWorker::~SelectionWorker()
{
    if (m_thread.joinable()) {
        m_stop = true;
        post([] {});
        m_thread.join();
    }
    // Pending callers learn that nothing will come.
    for (Job& job : m_jobs) {
        ReadResult none;
        none.error = PasteboardReadError::unavailable;
        if (job.done) job.done(none);
    }
    for (ReadWaiter& w : m_waiters)
        if (w.done) w.done(false);
    if (m_c) {
        for (xcb_window_t retired : m_retired) xcb_destroy_window(m_c, retired);
        xcb_destroy_window(m_c, m_requestor);
        xcb_destroy_window(m_c, m_window);
        xcb_disconnect(m_c);
    }
    if (m_wakeFd >= 0) close(m_wakeFd);
}

void SelectionWorker::post(std::function<void()> fn)
{
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(fn));
    }
    const uint64_t one = 1;
    if (m_wakeFd >= 0) (void)!write(m_wakeFd, &one, sizeof one);
}

void SelectionWorker::run()
{
    const int xfd = xcb_get_file_descriptor(m_c);
    while (!m_stop) {
        std::deque<std::function<void()>> queue;
        {
            std::lock_guard lock(m_queueMutex);
            queue.swap(m_queue);
        }
        for (auto& fn : queue) fn();
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
            handleEvent(event);
            free(event);
        }
        xcb_flush(m_c);
        checkDeadlines();
        xcb_flush(m_c);
        if (xcb_connection_has_error(m_c)) break;
        {
            std::lock_guard lock(m_queueMutex);
            if (!m_queue.empty()) continue;
        }
        // Events read along with a reply wait in xcb's queue, where poll cannot see them; with no
        // deadline the wait below has no bound either.
        if (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_c)) {
            handleEvent(event);
            free(event);
            continue;
        }
        pollfd fds[2] = {{xfd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        ::poll(fds, 2, msUntilNextDeadline());
        if (fds[1].revents & POLLIN) {
            uint64_t v;
            (void)!::read(m_wakeFd, &v, sizeof v);
        }
    }
}

xcb_window_t SelectionWorker::createHiddenWindow()
{
    const xcb_window_t window = xcb_generate_id(m_c);
    const uint32_t mask = XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, X11Connection::screen(m_c)->root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, mask, values);
    return window;
}

int SelectionWorker::selectionIndex(xcb_atom_t atom) const
{
    for (int i = 0; i < 3; ++i)
        if (m_selAtoms[i] == atom) return i;
    return -1;
}

// ---- reading ----

void SelectionWorker::read(Selection selection, ReadKind kind, double timeoutSeconds, qsizetype maxBytes, ReadDone done)
{
    if (!m_running) {
        ReadResult none;
        none.error = PasteboardReadError::unavailable;
        done(none);
        return;
    }
    // From the caller's point of view: time spent queued behind other reads counts.
    const Clock::duration patience = std::chrono::milliseconds(qint64(timeoutSeconds * 1000));
    const Clock::time_point deadline = Clock::now() + patience;
    post([this, selection, kind, patience, deadline, maxBytes, done = std::move(done)]() mutable {
        Job job;
        job.selection = selection;
        job.kind = kind;
        job.patience = patience;
        job.deadline = deadline;
        job.maxBytes = maxBytes;
        job.done = std::move(done);
        m_jobs.push_back(std::move(job));
        if (m_jobs.size() == 1) startNextJob();
    });
}

void SelectionWorker::startNextJob()
{
    while (!m_jobs.empty()) {
        Job& job = m_jobs.front();
        const int s = int(job.selection);
        if (Clock::now() >= job.deadline) {
            ReadResult late;
            late.error = PasteboardReadError::timedOut;
            auto done = std::move(job.done);
            m_jobs.pop_front();
            qCDebug(lcSelection) << "read of" << kSelectionNames[s] << "timed out while queued";
            if (done) done(late);
            continue;
        }
        if (m_owner[s] == XCB_NONE) {
            // Nobody owns it: nothing to read, no need to ask.
            xcb_get_selection_owner_reply_t* r =
                xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_selAtoms[s]), nullptr);
            const xcb_window_t owner = r ? r->owner : XCB_NONE;
            free(r);
            m_owner[s] = owner;
            if (owner == XCB_NONE) {
                // Nothing to read is not a failure (an empty pasteboard has no items), but text
                // that is not there is.
                ReadResult empty;
                empty.ok = job.kind != ReadKind::text;
                if (!empty.ok) empty.error = PasteboardReadError::unavailable;
                qCDebug(lcSelection) << "read of" << kSelectionNames[s] << ": no owner";
                auto done = std::move(job.done);
                m_jobs.pop_front();
                if (done) done(empty);
                continue;
            }
        }
        job.result.owner = m_owner[s];
        if (job.kind == ReadKind::text) {
            job.stage = 1;
            job.pending = {QStringLiteral("UTF8_STRING")};
        } else {
            job.stage = 0;
            job.pending = {QStringLiteral("TARGETS")};
        }
        convertNext();
        return;
    }
}

void SelectionWorker::convertNext()
{
    Job& job = m_jobs.front();
    if (job.pending.isEmpty()) {
        finishJob(std::nullopt);
        return;
    }
    const QString target = job.pending.front();
    Conversion conv;
    conv.target = X11Connection::atom(target.toUtf8());
    m_conversion = conv;
    m_property = m_properties[m_nextProperty];
    m_nextProperty = (m_nextProperty + 1) % 8;
    qCDebug(lcSelection) << "converting" << kSelectionNames[int(job.selection)] << "to" << target << "from owner"
                         << Qt::hex << Qt::showbase << job.result.owner;
    xcb_delete_property(m_c, m_requestor, m_property);
    xcb_convert_selection(m_c, m_requestor, selectionAtom(job.selection), conv.target, m_property, XCB_CURRENT_TIME);
    xcb_flush(m_c);
}

void SelectionWorker::finishConversion(std::optional<QByteArray> data)
{
    m_conversion.reset();
    if (m_jobs.empty()) return;
    noteProgress();
    Job& job = m_jobs.front();
    const QString target = job.pending.takeFirst();
    if (data) job.received += data->size();
    qCDebug(lcSelection) << target << (data ? "read," : "refused") << (data ? data->size() : 0) << "bytes";
    if (job.stage == 0) {
        // TARGETS answered (or refused).
        if (!data) {
            finishJob(PasteboardReadError::unavailable);
            return;
        }
        const auto* atoms = reinterpret_cast<const xcb_atom_t*>(data->constData());
        for (qsizetype i = 0; i < data->size() / 4; ++i) {
            const QByteArray name = X11Connection::atomName(atoms[i]);
            if (!name.isEmpty()) job.result.offered.append(QString::fromUtf8(name));
        }
        if (job.kind == ReadKind::offer) {
            finishJob(std::nullopt);
            return;
        }
        job.stage = 1;
        job.pending = PasteboardTypes::targetsToRead(job.result.offered);
        convertNext();
        return;
    }
    if (data) {
        job.result.targets.append(target);
        job.result.data.append(*data);
    } else if (job.kind == ReadKind::text && target == QStringLiteral("UTF8_STRING")) {
        // Old owners only speak STRING.
        job.pending.prepend(QStringLiteral("STRING"));
    }
    convertNext();
}

void SelectionWorker::finishJob(std::optional<PasteboardReadError> error)
{
    if (m_conversion) abandonConversion();
    if (m_jobs.empty()) return;
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    if (!error && job.kind == ReadKind::text && job.result.data.isEmpty()) error = PasteboardReadError::unavailable;
    job.result.ok = !error;
    job.result.error = error;
    if (error) {
        job.result.targets.clear();
        job.result.data.clear();
    }
    qCDebug(lcSelection) << "read of" << kSelectionNames[int(job.selection)]
                         << (!error                                    ? "done"
                             : *error == PasteboardReadError::timedOut ? "timed out"
                             : *error == PasteboardReadError::tooLarge ? "too large"
                                                                       : "gave nothing")
                         << "after" << job.received << "bytes";
    if (job.done) job.done(std::move(job.result));
    startNextJob();
}

void SelectionWorker::abandonConversion()
{
    m_conversion.reset();
    // Selections have no way to call a transfer off. Deleting the property would ask an INCR owner
    // for its next chunk, and a window that is gone makes the owner's late answer fail, which ends
    // some owners (xclip exits). So the window is retired: we stop listening to it and never touch
    // its properties again, the owner meets a requestor that stopped reading and gives up by its
    // own timeout, and nothing it sends late can land in a later read. Only the oldest of many
    // retired windows is destroyed.
    qCDebug(lcSelection) << "abandoning the transfer on window" << Qt::hex << Qt::showbase << m_requestor;
    const uint32_t noEvents = 0;
    xcb_change_window_attributes(m_c, m_requestor, XCB_CW_EVENT_MASK, &noEvents);
    m_retired.push_back(m_requestor);
    if (m_retired.size() > kMaxRetiredWindows) {
        xcb_destroy_window(m_c, m_retired.front());
        m_retired.pop_front();
    }
    m_requestor = createHiddenWindow();
    xcb_flush(m_c);
}

void SelectionWorker::noteProgress()
{
    if (!m_jobs.empty()) m_jobs.front().deadline = Clock::now() + m_jobs.front().patience;
}

void SelectionWorker::refuseTooMuchData()
{
    if (!targetLimitBinds()) {
        finishJob(PasteboardReadError::tooLarge);
        return;
    }
    // Only this target is too large: it is left out and the read goes on with the others.
    Job& job = m_jobs.front();
    const QString target = job.pending.takeFirst();
    const qsizetype limit = PasteboardTypes::maxBytesOfTarget(target).value_or(0);
    systemLog(QStringLiteral("Clipboard: the %1 data of the owner is larger than %2 MiB; it is not read")
                  .arg(target)
                  .arg(limit / (1024 * 1024)));
    abandonConversion();
    noteProgress();
    convertNext();
}

std::optional<qsizetype> SelectionWorker::targetBytesLeft() const
{
    if (m_jobs.empty() || !m_conversion) return std::nullopt;
    const Job& job = m_jobs.front();
    if (job.kind != ReadKind::items || job.stage != 1 || job.pending.isEmpty()) return std::nullopt;
    const std::optional<qsizetype> limit = PasteboardTypes::maxBytesOfTarget(job.pending.front());
    if (!limit) return std::nullopt;
    return *limit - m_conversion->data.size();
}

bool SelectionWorker::targetLimitBinds() const
{
    const std::optional<qsizetype> target = targetBytesLeft();
    if (!target) return false;
    const Job& job = m_jobs.front();
    return *target <= job.maxBytes - job.received - m_conversion->data.size();
}

qsizetype SelectionWorker::bytesLeft() const
{
    if (m_jobs.empty()) return 0;
    const Job& job = m_jobs.front();
    const qsizetype left = job.maxBytes - job.received - (m_conversion ? m_conversion->data.size() : 0);
    const std::optional<qsizetype> target = targetBytesLeft();
    return target ? std::min(left, *target) : left;
}

SelectionWorker::Chunk SelectionWorker::takeProperty(xcb_atom_t property, qsizetype room)
{
    Chunk chunk;
    uint32_t offset = 0;  // in 32-bit units
    for (;;) {
        const qsizetype left = room - chunk.value.size();
        // One word more than is left, so a longer value shows without being read.
        const uint32_t words = uint32_t(std::clamp<qsizetype>(left / 4 + 1, 1, 1 << 20));
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, m_requestor, property, XCB_ATOM_ANY, offset, words), nullptr);
        if (!reply) break;
        if (reply->type == XCB_NONE) {
            free(reply);
            break;
        }
        chunk.exists = true;
        chunk.type = reply->type;
        const qsizetype length = xcb_get_property_value_length(reply);
        const qsizetype after = reply->bytes_after;
        if (length > left || after > left - length) {
            free(reply);
            chunk.tooLarge = true;
            chunk.value.clear();
            return chunk;
        }
        chunk.value.append(static_cast<const char*>(xcb_get_property_value(reply)), length);
        offset += uint32_t(length / 4);
        free(reply);
        if (after == 0) break;
    }
    return chunk;
}

// ---- owning ----

bool SelectionWorker::own(Selection selection, const PasteboardTypes::Offer& offer, bool bumpCount)
{
    if (!m_running) return false;
    std::promise<bool> promise;
    auto future = promise.get_future();
    post([&, selection] {
        const int s = int(selection);
        m_offers[s] = offer;
        if (selection == Selection::clipboard) {
            ++m_generation;
            // Waiters of the old content: it was replaced before anyone read it.
            for (auto it = m_waiters.begin(); it != m_waiters.end();) {
                if (it->generation < m_generation) {
                    auto done = std::move(it->done);
                    it = m_waiters.erase(it);
                    if (done) done(false);
                } else {
                    ++it;
                }
            }
        }
        xcb_set_selection_owner(m_c, m_window, m_selAtoms[s], XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* r =
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_selAtoms[s]), nullptr);
        const bool owned = r && r->owner == m_window;
        free(r);
        if (owned) {
            m_owner[s] = m_window;
            m_ours[s] = true;
            if (bumpCount) {
                ++m_count[s];
                ++m_pendingSelf[s];
            }
        }
        promise.set_value(owned);
    });
    return future.get();
}

void SelectionWorker::updateOffer(Selection selection, const PasteboardTypes::Offer& offer)
{
    post([this, selection, offer] {
        m_offers[int(selection)] = offer;
        if (selection == Selection::clipboard) ++m_generation;
    });
}

void SelectionWorker::whenRead(double timeoutSeconds, std::function<void(bool)> done)
{
    if (!m_running) {
        done(false);
        return;
    }
    post([this, timeoutSeconds, done = std::move(done)]() mutable {
        if (!m_ours[0]) {
            done(false);
            return;
        }
        // The target is the focused application window; without one, any reader counts.
        const xcb_window_t focus = X11Connection::focusedClientWindow(m_c);
        const bool managed = focus && X11Connection::property(m_c, focus, X11Connection::atom("WM_STATE"));
        const quint32 targetPid = managed ? X11Connection::clientPid(m_c, focus) : 0;
        m_waiters.push_back({m_generation, targetPid,
                             Clock::now() + std::chrono::milliseconds(qint64(timeoutSeconds * 1000)), std::move(done)});
    });
}

void SelectionWorker::contentWasRead(quint64 generation, quint32 readerPid)
{
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if (it->generation == generation && (it->targetPid == 0 || readerPid == 0 || it->targetPid == readerPid)) {
            auto done = std::move(it->done);
            it = m_waiters.erase(it);
            if (done) done(true);
        } else {
            ++it;
        }
    }
}

void SelectionWorker::serveRequest(const xcb_selection_request_event_t* req)
{
    xcb_selection_notify_event_t notify = {};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = req->time;
    notify.requestor = req->requestor;
    notify.selection = req->selection;
    notify.target = req->target;
    notify.property = XCB_NONE;
    const xcb_atom_t property = req->property != XCB_NONE ? req->property : req->target;
    const int s = selectionIndex(req->selection);
    const QByteArray target = X11Connection::atomName(req->target);
    bool dataServed = false;
    auto readerPid = [&] { return m_waiters.empty() ? 0u : X11Connection::clientPid(m_c, req->requestor); };

    if (s >= 0 && m_ours[s]) {
        const PasteboardTypes::Offer& offer = m_offers[s];
        if (target == "TARGETS") {
            QList<xcb_atom_t> atoms = {X11Connection::atom("TARGETS"), X11Connection::atom("TIMESTAMP")};
            for (const QString& t : offer.targets) atoms.append(X11Connection::atom(t.toUtf8()));
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, req->requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(atoms.size()), atoms.constData());
            notify.property = property;
        } else if (target == "TIMESTAMP") {
            const uint32_t time = m_ownerTime[s];
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, req->requestor, property, XCB_ATOM_INTEGER, 32, 1, &time);
            notify.property = property;
        } else if (!isMetaRequest(target)) {
            if (auto bytes = offer.dataForTarget(QString::fromUtf8(target))) {
                const xcb_atom_t type = propertyTypeForTarget(target, req->target);
                if (quint32(bytes->size()) > m_maxChunk) {
                    // INCR: announce the size, then one chunk per deletion of the property.
                    const uint32_t size = uint32_t(bytes->size());
                    const uint32_t evmask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(m_c, req->requestor, XCB_CW_EVENT_MASK, &evmask);
                    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, req->requestor, property,
                                        X11Connection::atom("INCR"), 32, 1, &size);
                    OutgoingIncr out{readerPid(), req->requestor,
                                     property,    type,
                                     *bytes,      0,
                                     false,       Clock::now() + std::chrono::seconds(5),
                                     m_generation};
                    m_outgoing[{req->requestor, property}] = out;
                } else {
                    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, req->requestor, property, type, 8,
                                        uint32_t(bytes->size()), bytes->constData());
                    dataServed = s == 0;
                }
                notify.property = property;
            }
        }
    }
    xcb_send_event(m_c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(m_c);
    if (dataServed) contentWasRead(m_generation, readerPid());
}

void SelectionWorker::sendIncrChunk(OutgoingIncr& out)
{
    const qsizetype n = std::min<qsizetype>(m_maxChunk, out.data.size() - out.offset);
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, out.requestor, out.property, out.type, 8, uint32_t(n),
                        out.data.constData() + out.offset);
    out.offset += n;
    if (n == 0) out.finished = true;
    out.deadline = Clock::now() + std::chrono::seconds(5);
    xcb_flush(m_c);
}

// ---- events ----

void SelectionWorker::handleEvent(xcb_generic_event_t* event)
{
    const quint8 type = event->response_type & 0x7f;
    if (m_xfixesEvent && type == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        auto* e = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
        const int s = selectionIndex(e->selection);
        if (s < 0) return;
        m_owner[s] = e->owner;
        const bool ours = e->owner == m_window;
        m_ours[s] = ours;
        m_ownerTime[s] = e->selection_timestamp;
        if (ours && m_pendingSelf[s] > 0) {
            --m_pendingSelf[s];  // our own write, already counted
            return;
        }
        if (ours) return;
        const qint64 count = ++m_count[s];
        if (m_onChange) m_onChange(Selection(s), count, e->selection_timestamp);
        return;
    }
    switch (type) {
    case XCB_SELECTION_NOTIFY: {
        auto* e = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        if (!m_conversion || m_jobs.empty() || e->requestor != m_requestor || e->target != m_conversion->target ||
            (e->property != XCB_NONE && e->property != m_property))
            return;
        if (e->property == XCB_NONE) {
            finishConversion(std::nullopt);
            return;
        }
        const Chunk prop = takeProperty(e->property, bytesLeft());
        if (prop.tooLarge) {
            refuseTooMuchData();
            return;
        }
        if (!prop.exists) {
            finishConversion(std::nullopt);
            return;
        }
        if (prop.type == X11Connection::atom("INCR")) {
            // The owner's lower bound of the size: a transfer that cannot fit is never started
            // (deleting this property is what starts it).
            quint32 announced = 0;
            if (prop.value.size() >= 4) std::memcpy(&announced, prop.value.constData(), 4);
            qCDebug(lcSelection) << "incremental transfer of at least" << announced << "bytes";
            if (qsizetype(announced) > bytesLeft()) {
                refuseTooMuchData();
                return;
            }
            noteProgress();
            m_conversion->incr = true;
            xcb_delete_property(m_c, m_requestor, e->property);
            xcb_flush(m_c);
            return;
        }
        xcb_delete_property(m_c, m_requestor, e->property);
        finishConversion(prop.value);
        return;
    }
    case XCB_PROPERTY_NOTIFY: {
        auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (e->window == m_requestor && e->atom == m_property && e->state == XCB_PROPERTY_NEW_VALUE && m_conversion &&
            m_conversion->incr) {
            const Chunk chunk = takeProperty(m_property, bytesLeft());
            if (chunk.tooLarge) {
                refuseTooMuchData();
                return;
            }
            if (!chunk.exists) return;  // already taken on an earlier notification
            // A transfer that keeps coming is never cut off: the deadline counts from its last chunk.
            noteProgress();
            // Deleting the chunk asks for the next one; the zero-length chunk ends the transfer.
            xcb_delete_property(m_c, m_requestor, m_property);
            xcb_flush(m_c);
            if (chunk.value.isEmpty()) {
                finishConversion(m_conversion->data);
                return;
            }
            m_conversion->data.append(chunk.value);
            return;
        }
        if (e->state == XCB_PROPERTY_DELETE) {
            auto it = m_outgoing.find({e->window, e->atom});
            if (it == m_outgoing.end()) return;
            if (it->second.finished) {
                const quint64 generation = it->second.generation;
                const quint32 pid = it->second.requestorPid;
                m_outgoing.erase(it);
                if (generation == m_generation) contentWasRead(generation, pid);
                return;
            }
            sendIncrChunk(it->second);
        }
        return;
    }
    case XCB_SELECTION_REQUEST: serveRequest(reinterpret_cast<xcb_selection_request_event_t*>(event)); return;
    case XCB_SELECTION_CLEAR: {
        auto* e = reinterpret_cast<xcb_selection_clear_event_t*>(event);
        const int s = selectionIndex(e->selection);
        if (s >= 0) {
            m_ours[s] = false;
            m_offers[s] = {};
            if (s == 0) {
                ++m_generation;
                for (ReadWaiter& w : m_waiters)
                    if (w.done) w.done(false);
                m_waiters.clear();
            }
        }
        return;
    }
    default: return;
    }
}

void SelectionWorker::checkDeadlines()
{
    const auto now = Clock::now();
    // Reads whose owner stalled past their deadline end; queued ones too.
    for (size_t i = m_jobs.size(); i-- > 1;) {
        if (now < m_jobs[i].deadline) continue;
        ReadResult late;
        late.error = PasteboardReadError::timedOut;
        auto done = std::move(m_jobs[i].done);
        m_jobs.erase(m_jobs.begin() + qsizetype(i));
        if (done) done(late);
    }
    if (!m_jobs.empty() && now >= m_jobs.front().deadline) finishJob(PasteboardReadError::timedOut);
    for (auto it = m_outgoing.begin(); it != m_outgoing.end();) {
        if (now >= it->second.deadline)
            it = m_outgoing.erase(it);
        else
            ++it;
    }
    for (auto it = m_waiters.begin(); it != m_waiters.end();) {
        if (now >= it->deadline) {
            auto done = std::move(it->done);
            it = m_waiters.erase(it);
            if (done) done(false);
        } else {
            ++it;
        }
    }
}

int SelectionWorker::msUntilNextDeadline() const
{
    // Nothing that can time out: sleep until the server or a caller wakes us (an idle process
    // must not wake by itself).
    if (m_jobs.empty() && m_outgoing.empty() && m_waiters.empty()) return -1;
    auto next = Clock::time_point::max();
    for (const Job& job : m_jobs) next = std::min(next, job.deadline);
    for (const auto& [key, out] : m_outgoing) next = std::min(next, out.deadline);
    for (const ReadWaiter& w : m_waiters) next = std::min(next, w.deadline);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    return int(std::clamp<qint64>(ms + 1, 0, 1000));
}
