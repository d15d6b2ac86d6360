#pragma once

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

// The thread that does all selection traffic of the pasteboard on its own connection: converts
// other owners' data (INCR included) within a deadline and a byte limit per read, owns and serves
// our content, and follows owner changes of CLIPBOARD, PRIMARY and XdndSelection through XFixes.
class SelectionWorker {
public:
    enum class Selection { clipboard, primary, drag };

    struct ReadResult {
        bool ok = false;
        std::optional<PasteboardReadError> error;  // why, when not ok
        QStringList offered;                       // the owner's targets, unfiltered
        QStringList targets;                       // the targets read
        QList<QByteArray> data;                    // parallel to targets (empty for a refused target)
        quint32 owner = 0;
    };
    using ReadDone = std::function<void(ReadResult)>;  // runs on the worker thread
    // Runs on the worker thread after an owner change (not our own).
    using OnChange = std::function<void(Selection, qint64 count, quint32 timestamp)>;

    // `onChange` is fixed before the thread starts and kept until it has stopped: the thread may
    // be calling it at any moment in between, so it is never replaced.
    explicit SelectionWorker(OnChange onChange = {});
    // Stops and joins the thread, then tells pending callers that nothing will come. Never on the
    // worker thread itself (a callback must not own its worker).
    ~SelectionWorker();

    bool isRunning() const { return m_running; }

    // Reads: all data targets (after filtering), only the given targets, or only the offer.
    // A read ends once its owner has sent nothing for `timeoutSeconds` (one waiting in the queue:
    // since this call), however long a transfer that keeps coming takes, and as soon as its data,
    // all targets together, would pass `maxBytes`; the transfer under way is then abandoned. Of
    // the items, a target whose data passes its own limit (PasteboardTypes::maxBytesOfTarget) is
    // left out, and the read goes on with the others.
    enum class ReadKind { items, text, offer };
    void read(Selection selection, ReadKind kind, double timeoutSeconds, qsizetype maxBytes, ReadDone done);

    // Takes the selection with this offer (empty offer: owned and empty). Blocks until the server
    // answered; false when the selection could not be taken.
    bool own(Selection selection, const PasteboardTypes::Offer& offer, bool bumpCount);
    // Replaces the offer while we remain owner (no owner change).
    void updateOffer(Selection selection, const PasteboardTypes::Offer& offer);

    // `done(true)` (on the worker thread) once the application that has the focus now has read data
    // of the current offer of CLIPBOARD (a clipboard manager's read does not count); false on timeout
    // or when the offer was replaced.
    void whenRead(double timeoutSeconds, std::function<void(bool)> done);

    qint64 changeCount(Selection s) const { return m_count[int(s)].load(); }
    quint32 ownerTimestamp(Selection s) const { return m_ownerTime[int(s)].load(); }
    quint32 owner(Selection s) const { return m_owner[int(s)].load(); }
    bool ownedByUs(Selection s) const { return m_ours[int(s)].load(); }

private:
    using Clock = std::chrono::steady_clock;

    struct Job {
        Selection selection;
        ReadKind kind;
        Clock::duration patience;    // how long the owner may send nothing
        Clock::time_point deadline;  // patience after the owner's last data (or the call)
        qsizetype maxBytes;
        qsizetype received = 0;  // bytes kept so far, all targets together
        ReadDone done;
        ReadResult result;
        int stage = 0;  // 0: TARGETS, 1: data
        int index = 0;
        QStringList pending;  // targets still to convert
    };
    struct Conversion {
        xcb_atom_t target = XCB_NONE;
        bool incr = false;
        QByteArray data;
    };
    // A property of the requestor window as read (not deleted), if no longer than the bytes the
    // read has left.
    struct Chunk {
        bool exists = false;
        bool tooLarge = false;  // longer than the bytes left: not read, not deleted
        xcb_atom_t type = XCB_NONE;
        QByteArray value;
    };
    struct OutgoingIncr {
        quint32 requestorPid;
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        QByteArray data;
        qsizetype offset = 0;
        bool finished = false;  // the closing zero-length chunk was sent
        Clock::time_point deadline;
        quint64 generation;
    };
    struct ReadWaiter {
        quint64 generation;
        quint32 targetPid;  // the focused application's process when the wait began (0: any reader)
        Clock::time_point deadline;
        std::function<void(bool)> done;
    };

    void run();
    void post(std::function<void()> fn);
    void handleEvent(xcb_generic_event_t* event);
    void startNextJob();
    void convertNext();
    void finishConversion(std::optional<QByteArray> data);
    void finishJob(std::optional<PasteboardReadError> error);
    void abandonConversion();
    // More data than the read may take: the current target is left out when its own limit is what
    // refuses it, else the read ends as too large.
    void refuseTooMuchData();
    void noteProgress();
    xcb_window_t createHiddenWindow();
    Chunk takeProperty(xcb_atom_t property, qsizetype room);
    qsizetype bytesLeft() const;
    // Bytes the current target may still take by its own limit (none: only the read's limit).
    std::optional<qsizetype> targetBytesLeft() const;
    // Whether the target's own limit leaves less room than the read's (too much data then leaves
    // the target out instead of ending the read).
    bool targetLimitBinds() const;
    void serveRequest(const xcb_selection_request_event_t* request);
    void sendIncrChunk(OutgoingIncr& out);
    void contentWasRead(quint64 generation, quint32 readerPid);
    void checkDeadlines();
    int msUntilNextDeadline() const;
    xcb_atom_t selectionAtom(Selection s) const { return m_selAtoms[int(s)]; }
    int selectionIndex(xcb_atom_t atom) const;

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window = XCB_NONE;     // owns our selections
    xcb_window_t m_requestor = XCB_NONE;  // receives other owners' data; replaced when a read is abandoned
    static constexpr size_t kMaxRetiredWindows = 8;
    std::deque<xcb_window_t> m_retired;  // requestors of abandoned reads, oldest first
    xcb_atom_t m_selAtoms[3] = {};
    // One property per conversion in turn, so a late answer to an abandoned conversion is never
    // taken for the current one.
    xcb_atom_t m_properties[8] = {};
    int m_nextProperty = 0;
    xcb_atom_t m_property = XCB_NONE;  // of the current conversion
    quint8 m_xfixesEvent = 0;
    quint32 m_maxChunk = 256 * 1024;
    int m_wakeFd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    bool m_running = false;

    std::mutex m_queueMutex;
    std::deque<std::function<void()>> m_queue;

    // Worker-thread state.
    std::deque<Job> m_jobs;
    std::optional<Conversion> m_conversion;
    PasteboardTypes::Offer m_offers[3];
    quint64 m_generation = 0;  // of the CLIPBOARD offer
    std::map<std::pair<xcb_window_t, xcb_atom_t>, OutgoingIncr> m_outgoing;
    std::deque<ReadWaiter> m_waiters;
    int m_pendingSelf[3] = {};

    std::atomic<qint64> m_count[3] = {};
    std::atomic<quint32> m_ownerTime[3] = {};
    std::atomic<quint32> m_owner[3] = {};
    std::atomic<bool> m_ours[3] = {};
    const OnChange m_onChange;
};
