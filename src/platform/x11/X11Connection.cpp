#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QThread>

#include <xcb/res.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
std::mutex g_mutex;
QHash<QByteArray, xcb_atom_t> g_atoms;
QHash<xcb_atom_t, QByteArray> g_names;

QRect g_primary;    // guarded by g_mutex
qreal g_dpr = 1.0;  // guarded by g_mutex

bool onQtXcb()
{
    return qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb");
}

xcb_connection_t* qtConnection()
{
    if (!onQtXcb()) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_connection_t* privateConnection()
{
    static xcb_connection_t* c = []() -> xcb_connection_t* {
        if (!std::getenv("DISPLAY")) return nullptr;
        xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn)) {
            xcb_disconnect(conn);
            return nullptr;
        }
        return conn;
    }();
    return c;
}

bool isMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}
}  // namespace

xcb_connection_t* X11Connection::gui()
{
    if (auto* c = qtConnection()) return c;
    return privateConnection();
}

bool X11Connection::isQtConnection()
{
    return qtConnection() != nullptr;
}

xcb_screen_t* X11Connection::screen(xcb_connection_t* c)
{
    if (!c) return nullptr;
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

xcb_window_t X11Connection::root()
{
    xcb_screen_t* s = screen(gui());
    return s ? s->root : XCB_NONE;
}

xcb_connection_t* X11Connection::open()
{
    if (!std::getenv("DISPLAY")) return nullptr;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    return c;
}

xcb_atom_t X11Connection::atom(const char* name)
{
    {
        std::lock_guard lock(g_mutex);
        auto it = g_atoms.constFind(QByteArray(name));
        if (it != g_atoms.constEnd()) return *it;
    }
    xcb_connection_t* c = gui();
    if (!c) return XCB_NONE;
    auto cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply) return XCB_NONE;
    const xcb_atom_t a = reply->atom;
    free(reply);
    std::lock_guard lock(g_mutex);
    g_atoms.insert(QByteArray(name), a);
    g_names.insert(a, QByteArray(name));
    return a;
}

QByteArray X11Connection::atomName(xcb_atom_t a)
{
    if (a == XCB_NONE) return {};
    {
        std::lock_guard lock(g_mutex);
        auto it = g_names.constFind(a);
        if (it != g_names.constEnd()) return *it;
    }
    xcb_connection_t* c = gui();
    if (!c) return {};
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
    if (!reply) return {};
    QByteArray name(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    free(reply);
    std::lock_guard lock(g_mutex);
    g_names.insert(a, name);
    g_atoms.insert(name, a);
    return name;
}

QList<quint32> X11Connection::Property::values32() const
{
    QList<quint32> out;
    if (format != 32) return out;
    const auto* p = reinterpret_cast<const quint32*>(value.constData());
    for (qsizetype i = 0; i < value.size() / 4; ++i) out.append(p[i]);
    return out;
}

std::optional<X11Connection::Property> X11Connection::property(xcb_connection_t* c, xcb_window_t window,
                                                               xcb_atom_t prop, xcb_atom_t type, bool deleteAfter)
{
    if (!c || !window) return std::nullopt;
    Property result;
    uint32_t offset = 0;
    bool any = false;
    for (;;) {
        auto cookie = xcb_get_property(c, deleteAfter ? 1 : 0, window, prop, type, offset, 1 << 20);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
        if (!reply) return any ? std::optional(result) : std::nullopt;
        if (reply->type == XCB_NONE) {
            free(reply);
            return any ? std::optional(result) : std::nullopt;
        }
        any = true;
        result.type = reply->type;
        result.format = reply->format;
        const int len = xcb_get_property_value_length(reply);
        result.value.append(static_cast<const char*>(xcb_get_property_value(reply)), len);
        offset += uint32_t(len / 4);
        const bool more = reply->bytes_after > 0;
        free(reply);
        if (!more) break;
    }
    return result;
}

std::pair<QString, QString> X11Connection::wmClass(xcb_connection_t* c, xcb_window_t window)
{
    auto p = property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!p) return {};
    const QList<QByteArray> parts = p->value.split('\0');
    return {QString::fromLocal8Bit(parts.value(0)), QString::fromLocal8Bit(parts.value(1))};
}

