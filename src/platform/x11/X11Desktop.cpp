#include "platform/x11/X11Desktop.h"

#include "platform/x11/DesktopEntries.h"
#include "platform/x11/X11Connection.h"

#include <QFile>
#include <QFileInfo>

#include <xcb/res.h>

#include <cstdlib>
#include <memory>

namespace X11Desktop {
namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T>
Reply<T> reply(T* value) { return Reply<T>(value, &std::free); }

xcb_atom_t atom(const char* name) { return X11Connection::atom(name); }

std::optional<quint32> cardinal(xcb_connection_t* c, xcb_window_t window, const char* name) {
    auto p = X11Connection::property(c, window, atom(name), XCB_ATOM_CARDINAL);
    if (!p || p->values32().isEmpty()) return std::nullopt;
    return p->values32().first();
}

QList<quint32> atoms(xcb_connection_t* c, xcb_window_t window, const char* name) {
    auto p = X11Connection::property(c, window, atom(name), XCB_ATOM_ATOM);
    return p ? p->values32() : QList<quint32>{};
}

QString text(xcb_connection_t* c, xcb_window_t window, const char* name, xcb_atom_t type) {
    auto p = X11Connection::property(c, window, atom(name), type);
    if (!p) return {};
    QByteArray value = p->value;
    while (value.endsWith('\0')) value.chop(1);
    return type == XCB_ATOM_STRING ? QString::fromLatin1(value) : QString::fromUtf8(value);
}

QString titleOf(xcb_connection_t* c, xcb_window_t window) {
    QString title = text(c, window, "_NET_WM_NAME", atom("UTF8_STRING"));
    if (title.isEmpty()) {
        auto p = X11Connection::property(c, window, XCB_ATOM_WM_NAME);
        if (p) {
            QByteArray value = p->value;
            while (value.endsWith('\0')) value.chop(1);
            title = p->type == atom("UTF8_STRING") ? QString::fromUtf8(value) : QString::fromLatin1(value);
        }
    }
    return title;
}

bool hasWMState(xcb_connection_t* c, xcb_window_t window) {
    return X11Connection::property(c, window, atom("WM_STATE")).has_value();
}

// The window with WM_STATE in or below a top-level window.
xcb_window_t findClient(xcb_connection_t* c, xcb_window_t topLevel, int depth = 0) {
    if (hasWMState(c, topLevel)) return topLevel;
    if (depth > 3) return XCB_NONE;
    auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, topLevel), nullptr));
    if (!tree) return XCB_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = count - 1; i >= 0; --i)
        if (hasWMState(c, children[i])) return children[i];
    for (int i = count - 1; i >= 0; --i)
        if (xcb_window_t found = findClient(c, children[i], depth + 1)) return found;
    return XCB_NONE;
}

std::optional<QRect> rootGeometry(xcb_connection_t* c, xcb_window_t window) {
    auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry) return std::nullopt;
    auto translated = reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, X11Connection::screen(c)->root, 0, 0), nullptr));
    if (!translated) return std::nullopt;
    return QRect(translated->dst_x, translated->dst_y, geometry->width, geometry->height);
}

}  // namespace

qint32 pidOf(xcb_connection_t* c, xcb_window_t window) {
    if (auto pid = cardinal(c, window, "_NET_WM_PID"); pid && *pid > 0) return qint32(*pid);
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto ids = reply(xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
    if (!ids) return -1;
    for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        if (it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID && xcb_res_client_id_value_value_length(it.data) > 0) {
            return qint32(*xcb_res_client_id_value_value(it.data));
        }
    }
    return -1;
}

std::optional<QRect> frameOf(xcb_connection_t* c, xcb_window_t client) {
    auto rect = rootGeometry(c, client);
    if (!rect) return std::nullopt;
    // Window-manager decorations grow the frame; client-side shadows are not part of it.
    if (auto p = X11Connection::property(c, client, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL)) {
        const auto v = p->values32();
        if (v.size() == 4) rect = rect->adjusted(-int(v[0]), -int(v[2]), int(v[1]), int(v[3]));
    }
    if (auto p = X11Connection::property(c, client, atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL)) {
        const auto v = p->values32();
        if (v.size() == 4) rect = rect->adjusted(int(v[0]), int(v[2]), -int(v[1]), -int(v[3]));
    }
    return rect;
}

