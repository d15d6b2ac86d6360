// The AT-SPI tree as the attributes see it: element references, the application of a process,
// the focused object, windows and their frames, text, menus and actions. Worker thread only,
// except where a function says otherwise.
#include "platform/x11/AtspiPrivate.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"

namespace AtspiDetail {

qint32 errorCode(GError* error)
{
    if (!error) return AXErrorCode::success;
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    if (message.contains(QLatin1String("Timeout"), Qt::CaseInsensitive) || message.contains(QLatin1String("NoReply")) ||
        message.contains(QLatin1String("timed out"), Qt::CaseInsensitive) ||
        message.contains(QLatin1String("did not receive a reply"), Qt::CaseInsensitive)) {
        return AXErrorCode::cannotComplete;
    }
    if (message.contains(QLatin1String("UnknownObject")) || message.contains(QLatin1String("ServiceUnknown")) ||
        message.contains(QLatin1String("defunct"), Qt::CaseInsensitive) ||
        message.contains(QLatin1String("UnknownMethod"))) {
        return AXErrorCode::invalidUIElement;
    }
    return AXErrorCode::failure;
}

QString takeString(gchar* text)
{
    QString value = QString::fromUtf8(text ? text : "");
    g_free(text);
    return value;
}

// Offsets: AT-SPI counts Unicode characters, the interface counts UTF-16 units.
qint64 utf16FromChars(const QString& text, qint64 chars)
{
    qint64 units = 0;
    for (qint64 c = 0; c < chars && units < text.size(); ++c) {
        units += (text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate()) ? 2 : 1;
    }
    return units + qMax<qint64>(0, 0);
}

qint64 charsFromUtf16(const QString& text, qint64 units)
{
    qint64 chars = 0;
    for (qint64 u = 0; u < units && u < text.size(); ++chars) {
        u += (text[u].isHighSurrogate() && u + 1 < text.size() && text[u + 1].isLowSurrogate()) ? 2 : 1;
    }
    return chars;
}

// --- Element references ----------------------------------------------------------------------

AtspiElement::~AtspiElement()
{
    if (!accessible) return;
    if (auto s = shared.lock()) {
        AtspiAccessible* a = accessible;
        s->worker.post([a] { g_object_unref(a); });
    }
    // Without the service the process is going away: the reference is left to it.
}

bool AtspiElement::equals(const AXElementData& other) const
{
    auto* o = dynamic_cast<const AtspiElement*>(&other);
    return o && o->key() == key();
}

QString AtspiElement::key() const
{
    switch (kind) {
    case Kind::systemWide: return QStringLiteral("sys");
    case Kind::application: return QStringLiteral("app:%1").arg(pid);
    case Kind::window: return QStringLiteral("win:%1").arg(window);
    case Kind::object: return QStringLiteral("obj:") + bus + path;
    case Kind::menu: return QStringLiteral("menu:") + bus + path;
    }
    return {};
}

float timeoutOf(const Shared& s, const AXElementRef& ref)
{
    float t = ref.data() ? ref.data()->messagingTimeout.load() : 0.f;
    return t > 0 ? t : s.defaultTimeout.load();
}

AXElementRef makeApplicationRef(Shared& s, qint32 pid)
{
    auto data = std::make_shared<AtspiElement>(AtspiElement::Kind::application, s.weak_from_this());
    data->pid = pid;
    return AXElementRef(data);
}

AXElementRef makeWindowRef(Shared& s, qint32 pid, quint32 window)
{
    auto data = std::make_shared<AtspiElement>(AtspiElement::Kind::window, s.weak_from_this());
    data->pid = pid;
    data->window = window;
    return AXElementRef(data);
}

qint32 processOf(AtspiAccessible* accessible)
{
    GError* error = nullptr;
    guint pid = atspi_accessible_get_process_id(accessible, &error);
    if (error) {
        g_error_free(error);
        return -1;
    }
    return qint32(pid);
}

// An application that offers a private connection (GTK's bridge does) gets its calls from
// libatspi over it, and there a call that runs out of time is cancelled without its pending reply
// ever being freed: every call to a frozen application would leak one. libatspi also serves that
// connection from the process's default main context, the GUI thread's, not from this thread.
// Over the accessibility bus libdbus ends a late call itself, on this thread. So libatspi is given
// the bus for each application; the private connection stays ours, open (the application's first
// cache answer may still arrive on it) until the application closes it or the service goes.
void keepOnBus(Shared& s, AtspiAccessible* accessible)
{
    AtspiApplication* app = accessible ? ATSPI_OBJECT(accessible)->app : nullptr;
    DBusConnection* bus = atspi_get_a11y_bus();
    if (!app || !app->bus || !bus || app->bus == bus) return;
    std::erase_if(s.peerConnections, [](DBusConnection* c) {
        if (dbus_connection_get_is_connected(c)) return false;
        dbus_connection_unref(c);
        return true;
    });
    s.peerConnections.push_back(std::exchange(app->bus, dbus_connection_ref(bus)));
    qCDebug(lcAtspi) << "application" << app->bus_name << "now called over the accessibility bus";
}

void closePeerConnections(Shared& s)
{
    for (DBusConnection* c : s.peerConnections) {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
    s.peerConnections.clear();
}

// Takes a new reference of `accessible` (the caller keeps its own).
AXElementRef makeObject(Shared& s, AtspiAccessible* accessible, qint32 pid, bool menuFacet)
{
    if (!accessible) return {};
    keepOnBus(s, accessible);  // an event's source may come from an application not called yet
    GError* error = nullptr;
    if (!menuFacet && atspi_accessible_get_role(accessible, &error) == ATSPI_ROLE_APPLICATION) {
        return makeApplicationRef(s, pid >= 0 ? pid : processOf(accessible));
    }
    if (error) g_error_free(error);
    auto data = std::make_shared<AtspiElement>(menuFacet ? AtspiElement::Kind::menu : AtspiElement::Kind::object,
                                               s.weak_from_this());
    data->accessible = ATSPI_ACCESSIBLE(g_object_ref(accessible));
    auto* object = ATSPI_OBJECT(accessible);
    data->bus = QString::fromUtf8(object->app && object->app->bus_name ? object->app->bus_name : "");
    data->path = QString::fromUtf8(object->path ? object->path : "");
    data->pid = pid >= 0 ? pid : processOf(accessible);
    return AXElementRef(data);
}

// --- The tree ------------------------------------------------------------------------------

// The AT-SPI application of a process (a new reference), or null.
AtspiAccessible* applicationAccessible(Shared& s, qint32 pid)
{
    if (!s.ensureInit() || pid <= 0) return nullptr;
    auto cached = s.applications.find(pid);
    if (cached != s.applications.end()) {
        if (processOf(cached->second) == pid) {
            keepOnBus(s, cached->second);
            return ATSPI_ACCESSIBLE(g_object_ref(cached->second));
        }
        g_object_unref(cached->second);
        s.applications.erase(cached);
    }
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(desktop.get(), &error);
    if (error) {
        g_error_free(error);
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        Ref<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
        if (app && processOf(app.get()) == pid) {
            keepOnBus(s, app.get());
            s.applications[pid] = ATSPI_ACCESSIBLE(g_object_ref(app.get()));
            return app.release();
        }
    }
    return nullptr;
}

// The windows of an application, the active one first (new references).
QList<AtspiAccessible*> windowsOfApplication(AtspiAccessible* app)
{
    QList<AtspiAccessible*> active, others;
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(app, &error);
    if (error) {
        g_error_free(error);
        return {};
    }
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* window = atspi_accessible_get_child_at_index(app, i, nullptr);
        if (!window) continue;
        States states(window);
        if (states.has(ATSPI_STATE_ACTIVE))
            active.append(window);
        else
            others.append(window);
    }
    return active + others;
}

namespace {
// Depth-first search for the focused object under `root` (new reference or null).
AtspiAccessible* findFocused(const Shared& s, AtspiAccessible* root, int budget = 4000)
{
    QList<AtspiAccessible*> stack{ATSPI_ACCESSIBLE(g_object_ref(root))};
    AtspiAccessible* found = nullptr;
    while (!stack.isEmpty() && budget-- > 0 && !found && !s.closing) {
        Ref<AtspiAccessible> node(stack.takeLast());
        States states(node.get());
        if (states.has(ATSPI_STATE_FOCUSED)) {
            found = node.release();
            break;
        }
        if (node.get() != root && !states.has(ATSPI_STATE_SHOWING)) continue;
        GError* error = nullptr;
        int count = atspi_accessible_get_child_count(node.get(), &error);
        if (error) {
            g_error_free(error);
            continue;
        }
        count = qMin(count, 500);
        for (int i = count - 1; i >= 0; --i) {
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node.get(), i, nullptr))
                stack.append(child);
        }
    }
    for (AtspiAccessible* rest : stack) g_object_unref(rest);
    return found;
}
}  // namespace

