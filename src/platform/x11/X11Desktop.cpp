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
Reply<T> reply(T* value)
{
    return Reply<T>(value, &std::free);
}

xcb_atom_t atom(const char* name)
{
    return X11Connection::atom(name);
}

std::optional<quint32> cardinal(xcb_connection_t* c, xcb_window_t window, const char* name)
{
    auto p = X11Connection::property(c, window, atom(name), XCB_ATOM_CARDINAL);
    if (!p || p->values32().isEmpty()) return std::nullopt;
    return p->values32().first();
}

// One property of a pipelined request: sent with the others, read after all were sent.
struct PendingProperty {
    xcb_get_property_cookie_t cookie;
    PendingProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t longs)
        : cookie(xcb_get_property(c, 0, window, property, type, 0, longs))
    {}
    struct Value {
        xcb_atom_t type = XCB_NONE;
        QByteArray bytes;
        QList<quint32> values32;
    };
    std::optional<Value> take(xcb_connection_t* c)
    {
        auto r = reply(xcb_get_property_reply(c, cookie, nullptr));
        if (!r || r->type == XCB_NONE) return std::nullopt;
        Value value;
        value.type = r->type;
        const int length = xcb_get_property_value_length(r.get());
        value.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())), length);
        if (r->format == 32) {
            const auto* words = reinterpret_cast<const quint32*>(value.bytes.constData());
            for (int i = 0; i < length / 4; ++i) value.values32 << words[i];
        }
        while (value.bytes.endsWith('\0')) value.bytes.chop(1);
        return value;
    }
};

// The window with WM_STATE in or below a top-level window; each level of the tree is one round trip.
xcb_window_t findClient(xcb_connection_t* c, xcb_window_t topLevel, int depth = 0)
{
    const xcb_atom_t wmState = atom("WM_STATE");
    PendingProperty own(c, topLevel, wmState, XCB_ATOM_ANY, 0);
    auto treeCookie = xcb_query_tree(c, topLevel);
    const bool managed = own.take(c).has_value();
    auto tree = reply(xcb_query_tree_reply(c, treeCookie, nullptr));
    if (managed) return topLevel;
    if (!tree || depth > 3) return XCB_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<PendingProperty> states;
    states.reserve(count);
    for (int i = 0; i < count; ++i) states.emplace_back(c, children[i], wmState, XCB_ATOM_ANY, 0);
    xcb_window_t found = XCB_NONE;
    for (int i = count - 1; i >= 0; --i) {
        if (states[i].take(c) && !found) found = children[i];
    }
    if (found) return found;
    for (int i = count - 1; i >= 0; --i)
        if (xcb_window_t deeper = findClient(c, children[i], depth + 1)) return deeper;
    return XCB_NONE;
}

std::optional<QRect> rootGeometry(xcb_connection_t* c, xcb_window_t window)
{
    auto geometry = reply(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry) return std::nullopt;
    auto translated = reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, X11Connection::screen(c)->root, 0, 0), nullptr));
    if (!translated) return std::nullopt;
    return QRect(translated->dst_x, translated->dst_y, geometry->width, geometry->height);
}

}  // namespace

qint32 pidOf(xcb_connection_t* c, xcb_window_t window)
{
    if (auto pid = cardinal(c, window, "_NET_WM_PID"); pid && *pid > 0) return qint32(*pid);
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto ids = reply(xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
    if (!ids) return -1;
    for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        if (it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID &&
            xcb_res_client_id_value_value_length(it.data) > 0) {
            return qint32(*xcb_res_client_id_value_value(it.data));
        }
    }
    return -1;
}

