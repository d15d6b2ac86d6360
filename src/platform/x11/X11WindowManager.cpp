#include "platform/x11/X11WindowManager.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Window properties go over Qt's own connection, so they reach a window before Qt maps it.
xcb_connection_t* windowPropertyConnection()
{
    return X11Connection::isQtConnection() ? X11Connection::gui() : nullptr;
}
}  // namespace

bool X11WindowManager::compositorRunning()
{
    xcb_connection_t* c = windowPropertyConnection();
    if (!c) return false;
    // The owner of _NET_WM_CM_S0 blends translucent windows.
    const xcb_atom_t selection = X11Connection::atom("_NET_WM_CM_S0");
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool running = owner && owner->owner != XCB_NONE;
    free(owner);
    return running;
}

namespace {
bool x11WindowManagerSupports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t hint)
{
    const xcb_atom_t supported = X11Connection::atom("_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE || hint == XCB_ATOM_NONE) return false;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
    if (!reply) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = reply->format == 32 ? xcb_get_property_value_length(reply) / 4 : 0;
    const bool found = std::find(atoms, atoms + count, hint) != atoms + count;
    free(reply);
    return found;
}
}  // namespace

bool X11WindowManager::activateWindow(quint32 windowNumber, quint32 userTime)
{
    xcb_connection_t* c = windowPropertyConnection();
    if (!c || !windowNumber) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t active = X11Connection::atom("_NET_ACTIVE_WINDOW");
    // Without a window manager (or one without EWMH) there is nobody to ask.
    if (!x11WindowManagerSupports(c, root, active)) return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = windowNumber;
    event.type = active;
    event.data.data32[0] = 1;  // source: a normal application
    event.data.data32[1] = userTime;
    event.data.data32[2] = XCB_NONE;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

void X11WindowManager::showOnAllDesktops(quint32 windowNumber)
{
    xcb_connection_t* c = windowPropertyConnection();
    if (!c || !windowNumber) return;
    const xcb_window_t w = windowNumber;
    const uint32_t all = 0xFFFFFFFF;
    const xcb_atom_t desktop = X11Connection::atom("_NET_WM_DESKTOP");
    const xcb_atom_t state = X11Connection::atom("_NET_WM_STATE");
    const xcb_atom_t sticky = X11Connection::atom("_NET_WM_STATE_STICKY");
    // The properties serve a window the window manager has not managed yet; once it manages one it
    // owns them and takes changes only as requests to the root window.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, desktop, XCB_ATOM_CARDINAL, 32, 1, &all);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, w, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto request = [&](xcb_atom_t type, std::array<uint32_t, 5> data) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = type;
        std::copy(data.begin(), data.end(), event.data.data32);
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    };
    request(desktop, {all, 1, 0, 0, 0});          // source: a normal application
    request(state, {1, sticky, XCB_NONE, 1, 0});  // _NET_WM_STATE_ADD
    xcb_flush(c);
}

void X11WindowManager::setKeepAbove(quint32 windowNumber, bool above)
{
    xcb_connection_t* c = windowPropertyConnection();
    if (!c || !windowNumber) return;
    const xcb_window_t w = windowNumber;
    const xcb_atom_t state = X11Connection::atom("_NET_WM_STATE");
    const xcb_atom_t aboveAtom = X11Connection::atom("_NET_WM_STATE_ABOVE");
    if (state == XCB_ATOM_NONE || aboveAtom == XCB_ATOM_NONE) return;
    // A window not managed yet is mapped with the state its property names.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    atoms.erase(std::remove(atoms.begin(), atoms.end(), aboveAtom), atoms.end());
    if (above) atoms.push_back(aboveAtom);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.data());
    // A managed window's state changes only at the window manager's hand.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = state;
    event.data.data32[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    event.data.data32[1] = aboveAtom;
    event.data.data32[2] = XCB_NONE;
    event.data.data32[3] = 1;  // source: a normal application
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}