// The focused object of a process (new reference or null).
AtspiAccessible* focusedObject(Shared& s, qint32 pid)
{
    auto cached = s.lastFocused.find(pid);
    if (cached != s.lastFocused.end()) {
        keepOnBus(s, cached->second);
        States states(cached->second);
        if (states.has(ATSPI_STATE_FOCUSED) && !states.has(ATSPI_STATE_DEFUNCT))
            return ATSPI_ACCESSIBLE(g_object_ref(cached->second));
        g_object_unref(cached->second);
        s.lastFocused.erase(cached);
    }
    Ref<AtspiAccessible> app(applicationAccessible(s, pid));
    if (!app) return nullptr;
    AtspiAccessible* found = nullptr;
    for (AtspiAccessible* window : windowsOfApplication(app.get())) {
        if (!found) {
            States states(window);
            if (states.has(ATSPI_STATE_ACTIVE) || states.has(ATSPI_STATE_SHOWING)) found = findFocused(s, window);
        }
        g_object_unref(window);
    }
    return found;
}

// The menu bar of an application (new reference or null): the first menu bar in its windows.
AtspiAccessible* menuBarOf(const Shared& s, AtspiAccessible* app)
{
    AtspiAccessible* found = nullptr;
    for (AtspiAccessible* window : windowsOfApplication(app)) {
        if (!found) {
            QList<std::pair<AtspiAccessible*, int>> queue{{ATSPI_ACCESSIBLE(g_object_ref(window)), 0}};
            int budget = 400;
            while (!queue.isEmpty() && budget-- > 0 && !s.closing) {
                auto [node, depth] = queue.takeFirst();
                if (!found && atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_MENU_BAR) {
                    found = node;
                    continue;
                }
                if (!found && depth < 5) {
                    const int count = qMin(atspi_accessible_get_child_count(node, nullptr), 100);
                    for (int i = 0; i < count; ++i)
                        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr))
                            queue.append({child, depth + 1});
                }
                g_object_unref(node);
            }
            for (auto& [rest, depth] : queue) g_object_unref(rest);
        }
        g_object_unref(window);
    }
    return found;
}