std::optional<QRect> frameOf(xcb_connection_t* c, xcb_window_t client)
{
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

namespace {
std::optional<Window> describeWith(xcb_connection_t* c, xcb_window_t topLevel,
                                   const xcb_get_window_attributes_reply_t& attributes, bool requireViewable)
{
    if (attributes._class == XCB_WINDOW_CLASS_INPUT_ONLY) return std::nullopt;
    if (requireViewable && attributes.map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    Window window;
    window.topLevel = topLevel;
    window.overrideRedirect = attributes.override_redirect;
    const xcb_window_t client = window.overrideRedirect ? topLevel : findClient(c, topLevel);
    window.managed = client != XCB_NONE && !window.overrideRedirect;
    window.client = client ? client : topLevel;
    const xcb_window_t w = window.client;
    const xcb_window_t root = X11Connection::screen(c)->root;

    // Everything else in one round trip.
    PendingProperty types(c, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32);
    PendingProperty states(c, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32);
    PendingProperty desktop(c, w, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 1);
    PendingProperty currentDesktop(c, root, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 1);
    PendingProperty frameExtents(c, w, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    PendingProperty gtkExtents(c, w, atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    PendingProperty opacity(c, w, atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 1);
    PendingProperty frameOpacity(c, topLevel, atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 1);
    PendingProperty netName(c, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 1024);
    PendingProperty wmName(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 1024);
    PendingProperty pid(c, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 1);
    PendingProperty wmClass(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
    auto geometryCookie = xcb_get_geometry(c, w);
    auto translateCookie = xcb_translate_coordinates(c, w, root, 0, 0);

    const QList<quint32> typeList = types.take(c).value_or(PendingProperty::Value{}).values32;
    const QList<quint32> stateList = states.take(c).value_or(PendingProperty::Value{}).values32;
    const auto desktopValue = desktop.take(c);
    const auto currentValue = currentDesktop.take(c);
    const auto extents = frameExtents.take(c);
    const auto gtk = gtkExtents.take(c);
    auto alpha = opacity.take(c);
    const auto frameAlpha = frameOpacity.take(c);
    const auto title = netName.take(c);
    const auto legacyTitle = wmName.take(c);
    const auto pidValue = pid.take(c);
    const auto classValue = wmClass.take(c);
    auto geometry = reply(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    auto translated = reply(xcb_translate_coordinates_reply(c, translateCookie, nullptr));

    if (typeList.contains(atom("_NET_WM_WINDOW_TYPE_DESKTOP"))) return std::nullopt;
    if (stateList.contains(atom("_NET_WM_STATE_HIDDEN"))) return std::nullopt;
    // Only the current desktop (windows on all desktops say 0xFFFFFFFF).
    if (desktopValue && currentValue && !desktopValue->values32.isEmpty() && !currentValue->values32.isEmpty()) {
        const quint32 on = desktopValue->values32.first();
        if (on != 0xFFFFFFFFu && on != currentValue->values32.first()) return std::nullopt;
    }

    static const char* const popupTypes[] = {"_NET_WM_WINDOW_TYPE_POPUP_MENU",   "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                                             "_NET_WM_WINDOW_TYPE_MENU",         "_NET_WM_WINDOW_TYPE_TOOLTIP",
                                             "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_COMBO",
                                             "_NET_WM_WINDOW_TYPE_DND"};
    static const char* const floatingTypes[] = {"_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR",
                                                "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_SPLASH"};
    bool popup = window.overrideRedirect;
    for (const char* name : popupTypes) popup = popup || typeList.contains(atom(name));
    bool floating = stateList.contains(atom("_NET_WM_STATE_ABOVE"));
    for (const char* name : floatingTypes) floating = floating || typeList.contains(atom(name));
    window.layer = popup ? 101 : floating ? 3 : 0;
    window.normalType = !popup && !floating;

    if (!geometry || !translated) return std::nullopt;
    QRect frame(translated->dst_x, translated->dst_y, geometry->width, geometry->height);
    if (window.managed) {
        // Window-manager decorations grow the frame; client-side shadows are not part of it.
        if (extents && extents->values32.size() == 4) {
            const auto& v = extents->values32;
            frame = frame.adjusted(-int(v[0]), -int(v[2]), int(v[1]), int(v[3]));
            window.decorationTop = int(v[2]);
        }
        if (gtk && gtk->values32.size() == 4) {
            const auto& v = gtk->values32;
            frame = frame.adjusted(int(v[0]), int(v[2]), -int(v[1]), -int(v[3]));
        }
    }
    window.frame = frame;
    if (!alpha) alpha = frameAlpha;
    window.alpha = alpha && !alpha->values32.isEmpty() ? double(alpha->values32.first()) / double(0xFFFFFFFFu) : 1.0;
    if (title && !title->bytes.isEmpty()) {
        window.title = QString::fromUtf8(title->bytes);
    } else if (legacyTitle) {
        window.title = legacyTitle->type == atom("UTF8_STRING") ? QString::fromUtf8(legacyTitle->bytes)
                                                                : QString::fromLatin1(legacyTitle->bytes);
    }
    if (pidValue && !pidValue->values32.isEmpty() && pidValue->values32.first() > 0)
        window.pid = qint32(pidValue->values32.first());
    else
        window.pid = pidOf(c, w);  // X-Resource
    if (classValue) {
        const QList<QByteArray> parts = classValue->bytes.split('\0');
        window.wmInstance = QString::fromLocal8Bit(parts.value(0));
        window.wmClass = QString::fromLocal8Bit(parts.value(1));
    }
    return window;
}
}  // namespace

std::optional<Window> describe(xcb_connection_t* c, xcb_window_t topLevel, bool requireViewable)
{
    auto attributes = reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, topLevel), nullptr));
    if (!attributes) return std::nullopt;
    return describeWith(c, topLevel, *attributes, requireViewable);
}

std::optional<QList<Window>> stackedWindows(xcb_connection_t* c)
{
    if (!c) return std::nullopt;
    xcb_screen_t* screen = X11Connection::screen(c);
    auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr));
    if (!tree) return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // The attributes of every top-level window in one round trip: most are not viewable.
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(count);
    for (int i = 0; i < count; ++i) cookies.push_back(xcb_get_window_attributes(c, children[i]));
    std::vector<Reply<xcb_get_window_attributes_reply_t>> attributes;
    attributes.reserve(count);
    for (int i = 0; i < count; ++i)
        attributes.push_back(reply(xcb_get_window_attributes_reply(c, cookies[i], nullptr)));
    QList<Window> windows;
    for (int i = count - 1; i >= 0; --i) {  // the tree lists bottom to top
        if (!attributes[i] || attributes[i]->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        if (auto window = describeWith(c, children[i], *attributes[i], true)) {
            if (window->frame.width() <= 1 && window->frame.height() <= 1) continue;
            windows.append(*window);
        }
    }
    return windows;
}

namespace {
// The window manager's list of managed clients, bottom to top; none when it publishes no list.
std::optional<QList<xcb_window_t>> publishedClientList(xcb_connection_t* c)
{
    auto p =
        X11Connection::property(c, X11Connection::screen(c)->root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (!p) p = X11Connection::property(c, X11Connection::screen(c)->root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (!p) return std::nullopt;
    QList<xcb_window_t> list;
    for (quint32 w : p->values32()) list.append(w);
    return list;
}
}  // namespace

xcb_window_t activeClient(xcb_connection_t* c)
{
    if (!c) return XCB_NONE;
    auto p = X11Connection::property(c, X11Connection::screen(c)->root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (p && !p->values32().isEmpty() && p->values32().first() != XCB_NONE) {
        const xcb_window_t active = p->values32().first();
        // Until the window manager catches up with a closed window, the property still names its
        // id, which the X server may already have given to a new window it does not manage yet.
        const auto managed = publishedClientList(c);
        return !managed || managed->contains(active) ? active : XCB_NONE;
    }
    return X11Connection::focusedClientWindow(c);
}

QList<xcb_window_t> clientList(xcb_connection_t* c)
{
    if (!c) return {};
    return publishedClientList(c).value_or(QList<xcb_window_t>{});
}

QString executableOf(qint32 pid)
{
    if (pid <= 0) return {};
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

std::optional<Identity> identify(xcb_connection_t* c, qint32 pid, xcb_window_t client)
{
    auto& entries = DesktopEntries::shared();
    std::optional<DesktopEntries::Entry> entry;
    QString windowClass;
    if (c && client) {
        PendingProperty gtkProperty(c, client, atom("_GTK_APPLICATION_ID"), atom("UTF8_STRING"), 256);
        PendingProperty kdeProperty(c, client, atom("_KDE_NET_WM_DESKTOP_FILE"), atom("UTF8_STRING"), 1024);
        PendingProperty classProperty(c, client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
        const auto gtkValue = gtkProperty.take(c);
        const auto kdeValue = kdeProperty.take(c);
        const auto classValue = classProperty.take(c);
        const QString gtkId = gtkValue ? QString::fromUtf8(gtkValue->bytes) : QString();
        if (!gtkId.isEmpty()) entry = entries.byId(gtkId);
        if (!entry && kdeValue && !kdeValue->bytes.isEmpty()) {
            const QString kdeFile = QString::fromUtf8(kdeValue->bytes);
            entry = kdeFile.startsWith(QLatin1Char('/')) ? entries.byPath(kdeFile) : entries.byId(kdeFile);
        }
        const QList<QByteArray> parts = classValue ? classValue->bytes.split('\0') : QList<QByteArray>{};
        const QString instance = QString::fromLocal8Bit(parts.value(0));
        const QString cls = QString::fromLocal8Bit(parts.value(1));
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