xcb_window_t X11Connection::clientWindowFor(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_atom_t wmState = atom("WM_STATE");
    xcb_window_t w = window;
    const xcb_window_t rootWindow = screen(c) ? screen(c)->root : XCB_NONE;
    // Up the tree to a window with WM_STATE (or a child of the root).
    for (int depth = 0; w && w != rootWindow && depth < 32; ++depth) {
        if (property(c, w, wmState)) return w;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!tree) break;
        const xcb_window_t parent = tree->parent;
        free(tree);
        if (parent == rootWindow) break;
        w = parent;
    }
    // Down from a frame: the first child with WM_STATE.
    std::function<xcb_window_t(xcb_window_t, int)> down = [&](xcb_window_t from, int depth) -> xcb_window_t {
        if (depth > 3) return XCB_NONE;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, from), nullptr);
        if (!tree) return XCB_NONE;
        const int n = xcb_query_tree_children_length(tree);
        const xcb_window_t* children = xcb_query_tree_children(tree);
        QList<xcb_window_t> list(children, children + n);
        free(tree);
        for (xcb_window_t child : list)
            if (property(c, child, wmState)) return child;
        for (xcb_window_t child : list)
            if (xcb_window_t found = down(child, depth + 1)) return found;
        return XCB_NONE;
    };
    if (w && !property(c, w, wmState))
        if (xcb_window_t found = down(w, 0)) return found;
    return w ? w : window;
}

quint32 X11Connection::clientPid(xcb_connection_t* c, xcb_window_t window)
{
    if (!c || !window) return 0;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_res_id);
    if (!ext || !ext->present) return 0;
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    xcb_res_query_client_ids_reply_t* reply =
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr);
    if (!reply) return 0;
    quint32 pid = 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(it.data) >= 1) {
            pid = *xcb_res_client_id_value_value(it.data);
            break;
        }
    }
    free(reply);
    return pid;
}

xcb_window_t X11Connection::focusedClientWindow(xcb_connection_t* c)
{
    if (!c) return XCB_NONE;
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!reply) return XCB_NONE;
    const xcb_window_t focus = reply->focus;
    free(reply);
    if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT) return XCB_NONE;
    // The root is no client's window: searching down from it would pick any window.
    if (xcb_screen_t* s = screen(c); s && focus == s->root) return XCB_NONE;
    return clientWindowFor(c, focus);
}

void X11Connection::refreshScreenCache()
{
    QRect primary;
    qreal dpr = 1.0;
    if (onQtXcb() && isMainThread()) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            dpr = s->devicePixelRatio();
            const QRect g = s->geometry();
            primary = QRect(g.topLeft() * dpr, g.size() * dpr);
        }
    }
    if (primary.isEmpty()) {
        if (xcb_screen_t* s = screen(gui())) primary = QRect(0, 0, s->width_in_pixels, s->height_in_pixels);
    }
    std::lock_guard lock(g_mutex);
    g_primary = primary;
    g_dpr = dpr > 0 ? dpr : 1.0;
}

QRect X11Connection::primaryScreenPixels()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_primary.isEmpty() && !isMainThread()) return g_primary;
    }
    refreshScreenCache();
    std::lock_guard lock(g_mutex);
    return g_primary;
}

qreal X11Connection::devicePixelRatio()
{
    primaryScreenPixels();
    std::lock_guard lock(g_mutex);
    return g_dpr;
}

QPointF X11Connection::cocoaFromX(QPointF p)
{
    const QRect s = primaryScreenPixels();
    const qreal dpr = devicePixelRatio();
    return QPointF((p.x() - s.left()) / dpr, (s.top() + s.height() - p.y()) / dpr);
}

QPointF X11Connection::xFromCocoa(QPointF p)
{
    const QRect s = primaryScreenPixels();
    const qreal dpr = devicePixelRatio();
    return QPointF(p.x() * dpr + s.left(), s.top() + s.height() - p.y() * dpr);
}

QPointF X11Connection::quartzFromX(QPointF p)
{
    const QRect s = primaryScreenPixels();
    const qreal dpr = devicePixelRatio();
    return QPointF((p.x() - s.left()) / dpr, (p.y() - s.top()) / dpr);
}

QPointF X11Connection::xFromQuartz(QPointF p)
{
    const QRect s = primaryScreenPixels();
    const qreal dpr = devicePixelRatio();
    return QPointF(p.x() * dpr + s.left(), p.y() * dpr + s.top());
}

QRectF X11Connection::cocoaRectFromX(const QRect& r)
{
    // Cocoa rectangles keep their origin at the bottom left corner.
    const QPointF bottomLeft = cocoaFromX(QPointF(r.left(), r.top() + r.height()));
    const qreal dpr = devicePixelRatio();
    return QRectF(bottomLeft, QSizeF(r.width() / dpr, r.height() / dpr));
}

QRectF X11Connection::quartzRectFromX(const QRect& r)
{
    const qreal dpr = devicePixelRatio();
    return QRectF(quartzFromX(r.topLeft()), QSizeF(r.width() / dpr, r.height() / dpr));
}

QRect X11Connection::xRectFromQuartz(const QRectF& r)
{
    const qreal dpr = devicePixelRatio();
    const QPointF tl = xFromQuartz(r.topLeft());
    return QRect(qRound(tl.x()), qRound(tl.y()), qRound(r.width() * dpr), qRound(r.height() * dpr));
}
