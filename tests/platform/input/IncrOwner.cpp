// A CLIPBOARD owner for the end-to-end tests that serves one target (UTF8_STRING unless --target
// names another) incrementally (INCR), with the size, announced size, chunk size and pace the test
// asks for, chunks that never end, or a transfer that stops sending after N bytes.
//   quivyx_incr_owner [--target T] [--size N] [--announce N] [--chunk N] [--interval-ms N]
//                     [--forever] [--stall-after N]
// It prints "ready" once it owns CLIPBOARD, "request" for each request of its data, "sent N" after
// each chunk (N: bytes so far) and "done" after the closing chunk. Byte i is 'a' + i % 26.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <poll.h>

namespace {
using Clock = std::chrono::steady_clock;

struct Transfer {
    xcb_atom_t property;
    xcb_atom_t type;
    long long sent = 0;
    bool due = false;  // the reader took the last chunk: the next one goes out at `next`
    Clock::time_point next;
};

xcb_connection_t* c;

xcb_atom_t atom(const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    free(r);
    return a;
}

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv)
{
    long long size = 1 << 20, announce = -1, chunk = 65536, intervalMs = 0, stallAfter = -1;
    bool forever = false;
    std::string target = "UTF8_STRING";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&] { return i + 1 < argc ? std::atoll(argv[++i]) : 0; };
        if (arg == "--size")
            size = value();
        else if (arg == "--announce")
            announce = value();
        else if (arg == "--chunk")
            chunk = value();
        else if (arg == "--interval-ms")
            intervalMs = value();
        else if (arg == "--forever")
            forever = true;
        else if (arg == "--stall-after")
            stallAfter = value();
        else if (arg == "--target" && i + 1 < argc)
            target = argv[++i];
    }
    if (announce < 0) announce = size;

    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atom("CLIPBOARD"), targets = atom("TARGETS"), data = atom(target.c_str()),
                     incr = atom("INCR");
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const bool owned = owner && owner->owner == window;
    free(owner);
    if (!owned) return 1;
    say("ready");

    std::vector<char> bytes(static_cast<size_t>(chunk));
    std::map<xcb_window_t, Transfer> transfers;
    auto sendChunk = [&](xcb_window_t requestor, Transfer& t) {
        const long long n = forever ? chunk : std::min(chunk, size - t.sent);
        for (long long i = 0; i < n; ++i) bytes[size_t(i)] = char('a' + (t.sent + i) % 26);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, t.property, t.type, 8, uint32_t(n), bytes.data());
        t.sent += n;
        t.due = false;
        xcb_flush(c);
        if (n == 0) {
            say("done");
            transfers.erase(requestor);
        } else {
            say("sent " + std::to_string(t.sent));
        }
    };

    const int fd = xcb_get_file_descriptor(c);
    for (;;) {
        int timeout = -1;
        const auto now = Clock::now();
        for (const auto& [w, t] : transfers)
            if (t.due) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.next - now).count();
                timeout = int(std::max<long long>(0, timeout < 0 ? ms : std::min<long long>(timeout, ms)));
            }
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, timeout);
        for (auto it = transfers.begin(); it != transfers.end();) {
            auto current = it++;
            if (current->second.due && Clock::now() >= current->second.next) sendChunk(current->first, current->second);
        }
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            switch (e->response_type & 0x7f) {
            case XCB_SELECTION_REQUEST: {
                auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
                xcb_selection_notify_event_t n = {};
                n.response_type = XCB_SELECTION_NOTIFY;
                n.time = r->time;
                n.requestor = r->requestor;
                n.selection = r->selection;
                n.target = r->target;
                n.property = XCB_NONE;
                if (r->target == targets) {
                    const xcb_atom_t list[] = {targets, data};
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, XCB_ATOM_ATOM, 32, 2,
                                        list);
                    n.property = r->property;
                } else if (r->target == data) {
                    say("request");
                    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c, r->requestor, XCB_CW_EVENT_MASK, &mask);
                    const uint32_t lowerBound = uint32_t(announce);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, incr, 32, 1, &lowerBound);
                    transfers[r->requestor] = Transfer{r->property, data};
                    n.property = r->property;
                }
                xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
                xcb_flush(c);
                break;
            }
            case XCB_PROPERTY_NOTIFY: {
                auto* pn = reinterpret_cast<xcb_property_notify_event_t*>(e);
                auto it = transfers.find(pn->window);
                const bool stalled = it != transfers.end() && stallAfter >= 0 && it->second.sent >= stallAfter;
                if (it != transfers.end() && pn->atom == it->second.property && pn->state == XCB_PROPERTY_DELETE &&
                    !stalled) {
                    it->second.due = true;
                    it->second.next = Clock::now() + std::chrono::milliseconds(it->second.sent ? intervalMs : 0);
                }
                break;
            }
            case XCB_SELECTION_CLEAR: free(e); return 0;
            default: break;  // errors included: a reader may go away at any time
            }
            free(e);
        }
        if (xcb_connection_has_error(c)) return 1;
    }
}