std::optional<Window> describe(xcb_connection_t* c, xcb_window_t topLevel, bool requireViewable) {
    auto attributes = reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, topLevel), nullptr));
    if (!attributes) return std::nullopt;
    if (attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) return std::nullopt;
    if (requireViewable && attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    Window window;
    window.topLevel = topLevel;
    window.overrideRedirect = attributes->override_redirect;
    xcb_window_t client = window.overrideRedirect ? topLevel : findClient(c, topLevel);
    window.managed = client != XCB_NONE && hasWMState(c, client);
    window.client = client ? client : topLevel;

    const QList<quint32> types = atoms(c, window.client, "_NET_WM_WINDOW_TYPE");
    if (types.contains(atom("_NET_WM_WINDOW_TYPE_DESKTOP"))) return std::nullopt;
    const QList<quint32> states = atoms(c, window.client, "_NET_WM_STATE");
    if (states.contains(atom("_NET_WM_STATE_HIDDEN"))) return std::nullopt;

    // Only the current desktop (windows on all desktops say 0xFFFFFFFF).
    if (auto desktop = cardinal(c, window.client, "_NET_WM_DESKTOP")) {
        auto current = cardinal(c, X11Connection::screen(c)->root, "_NET_CURRENT_DESKTOP");
        if (current && *desktop != 0xFFFFFFFFu && *desktop != *current) return std::nullopt;
    }

    static const char* const popupTypes[] = {"_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                                             "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP",
                                             "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_COMBO",
                                             "_NET_WM_WINDOW_TYPE_DND"};
    static const char* const floatingTypes[] = {"_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR",
                                                "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_SPLASH"};
    bool popup = window.overrideRedirect;
    for (const char* name : popupTypes) popup = popup || types.contains(atom(name));
    bool floating = states.contains(atom("_NET_WM_STATE_ABOVE"));
    for (const char* name : floatingTypes) floating = floating || types.contains(atom(name));
    window.layer = popup ? 101 : floating ? 3 : 0;
    window.normalType = !popup && !floating;

    std::optional<QRect> frame;
    if (window.managed && !window.overrideRedirect) frame = frameOf(c, window.client);
    if (!frame) frame = rootGeometry(c, topLevel);
    if (!frame) return std::nullopt;
    window.frame = *frame;

    auto opacity = cardinal(c, window.client, "_NET_WM_WINDOW_OPACITY");
    if (!opacity) opacity = cardinal(c, topLevel, "_NET_WM_WINDOW_OPACITY");
    window.alpha = opacity ? double(*opacity) / double(0xFFFFFFFFu) : 1.0;
    window.title = titleOf(c, window.client);
    window.pid = pidOf(c, window.client);
    auto [instance, windowClass] = X11Connection::wmClass(c, window.client);
    window.wmInstance = instance;
    window.wmClass = windowClass;
    return window;
}

std::optional<QList<Window>> stackedWindows(xcb_connection_t* c) {
    if (!c) return std::nullopt;
    xcb_screen_t* screen = X11Connection::screen(c);
    auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr));
    if (!tree) return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    QList<Window> windows;
    for (int i = count - 1; i >= 0; --i) {  // the tree lists bottom to top
        if (auto window = describe(c, children[i])) {
            if (window->frame.width() <= 1 && window->frame.height() <= 1) continue;
            windows.append(*window);
        }
    }
    return windows;
}

xcb_window_t activeClient(xcb_connection_t* c) {
    if (!c) return XCB_NONE;
    auto p = X11Connection::property(c, X11Connection::screen(c)->root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (p && !p->values32().isEmpty() && p->values32().first() != XCB_NONE) return p->values32().first();
    return X11Connection::focusedClientWindow(c);
}

QList<xcb_window_t> clientList(xcb_connection_t* c) {
    QList<xcb_window_t> list;
    if (!c) return list;
    auto p = X11Connection::property(c, X11Connection::screen(c)->root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (!p) p = X11Connection::property(c, X11Connection::screen(c)->root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (p) for (quint32 w : p->values32()) list.append(w);
    return list;
}

QString executableOf(qint32 pid) {
    if (pid <= 0) return {};
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

std::optional<Identity> identify(xcb_connection_t* c, qint32 pid, xcb_window_t client) {
    auto& entries = DesktopEntries::shared();
    std::optional<DesktopEntries::Entry> entry;
    QString windowClass;
    if (c && client) {
        const QString gtkId = text(c, client, "_GTK_APPLICATION_ID", atom("UTF8_STRING"));
        if (!gtkId.isEmpty()) entry = entries.byId(gtkId);
        if (!entry) {
            QString kdeFile = text(c, client, "_KDE_NET_WM_DESKTOP_FILE", atom("UTF8_STRING"));
            if (!kdeFile.isEmpty()) entry = kdeFile.startsWith(QLatin1Char('/')) ? entries.byPath(kdeFile) : entries.byId(kdeFile);
        }
        auto [instance, cls] = X11Connection::wmClass(c, client);
        windowClass = cls.isEmpty() ? instance : cls;
        if (!entry) entry = entries.byWMClass(instance, cls);
        if (!entry && !gtkId.isEmpty()) {
            // An application id without an installed entry still names the application.
            return Identity{gtkId, windowClass.isEmpty() ? gtkId : windowClass, {}, {}};
        }
    }
    if (!entry && pid > 0) entry = entries.byExecutable(executableOf(pid));
    if (entry) return Identity{entry->id, entry->name, entry->path, entry->icon};
    if (!windowClass.isEmpty()) return Identity{windowClass, windowClass, {}, {}};
    // A window without WM_CLASS: its program still names it.
    if (c && client && pid > 0) {
        const QString program = QFileInfo(executableOf(pid)).fileName();
        if (!program.isEmpty()) return Identity{program, program, {}, {}};
    }
    return std::nullopt;
}

}  // namespace X11Desktop