// The top-level window object above an object (new reference or null).
AtspiAccessible* windowAbove(AtspiAccessible* accessible)
{
    AtspiAccessible* current = ATSPI_ACCESSIBLE(g_object_ref(accessible));
    for (int depth = 0; current && depth < 64; ++depth) {
        Ref<AtspiAccessible> parent(atspi_accessible_get_parent(current, nullptr));
        if (!parent) break;
        if (atspi_accessible_get_role(parent.get(), nullptr) == ATSPI_ROLE_APPLICATION) return current;
        g_object_unref(current);
        current = parent.release();
    }
    if (current) g_object_unref(current);
    return nullptr;
}

// The deepest object of an application at an X point (new reference or null).
AtspiAccessible* objectAt(AtspiAccessible* app, int x, int y)
{
    AtspiAccessible* current = nullptr;
    for (AtspiAccessible* window : windowsOfApplication(app)) {
        if (!current) {
            qint32 code = 0;
            States states(window);
            auto rect = extents(window, code);
            if (rect && rect->contains(x, y) && states.has(ATSPI_STATE_SHOWING))
                current = ATSPI_ACCESSIBLE(g_object_ref(window));
        }
        g_object_unref(window);
    }
    for (int depth = 0; current && depth < 64; ++depth) {
        Ref<AtspiComponent> component(atspi_accessible_get_component_iface(current));
        if (!component) break;
        AtspiAccessible* child =
            atspi_component_get_accessible_at_point(component.get(), x, y, ATSPI_COORD_TYPE_SCREEN, nullptr);
        if (!child) break;
        if (child == current) {
            g_object_unref(child);
            break;
        }
        g_object_unref(current);
        current = child;
    }
    return current;
}

AXValueList childrenOf(Shared& s, AtspiAccessible* accessible, qint32 pid, qint32& error)
{
    AXValueList list;
    GError* gerror = nullptr;
    const int count = atspi_accessible_get_child_count(accessible, &gerror);
    if (gerror) {
        error = errorCode(gerror);
        return list;
    }
    for (int i = 0; i < count; ++i) {
        Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(accessible, i, nullptr));
        if (child) list.push_back(makeObject(s, child.get(), pid));
    }
    return list;
}

// --- The window manager's view ---------------------------------------------------------------

qint32 frontmostPid()
{
    xcb_connection_t* c = X11Connection::gui();
    xcb_window_t active = X11Desktop::activeClient(c);
    return active ? X11Desktop::pidOf(c, active) : -1;
}

// The X client windows of a process, top-most last.
QList<xcb_window_t> windowsOf(qint32 pid)
{
    xcb_connection_t* c = X11Connection::gui();
    QList<xcb_window_t> windows;
    for (xcb_window_t client : X11Desktop::clientList(c))
        if (X11Desktop::pidOf(c, client) == pid) windows.append(client);
    return windows;
}

xcb_window_t focusedXWindow(qint32 pid)
{
    xcb_connection_t* c = X11Connection::gui();
    xcb_window_t active = X11Desktop::activeClient(c);
    if (active && X11Desktop::pidOf(c, active) == pid) return active;
    const auto windows = windowsOf(pid);
    return windows.isEmpty() ? XCB_NONE : windows.last();
}

// A window's frame as the window manager draws it: the X client whose area matches the
// AT-SPI extents, grown by its decorations.
QRect windowFrame(qint32 pid, const QRect& clientArea)
{
    xcb_connection_t* c = X11Connection::gui();
    for (xcb_window_t window : windowsOf(pid)) {
        auto geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        auto translated = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, X11Connection::root(), 0, 0), nullptr);
        bool same = false;
        if (geometry && translated) {
            same = qAbs(translated->dst_x - clientArea.x()) <= 2 && qAbs(translated->dst_y - clientArea.y()) <= 2 &&
                   qAbs(geometry->width - clientArea.width()) <= 2 && qAbs(geometry->height - clientArea.height()) <= 2;
        }
        free(geometry);
        free(translated);
        if (same) {
            if (auto frame = X11Desktop::frameOf(c, window)) return *frame;
        }
    }
    return clientArea;
}

// --- Facts of one object ---------------------------------------------------------------------

std::optional<QRect> extents(AtspiAccessible* accessible, qint32& error)
{
    Ref<AtspiComponent> component(atspi_accessible_get_component_iface(accessible));
    if (!component) {
        error = AXErrorCode::attributeUnsupported;
        return std::nullopt;
    }
    GError* gerror = nullptr;
    AtspiRect* rect = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, &gerror);
    if (gerror) {
        error = errorCode(gerror);
        if (rect) g_free(rect);
        return std::nullopt;
    }
    if (!rect) {
        error = AXErrorCode::noValue;
        return std::nullopt;
    }
    QRect r(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    if (r.width() < 0 || r.height() < 0 || (r.x() == G_MININT && r.y() == G_MININT)) {
        error = AXErrorCode::noValue;
        return std::nullopt;
    }
    return r;
}

std::optional<TextFacts> readText(AtspiAccessible* accessible, qint32& error)
{
    Ref<AtspiText> text(atspi_accessible_get_text_iface(accessible));
    if (!text) {
        error = AXErrorCode::attributeUnsupported;
        return std::nullopt;
    }
    TextFacts facts;
    GError* gerror = nullptr;
    facts.text = takeString(atspi_text_get_text(text.get(), 0, -1, &gerror));
    if (gerror) {
        error = errorCode(gerror);
        return std::nullopt;
    }
    facts.caret = qMax(0, atspi_text_get_caret_offset(text.get(), nullptr));
    const int selections = atspi_text_get_n_selections(text.get(), nullptr);
    if (selections > 0) {
        if (AtspiRange* range = atspi_text_get_selection(text.get(), 0, nullptr)) {
            if (range->end_offset > range->start_offset)
                facts.selection = std::make_pair(qint64(range->start_offset), qint64(range->end_offset));
            g_free(range);
        }
    }
    return facts;
}

AtspiRoles::Facts roleFacts(AtspiAccessible* accessible, bool withParent)
{
    AtspiRoles::Facts facts;
    GError* error = nullptr;
    facts.role = atspi_accessible_get_role(accessible, &error);
    if (error) g_error_free(error);
    States states(accessible);
    facts.multiLine = states.has(ATSPI_STATE_MULTI_LINE);
    facts.singleLine = states.has(ATSPI_STATE_SINGLE_LINE);
    facts.editable = states.has(ATSPI_STATE_EDITABLE);
    if (withParent) {
        Ref<AtspiAccessible> parent(atspi_accessible_get_parent(accessible, nullptr));
        if (parent) facts.parentRole = atspi_accessible_get_role(parent.get(), nullptr);
    }
    if (facts.role == ATSPI_ROLE_COMBO_BOX) {
        const int count = atspi_accessible_get_child_count(accessible, nullptr);
        for (int i = 0; i < count && !facts.hasEditableChild; ++i) {
            Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(accessible, i, nullptr));
            if (child && atspi_accessible_get_role(child.get(), nullptr) == ATSPI_ROLE_ENTRY)
                facts.hasEditableChild = true;
        }
    }
    return facts;
}

std::optional<int> pressActionIndex(AtspiAccessible* accessible)
{
    Ref<AtspiAction> action(atspi_accessible_get_action_iface(accessible));
    if (!action) return std::nullopt;
    const int count = atspi_action_get_n_actions(action.get(), nullptr);
    for (int i = 0; i < count; ++i) {
        const QString name = takeString(atspi_action_get_action_name(action.get(), i, nullptr)).toLower();
        if (name == QLatin1String("click") || name == QLatin1String("press") || name == QLatin1String("activate") ||
            name == QLatin1String("toggle") || name == QLatin1String("jump")) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> cuttableSelection(AtspiAccessible* accessible)
{
    if (!States(accessible).has(ATSPI_STATE_EDITABLE)) return std::nullopt;
    Ref<AtspiEditableText> editor(atspi_accessible_get_editable_text_iface(accessible));
    Ref<AtspiText> text(atspi_accessible_get_text_iface(accessible));
    if (!editor || !text || atspi_text_get_n_selections(text.get(), nullptr) <= 0) return std::nullopt;
    AtspiRange* range = atspi_text_get_selection(text.get(), 0, nullptr);
    if (!range) return std::nullopt;
    std::optional<std::pair<int, int>> selection;
    if (range->end_offset > range->start_offset) selection = std::make_pair(range->start_offset, range->end_offset);
    g_free(range);
    return selection;
}

std::optional<int> menuActionIndex(AtspiAccessible* accessible)
{
    Ref<AtspiAction> action(atspi_accessible_get_action_iface(accessible));
    if (!action) return std::nullopt;
    const int count = atspi_action_get_n_actions(action.get(), nullptr);
    for (int i = 0; i < count; ++i) {
        const QString name = takeString(atspi_action_get_action_name(action.get(), i, nullptr)).toLower();
        if (name == QLatin1String("showmenu") || name == QLatin1String("show menu") || name == QLatin1String("popup"))
            return i;
    }
    return std::nullopt;
}

std::optional<AtspiRoles::MenuShortcut> menuShortcut(AtspiAccessible* accessible)
{
    Ref<AtspiAction> action(atspi_accessible_get_action_iface(accessible));
    if (!action || atspi_action_get_n_actions(action.get(), nullptr) < 1) return std::nullopt;
    return AtspiRoles::parseKeyBinding(takeString(atspi_action_get_key_binding(action.get(), 0, nullptr)));
}

qint32 grabFocus(AtspiAccessible* accessible)
{
    Ref<AtspiComponent> component(atspi_accessible_get_component_iface(accessible));
    if (!component) return AXErrorCode::attributeUnsupported;
    GError* error = nullptr;
    const bool done = atspi_component_grab_focus(component.get(), &error);
    if (error) return errorCode(error);
    return done ? AXErrorCode::success : AXErrorCode::cannotComplete;
}

}  // namespace AtspiDetail
