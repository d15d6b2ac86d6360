#include "platform/x11/AtspiAccessibility.h"

#include "platform/x11/AtspiRoles.h"
#include "platform/x11/GLibWorker.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSet>

#include <map>
#include <mutex>

// Qt's `signals` keyword collides with GLib struct fields.
#pragma push_macro("signals")
#undef signals
#include <atspi/atspi.h>
#pragma pop_macro("signals")

namespace {


// Attributes every AT-SPI object answers (the rest depends on its interfaces).
const QStringList kObjectAttributes = {
    QStringLiteral("AXRole"), QStringLiteral("AXSubrole"), QStringLiteral("AXRoleDescription"), QStringLiteral("AXTitle"),
    QStringLiteral("AXDescription"), QStringLiteral("AXEnabled"), QStringLiteral("AXFocused"), QStringLiteral("AXParent"),
    QStringLiteral("AXChildren"), QStringLiteral("AXWindow"), QStringLiteral("AXTopLevelUIElement"),
    QStringLiteral("AXPosition"), QStringLiteral("AXSize"), QStringLiteral("AXFrame"), QStringLiteral("AXIdentifier"),
};
const QStringList kTextAttributes = {
    QStringLiteral("AXValue"), QStringLiteral("AXSelectedText"), QStringLiteral("AXSelectedTextRange"),
    QStringLiteral("AXNumberOfCharacters"), QStringLiteral("AXVisibleCharacterRange"),
    QStringLiteral("AXInsertionPointLineNumber"),
};

struct Notification {
    const char* atspiEvent;
    const char* axName;
};
const Notification kNotifications[] = {
    {"object:state-changed:focused", "AXFocusedUIElementChanged"},
    {"object:text-selection-changed", "AXSelectedTextChanged"},
    {"object:text-changed", "AXValueChanged"},
    {"object:property-change:accessible-value", "AXValueChanged"},
    {"object:property-change:accessible-name", "AXTitleChanged"},
    {"object:state-changed:defunct", "AXUIElementDestroyed"},
    {"window:activate", "AXFocusedWindowChanged"},
    {"window:activate", "AXMainWindowChanged"},
    {"window:create", "AXWindowCreated"},
};

bool isSupportedNotification(const QString& name) {
    for (const auto& n : kNotifications)
        if (name == QLatin1String(n.axName)) return true;
    return false;
}

qint32 errorCode(GError* error) {
    if (!error) return AXErrorCode::success;
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    if (message.contains(QLatin1String("Timeout"), Qt::CaseInsensitive) || message.contains(QLatin1String("NoReply")) ||
        message.contains(QLatin1String("timed out"), Qt::CaseInsensitive) ||
        message.contains(QLatin1String("did not receive a reply"), Qt::CaseInsensitive)) {
        return AXErrorCode::cannotComplete;
    }
    if (message.contains(QLatin1String("UnknownObject")) || message.contains(QLatin1String("ServiceUnknown")) ||
        message.contains(QLatin1String("defunct"), Qt::CaseInsensitive) || message.contains(QLatin1String("UnknownMethod"))) {
        return AXErrorCode::invalidUIElement;
    }
    return AXErrorCode::failure;
}

QString takeString(gchar* text) {
    QString value = QString::fromUtf8(text ? text : "");
    g_free(text);
    return value;
}

// Offsets: AT-SPI counts Unicode characters, the interface counts UTF-16 units.
qint64 utf16FromChars(const QString& text, qint64 chars) {
    qint64 units = 0;
    for (qint64 c = 0; c < chars && units < text.size(); ++c) {
        units += (text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate()) ? 2 : 1;
    }
    return units + qMax<qint64>(0, 0);
}

qint64 charsFromUtf16(const QString& text, qint64 units) {
    qint64 chars = 0;
    for (qint64 u = 0; u < units && u < text.size(); ++chars) {
        u += (text[u].isHighSurrogate() && u + 1 < text.size() && text[u + 1].isLowSurrogate()) ? 2 : 1;
    }
    return chars;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct AtspiAccessibility::Shared : std::enable_shared_from_this<Shared> {
    GLibWorker worker{QStringLiteral("quivyx-atspi")};
    std::atomic<float> defaultTimeout{defaultMessagingTimeout};

    // Worker thread only.
    bool initialized = false;
    bool available = false;
    AtspiEventListener* listener = nullptr;
    std::map<qint32, AtspiAccessible*> applications;  // owned refs
    std::map<qint32, AtspiAccessible*> lastFocused;   // owned refs

    // Observers: any thread, under the mutex.
    struct Observer {
        qint32 pid = -1;
        ObserverCallback callback;
        bool running = true;
        QSet<QPair<QString, QString>> registrations;  // (element key, notification)
    };
    std::mutex mutex;
    std::map<ObserverId, Observer> observers;
    ObserverId nextObserver = 1;

    ~Shared();
    bool ensureInit();
    static void onEvent(AtspiEvent* event, void* data);
};

namespace {

// What an element reference holds.
class AtspiElement : public AXElementData {
public:
    enum class Kind { systemWide, application, object, menu, window };

    AtspiElement(Kind kind, std::weak_ptr<AtspiAccessibility::Shared> shared) : kind(kind), shared(std::move(shared)) {}
    ~AtspiElement() override {
        if (!accessible) return;
        if (auto s = shared.lock()) {
            AtspiAccessible* a = accessible;
            s->worker.post([a] { g_object_unref(a); });
        }
        // Without the service the process is going away: the reference is left to it.
    }

    bool equals(const AXElementData& other) const override {
        auto* o = dynamic_cast<const AtspiElement*>(&other);
        return o && o->key() == key();
    }
    size_t hash() const override { return qHash(key()); }

    QString key() const {
        switch (kind) {
        case Kind::systemWide: return QStringLiteral("sys");
        case Kind::application: return QStringLiteral("app:%1").arg(pid);
        case Kind::window: return QStringLiteral("win:%1").arg(window);
        case Kind::object: return QStringLiteral("obj:") + bus + path;
        case Kind::menu: return QStringLiteral("menu:") + bus + path;
        }
        return {};
    }

    const Kind kind;
    std::weak_ptr<AtspiAccessibility::Shared> shared;
    qint32 pid = -1;
    AtspiAccessible* accessible = nullptr;  // object and menu: owned reference
    QString bus;
    QString path;
    quint32 window = 0;  // window: the X client window
};

using Shared = AtspiAccessibility::Shared;

AtspiElement* elementOf(const AXElementRef& ref) { return ref.as<AtspiElement>(); }

float timeoutOf(const Shared& s, const AXElementRef& ref) {
    float t = ref.data() ? ref.data()->messagingTimeout.load() : 0.f;
    return t > 0 ? t : s.defaultTimeout.load();
}

// --- Worker-side helpers ---------------------------------------------------------------------

struct States {
    AtspiStateSet* set = nullptr;
    explicit States(AtspiAccessible* a) : set(atspi_accessible_get_state_set(a)) {}
    ~States() {
        if (set) g_object_unref(set);
    }
    bool has(AtspiStateType state) const { return set && atspi_state_set_contains(set, state); }
};

template <class T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    explicit Ref(T* value) : p(value) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : p(std::exchange(o.p, nullptr)) {}
    ~Ref() {
        if (p) g_object_unref(p);
    }
    T* get() const { return p; }
    T* release() { return std::exchange(p, nullptr); }
    explicit operator bool() const { return p; }
};

AXElementRef makeObject(Shared& s, AtspiAccessible* accessible, qint32 pid = -1, bool menuFacet = false);

AXElementRef makeApplicationRef(Shared& s, qint32 pid) {
    auto data = std::make_shared<AtspiElement>(AtspiElement::Kind::application, s.weak_from_this());
    data->pid = pid;
    return AXElementRef(data);
}

AXElementRef makeWindowRef(Shared& s, qint32 pid, quint32 window) {
    auto data = std::make_shared<AtspiElement>(AtspiElement::Kind::window, s.weak_from_this());
    data->pid = pid;
    data->window = window;
    return AXElementRef(data);
}

qint32 processOf(AtspiAccessible* accessible) {
    GError* error = nullptr;
    guint pid = atspi_accessible_get_process_id(accessible, &error);
    if (error) {
        g_error_free(error);
        return -1;
    }
    return qint32(pid);
}

// Takes a new reference of `accessible` (the caller keeps its own).
AXElementRef makeObject(Shared& s, AtspiAccessible* accessible, qint32 pid, bool menuFacet) {
    if (!accessible) return {};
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

// The AT-SPI application of a process (a new reference), or null.
AtspiAccessible* applicationAccessible(Shared& s, qint32 pid) {
    if (!s.ensureInit() || pid <= 0) return nullptr;
    auto cached = s.applications.find(pid);
    if (cached != s.applications.end()) {
        if (processOf(cached->second) == pid) return ATSPI_ACCESSIBLE(g_object_ref(cached->second));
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
            s.applications[pid] = ATSPI_ACCESSIBLE(g_object_ref(app.get()));
            return app.release();
        }
    }
    return nullptr;
}

qint32 frontmostPid() {
    xcb_connection_t* c = X11Connection::gui();
    xcb_window_t active = X11Desktop::activeClient(c);
    return active ? X11Desktop::pidOf(c, active) : -1;
}

// The X client windows of a process, top-most last.
QList<xcb_window_t> windowsOf(qint32 pid) {
    xcb_connection_t* c = X11Connection::gui();
    QList<xcb_window_t> windows;
    for (xcb_window_t client : X11Desktop::clientList(c))
        if (X11Desktop::pidOf(c, client) == pid) windows.append(client);
    return windows;
}

xcb_window_t focusedXWindow(qint32 pid) {
    xcb_connection_t* c = X11Connection::gui();
    xcb_window_t active = X11Desktop::activeClient(c);
    if (active && X11Desktop::pidOf(c, active) == pid) return active;
    const auto windows = windowsOf(pid);
    return windows.isEmpty() ? XCB_NONE : windows.last();
}

// Depth-first search for the focused object under `root` (new reference or null).
AtspiAccessible* findFocused(AtspiAccessible* root, int budget = 4000) {
    QList<AtspiAccessible*> stack{ATSPI_ACCESSIBLE(g_object_ref(root))};
    AtspiAccessible* found = nullptr;
    while (!stack.isEmpty() && budget-- > 0 && !found) {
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
            if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node.get(), i, nullptr)) stack.append(child);
        }
    }
    for (AtspiAccessible* rest : stack) g_object_unref(rest);
    return found;
}

// The windows of an application, the active one first (new references).
QList<AtspiAccessible*> windowsOfApplication(AtspiAccessible* app) {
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
        if (states.has(ATSPI_STATE_ACTIVE)) active.append(window);
        else others.append(window);
    }
    return active + others;
}

// The focused object of a process (new reference or null).
AtspiAccessible* focusedObject(Shared& s, qint32 pid) {
    auto cached = s.lastFocused.find(pid);
    if (cached != s.lastFocused.end()) {
        States states(cached->second);
        if (states.has(ATSPI_STATE_FOCUSED) && !states.has(ATSPI_STATE_DEFUNCT)) return ATSPI_ACCESSIBLE(g_object_ref(cached->second));
        g_object_unref(cached->second);
        s.lastFocused.erase(cached);
    }
    Ref<AtspiAccessible> app(applicationAccessible(s, pid));
    if (!app) return nullptr;
    AtspiAccessible* found = nullptr;
    for (AtspiAccessible* window : windowsOfApplication(app.get())) {
        if (!found) {
            States states(window);
            if (states.has(ATSPI_STATE_ACTIVE) || states.has(ATSPI_STATE_SHOWING)) found = findFocused(window);
        }
        g_object_unref(window);
    }
    return found;
}

std::optional<QRect> extents(AtspiAccessible* accessible, qint32& error) {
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

// A window's frame as the window manager draws it: the X client whose area matches the
// AT-SPI extents, grown by its decorations.
QRect windowFrame(qint32 pid, const QRect& clientArea) {
    xcb_connection_t* c = X11Connection::gui();
    for (xcb_window_t window : windowsOf(pid)) {
        auto geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        auto translated = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, X11Connection::root(), 0, 0), nullptr);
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

struct TextFacts {
    QString text;
    qint64 caret = 0;                         // characters
    std::optional<std::pair<qint64, qint64>> selection;  // characters [start, end)
};

std::optional<TextFacts> readText(AtspiAccessible* accessible, qint32& error) {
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
            if (range->end_offset > range->start_offset) facts.selection = std::make_pair(qint64(range->start_offset), qint64(range->end_offset));
            g_free(range);
        }
    }
    return facts;
}

AtspiRoles::Facts roleFacts(AtspiAccessible* accessible, bool withParent = true) {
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
            if (child && atspi_accessible_get_role(child.get(), nullptr) == ATSPI_ROLE_ENTRY) facts.hasEditableChild = true;
        }
    }
    return facts;
}

AXValueList childrenOf(Shared& s, AtspiAccessible* accessible, qint32 pid, qint32& error) {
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

// The menu bar of an application (new reference or null): the first menu bar in its windows.
AtspiAccessible* menuBarOf(AtspiAccessible* app) {
    AtspiAccessible* found = nullptr;
    for (AtspiAccessible* window : windowsOfApplication(app)) {
        if (!found) {
            QList<std::pair<AtspiAccessible*, int>> queue{{ATSPI_ACCESSIBLE(g_object_ref(window)), 0}};
            int budget = 400;
            while (!queue.isEmpty() && budget-- > 0) {
                auto [node, depth] = queue.takeFirst();
                if (!found && atspi_accessible_get_role(node, nullptr) == ATSPI_ROLE_MENU_BAR) {
                    found = node;
                    continue;
                }
                if (!found && depth < 5) {
                    const int count = qMin(atspi_accessible_get_child_count(node, nullptr), 100);
                    for (int i = 0; i < count; ++i)
                        if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr)) queue.append({child, depth + 1});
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
AtspiAccessible* windowAbove(AtspiAccessible* accessible) {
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

std::optional<int> pressActionIndex(AtspiAccessible* accessible) {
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

std::optional<int> menuActionIndex(AtspiAccessible* accessible) {
    Ref<AtspiAction> action(atspi_accessible_get_action_iface(accessible));
    if (!action) return std::nullopt;
    const int count = atspi_action_get_n_actions(action.get(), nullptr);
    for (int i = 0; i < count; ++i) {
        const QString name = takeString(atspi_action_get_action_name(action.get(), i, nullptr)).toLower();
        if (name == QLatin1String("showmenu") || name == QLatin1String("show menu") || name == QLatin1String("popup")) return i;
    }
    return std::nullopt;
}

std::optional<AtspiRoles::MenuShortcut> menuShortcut(AtspiAccessible* accessible) {
    Ref<AtspiAction> action(atspi_accessible_get_action_iface(accessible));
    if (!action || atspi_action_get_n_actions(action.get(), nullptr) < 1) return std::nullopt;
    return AtspiRoles::parseKeyBinding(takeString(atspi_action_get_key_binding(action.get(), 0, nullptr)));
}

AXResult<AXValue> ok(AXValue value) { return {AXErrorCode::success, std::move(value)}; }
AXResult<AXValue> fail(qint32 code) { return {code, {}}; }

// --- Reads ---

AXResult<AXValue> readSystemWide(Shared& s, const QString& name) {
    if (name == QLatin1String("AXRole")) return ok(QStringLiteral("AXSystemWide"));
    if (name == QLatin1String("AXFocusedApplication")) {
        const qint32 pid = frontmostPid();
        return pid > 0 ? ok(makeApplicationRef(s, pid)) : fail(AXErrorCode::noValue);
    }
    if (name == QLatin1String("AXFocusedUIElement")) {
        const qint32 pid = frontmostPid();
        if (pid <= 0) return fail(AXErrorCode::noValue);
        Ref<AtspiAccessible> focused(focusedObject(s, pid));
        return focused ? ok(makeObject(s, focused.get(), pid)) : fail(AXErrorCode::noValue);
    }
    return fail(AXErrorCode::attributeUnsupported);
}

AXResult<AXValue> readWindow(Shared& s, const AtspiElement& e, const QString& name) {
    xcb_connection_t* c = X11Connection::gui();
    if (name == QLatin1String("AXRole")) return ok(QStringLiteral("AXWindow"));
    if (name == QLatin1String("AXSubrole")) return ok(QStringLiteral("AXStandardWindow"));
    if (name == QLatin1String("AXParent") || name == QLatin1String("AXTopLevelUIElement")) return ok(makeApplicationRef(s, e.pid));
    if (name == QLatin1String("AXWindow")) return ok(makeWindowRef(s, e.pid, e.window));
    if (name == QLatin1String("AXTitle")) {
        auto window = X11Desktop::describe(c, e.window, false);
        return window ? ok(window->title) : fail(AXErrorCode::invalidUIElement);
    }
    if (name == QLatin1String("AXPosition") || name == QLatin1String("AXSize") || name == QLatin1String("AXFrame")) {
        auto frame = X11Desktop::frameOf(c, e.window);
        if (!frame) return fail(AXErrorCode::invalidUIElement);
        const QRectF r = X11Connection::quartzRectFromX(*frame);
        if (name == QLatin1String("AXPosition")) return ok(r.topLeft());
        if (name == QLatin1String("AXSize")) return ok(r.size());
        return ok(r);
    }
    if (name == QLatin1String("AXMain") || name == QLatin1String("AXFocused")) return ok(X11Desktop::activeClient(c) == e.window);
    if (name == QLatin1String("AXMinimized")) return ok(false);
    if (name == QLatin1String("AXChildren")) return fail(AXErrorCode::noValue);
    return fail(AXErrorCode::attributeUnsupported);
}

AXResult<AXValue> readApplication(Shared& s, const AtspiElement& e, const QString& name) {
    if (name == QLatin1String("AXRole")) return ok(QStringLiteral("AXApplication"));
    if (name == QLatin1String("AXFrontmost")) return ok(frontmostPid() == e.pid);
    if (name == QLatin1String("AXHidden")) return ok(false);
    if (name == QLatin1String("AXManualAccessibility") || name == QLatin1String("AXEnhancedUserInterface")) {
        return fail(AXErrorCode::noValue);
    }
    Ref<AtspiAccessible> app(applicationAccessible(s, e.pid));
    if (name == QLatin1String("AXTitle")) {
        if (app) return ok(takeString(atspi_accessible_get_name(app.get(), nullptr)));
        auto identity = X11Desktop::identify(X11Connection::gui(), e.pid, focusedXWindow(e.pid));
        return identity ? ok(identity->name) : fail(AXErrorCode::noValue);
    }
    if (name == QLatin1String("AXFocusedUIElement")) {
        Ref<AtspiAccessible> focused(focusedObject(s, e.pid));
        return focused ? ok(makeObject(s, focused.get(), e.pid)) : fail(AXErrorCode::noValue);
    }
    if (name == QLatin1String("AXFocusedWindow") || name == QLatin1String("AXMainWindow")) {
        if (app) {
            AXElementRef active;
            for (AtspiAccessible* window : windowsOfApplication(app.get())) {
                if (active.isNull() && States(window).has(ATSPI_STATE_ACTIVE)) active = makeObject(s, window, e.pid);
                g_object_unref(window);
            }
            if (!active.isNull()) return ok(active);
        }
        // Nothing from AT-SPI (terminals, toolkits without accessibility): the window manager's window.
        const xcb_window_t window = focusedXWindow(e.pid);
        return window ? ok(makeWindowRef(s, e.pid, window)) : fail(AXErrorCode::noValue);
    }
    if (name == QLatin1String("AXWindows") || name == QLatin1String("AXChildren")) {
        AXValueList list;
        if (app) {
            for (AtspiAccessible* window : windowsOfApplication(app.get())) {
                list.push_back(makeObject(s, window, e.pid));
                g_object_unref(window);
            }
        } else {
            const auto windows = windowsOf(e.pid);
            for (auto it = windows.crbegin(); it != windows.crend(); ++it) list.push_back(makeWindowRef(s, e.pid, *it));
        }
        return ok(list);
    }
    if (name == QLatin1String("AXMenuBar")) {
        if (!app) return fail(AXErrorCode::noValue);
        Ref<AtspiAccessible> bar(menuBarOf(app.get()));
        return bar ? ok(makeObject(s, bar.get(), e.pid)) : fail(AXErrorCode::noValue);
    }
    return fail(AXErrorCode::attributeUnsupported);
}

AXResult<AXValue> readObject(Shared& s, const AtspiElement& e, const QString& name) {
    AtspiAccessible* a = e.accessible;
    const bool menuFacet = e.kind == AtspiElement::Kind::menu;
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(a, &error);
    if (error) return fail(errorCode(error));
    States states(a);
    if (states.has(ATSPI_STATE_DEFUNCT)) return fail(AXErrorCode::invalidUIElement);
    const bool secure = AtspiRoles::isSecure(role);
    qint32 code = AXErrorCode::success;

    if (name == QLatin1String("AXRole") || name == QLatin1String("AXSubrole")) {
        AtspiRoles::AXRole mapped = menuFacet ? AtspiRoles::AXRole{QStringLiteral("AXMenu"), {}} : AtspiRoles::map(roleFacts(a));
        if (name == QLatin1String("AXRole")) return ok(mapped.role);
        return mapped.subrole.isEmpty() ? fail(AXErrorCode::noValue) : ok(mapped.subrole);
    }
    if (name == QLatin1String("AXRoleDescription")) return ok(takeString(atspi_accessible_get_localized_role_name(a, nullptr)));
    if (name == QLatin1String("AXTitle")) return ok(takeString(atspi_accessible_get_name(a, nullptr)));
    if (name == QLatin1String("AXDescription")) return ok(takeString(atspi_accessible_get_description(a, nullptr)));
    if (name == QLatin1String("AXIdentifier")) {
        QString id = takeString(atspi_accessible_get_accessible_id(a, nullptr));
        return id.isEmpty() ? fail(AXErrorCode::noValue) : ok(id);
    }
    if (name == QLatin1String("AXEnabled")) return ok(states.has(ATSPI_STATE_ENABLED) || states.has(ATSPI_STATE_SENSITIVE));
    if (name == QLatin1String("AXFocused")) return ok(states.has(ATSPI_STATE_FOCUSED));
    if (name == QLatin1String("AXSelected")) return ok(states.has(ATSPI_STATE_SELECTED));
    if (name == QLatin1String("AXExpanded")) return ok(states.has(ATSPI_STATE_EXPANDED));
    if (name == QLatin1String("AXMain")) return ok(states.has(ATSPI_STATE_ACTIVE));
    if (name == QLatin1String("AXMinimized")) return ok(states.has(ATSPI_STATE_ICONIFIED));
    if (name == QLatin1String("AXParent")) {
        if (menuFacet) return ok(makeObject(s, a, e.pid));  // the menu's parent is its bar or menu item
        Ref<AtspiAccessible> parent(atspi_accessible_get_parent(a, &error));
        if (error) return fail(errorCode(error));
        return parent ? ok(makeObject(s, parent.get(), e.pid)) : fail(AXErrorCode::noValue);
    }
    if (name == QLatin1String("AXChildren")) {
        // A menu of the bar, or a submenu, is an item that holds the menu of its items.
        if (!menuFacet && role == ATSPI_ROLE_MENU) {
            AtspiRoles::AXRole mapped = AtspiRoles::map(roleFacts(a));
            if (mapped.role != QLatin1String("AXMenu")) return ok(AXValueList{makeObject(s, a, e.pid, true)});
        }
        AXValueList children = childrenOf(s, a, e.pid, code);
        return code ? fail(code) : ok(children);
    }
    if (name == QLatin1String("AXWindow") || name == QLatin1String("AXTopLevelUIElement")) {
        Ref<AtspiAccessible> window(windowAbove(a));
        return window ? ok(makeObject(s, window.get(), e.pid)) : fail(AXErrorCode::noValue);
    }
    if (name == QLatin1String("AXPosition") || name == QLatin1String("AXSize") || name == QLatin1String("AXFrame")) {
        auto rect = extents(a, code);
        if (!rect) return fail(code);
        QRect x = *rect;
        if (role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG) x = windowFrame(e.pid, x);
        const QRectF r = X11Connection::quartzRectFromX(x);
        if (name == QLatin1String("AXPosition")) return ok(r.topLeft());
        if (name == QLatin1String("AXSize")) return ok(r.size());
        return ok(r);
    }
    if (name == QLatin1String("AXMenuItemCmdChar") || name == QLatin1String("AXMenuItemCmdModifiers")) {
        auto shortcut = menuShortcut(a);
        if (!shortcut) return fail(AXErrorCode::noValue);
        if (name == QLatin1String("AXMenuItemCmdChar")) return ok(shortcut->character);
        return ok(shortcut->modifiers);
    }
    if (name == QLatin1String("AXValue")) {
        if (secure) return fail(AXErrorCode::noValue);  // never the password
        if (Ref<AtspiValue> value{atspi_accessible_get_value_iface(a)}) {
            double current = atspi_value_get_current_value(value.get(), &error);
            if (error) return fail(errorCode(error));
            return ok(current);
        }
        if (role == ATSPI_ROLE_CHECK_BOX || role == ATSPI_ROLE_TOGGLE_BUTTON || role == ATSPI_ROLE_RADIO_BUTTON ||
            role == ATSPI_ROLE_CHECK_MENU_ITEM || role == ATSPI_ROLE_RADIO_MENU_ITEM) {
            return ok(qint64(states.has(ATSPI_STATE_CHECKED) ? 1 : 0));
        }
        auto text = readText(a, code);
        if (!text) return fail(code);
        return ok(text->text);
    }
    if (kTextAttributes.contains(name)) {
        auto text = readText(a, code);
        if (!text) return fail(code);
        if (name == QLatin1String("AXSelectedText")) {
            if (secure) return fail(AXErrorCode::noValue);
            if (!text->selection) return ok(QString());
            const qint64 start = utf16FromChars(text->text, text->selection->first);
            const qint64 end = utf16FromChars(text->text, text->selection->second);
            return ok(text->text.mid(start, end - start));
        }
        if (name == QLatin1String("AXSelectedTextRange")) {
            if (text->selection) {
                const qint64 start = utf16FromChars(text->text, text->selection->first);
                return ok(AXRange{start, utf16FromChars(text->text, text->selection->second) - start});
            }
            return ok(AXRange{utf16FromChars(text->text, text->caret), 0});
        }
        if (name == QLatin1String("AXNumberOfCharacters")) return ok(qint64(text->text.size()));
        if (name == QLatin1String("AXVisibleCharacterRange")) return ok(AXRange{0, text->text.size()});
        if (name == QLatin1String("AXInsertionPointLineNumber")) {
            return ok(qint64(text->text.left(utf16FromChars(text->text, text->caret)).count(QLatin1Char('\n'))));
        }
    }
    if (name == QLatin1String("AXManualAccessibility") || name == QLatin1String("AXEnhancedUserInterface")) {
        return fail(AXErrorCode::noValue);
    }
    return fail(AXErrorCode::attributeUnsupported);
}

AXResult<AXValue> read(Shared& s, const AtspiElement& e, const QString& name) {
    switch (e.kind) {
    case AtspiElement::Kind::systemWide: return readSystemWide(s, name);
    case AtspiElement::Kind::application: return readApplication(s, e, name);
    case AtspiElement::Kind::window: return readWindow(s, e, name);
    case AtspiElement::Kind::object:
    case AtspiElement::Kind::menu: return readObject(s, e, name);
    }
    return fail(AXErrorCode::failure);
}

QStringList attributeNames(const AtspiElement& e) {
    switch (e.kind) {
    case AtspiElement::Kind::systemWide:
        return {QStringLiteral("AXRole"), QStringLiteral("AXFocusedUIElement"), QStringLiteral("AXFocusedApplication")};
    case AtspiElement::Kind::application:
        return {QStringLiteral("AXRole"), QStringLiteral("AXTitle"), QStringLiteral("AXChildren"), QStringLiteral("AXWindows"),
                QStringLiteral("AXFocusedWindow"), QStringLiteral("AXMainWindow"), QStringLiteral("AXFocusedUIElement"),
                QStringLiteral("AXMenuBar"), QStringLiteral("AXFrontmost"), QStringLiteral("AXHidden"),
                QStringLiteral("AXEnhancedUserInterface")};
    case AtspiElement::Kind::window:
        return {QStringLiteral("AXRole"), QStringLiteral("AXSubrole"), QStringLiteral("AXTitle"), QStringLiteral("AXParent"),
                QStringLiteral("AXPosition"), QStringLiteral("AXSize"), QStringLiteral("AXFrame"), QStringLiteral("AXMain"),
                QStringLiteral("AXFocused"), QStringLiteral("AXMinimized")};
    case AtspiElement::Kind::object:
    case AtspiElement::Kind::menu: {
        QStringList names = kObjectAttributes;
        if (Ref<AtspiText> text{atspi_accessible_get_text_iface(e.accessible)}) names += kTextAttributes;
        else if (Ref<AtspiValue> value{atspi_accessible_get_value_iface(e.accessible)}) names << QStringLiteral("AXValue");
        if (atspi_accessible_get_role(e.accessible, nullptr) == ATSPI_ROLE_MENU_ITEM && menuShortcut(e.accessible)) {
            names << QStringLiteral("AXMenuItemCmdChar") << QStringLiteral("AXMenuItemCmdModifiers");
        }
        return names;
    }
    }
    return {};
}

// --- Writes ---

AXResult<bool> settable(Shared& s, const AtspiElement& e, const QString& name) {
    if (name == QLatin1String("AXManualAccessibility") || name == QLatin1String("AXEnhancedUserInterface")) {
        return {AXErrorCode::success, e.kind == AtspiElement::Kind::application};
    }
    if (e.kind == AtspiElement::Kind::application) {
        if (name == QLatin1String("AXFocusedUIElement")) return {AXErrorCode::success, true};
        auto value = readApplication(s, e, name);
        return {value.error == AXErrorCode::noValue ? AXErrorCode::success : value.error, false};
    }
    if (e.kind != AtspiElement::Kind::object) {
        auto value = read(s, e, name);
        return {value.error == AXErrorCode::noValue ? AXErrorCode::success : value.error, false};
    }
    AtspiAccessible* a = e.accessible;
    States states(a);
    if (name == QLatin1String("AXFocused")) return {AXErrorCode::success, states.has(ATSPI_STATE_FOCUSABLE)};
    const bool editable = states.has(ATSPI_STATE_EDITABLE);
    Ref<AtspiText> text(atspi_accessible_get_text_iface(a));
    if (name == QLatin1String("AXValue")) {
        if (Ref<AtspiValue> value{atspi_accessible_get_value_iface(a)}) return {AXErrorCode::success, states.has(ATSPI_STATE_ENABLED)};
        if (!text) return {AXErrorCode::attributeUnsupported, false};
        Ref<AtspiEditableText> editor(atspi_accessible_get_editable_text_iface(a));
        return {AXErrorCode::success, editable && bool(editor)};
    }
    if (name == QLatin1String("AXSelectedTextRange") || name == QLatin1String("AXSelectedText")) {
        if (!text) return {AXErrorCode::attributeUnsupported, false};
        if (name == QLatin1String("AXSelectedText")) {
            Ref<AtspiEditableText> editor(atspi_accessible_get_editable_text_iface(a));
            return {AXErrorCode::success, editable && bool(editor)};
        }
        return {AXErrorCode::success, editable || states.has(ATSPI_STATE_SELECTABLE_TEXT)};
    }
    auto value = readObject(s, e, name);
    if (value.error == AXErrorCode::success || value.error == AXErrorCode::noValue) return {AXErrorCode::success, false};
    return {value.error, false};
}

qint32 grabFocus(AtspiAccessible* a) {
    Ref<AtspiComponent> component(atspi_accessible_get_component_iface(a));
    if (!component) return AXErrorCode::attributeUnsupported;
    GError* error = nullptr;
    const bool done = atspi_component_grab_focus(component.get(), &error);
    if (error) return errorCode(error);
    return done ? AXErrorCode::success : AXErrorCode::cannotComplete;
}

qint32 write(Shared& s, const AtspiElement& e, const QString& name, const AXValue& value) {
    if (name == QLatin1String("AXManualAccessibility") || name == QLatin1String("AXEnhancedUserInterface")) {
        // No Linux meaning: accepted, nothing to do.
        return e.kind == AtspiElement::Kind::application ? AXErrorCode::success : AXErrorCode::attributeUnsupported;
    }
    if (e.kind == AtspiElement::Kind::application && name == QLatin1String("AXFocusedUIElement")) {
        auto* target = value.get<AXElementRef>() ? elementOf(*value.get<AXElementRef>()) : nullptr;
        if (!target || target->kind != AtspiElement::Kind::object) return AXErrorCode::illegalArgument;
        return grabFocus(target->accessible);
    }
    if (e.kind != AtspiElement::Kind::object) return AXErrorCode::attributeUnsupported;
    auto can = settable(s, e, name);
    if (!can.ok()) return can.error;
    if (!can.value) return AXErrorCode::attributeUnsupported;
    AtspiAccessible* a = e.accessible;
    GError* error = nullptr;
    if (name == QLatin1String("AXFocused")) {
        auto flag = value.get<bool>();
        if (!flag) return AXErrorCode::illegalArgument;
        return *flag ? grabFocus(a) : AXErrorCode::success;
    }
    if (name == QLatin1String("AXValue")) {
        if (Ref<AtspiValue> number{atspi_accessible_get_value_iface(a)}) {
            double v = value.get<double>() ? *value.get<double>() : value.get<qint64>() ? double(*value.get<qint64>()) : qQNaN();
            if (qIsNaN(v)) return AXErrorCode::illegalArgument;
            atspi_value_set_current_value(number.get(), v, &error);
            return errorCode(error);
        }
        auto text = value.get<QString>();
        if (!text) return AXErrorCode::illegalArgument;
        Ref<AtspiEditableText> editor(atspi_accessible_get_editable_text_iface(a));
        atspi_editable_text_set_text_contents(editor.get(), text->toUtf8().constData(), &error);
        return errorCode(error);
    }
    qint32 code = AXErrorCode::success;
    auto facts = readText(a, code);
    if (!facts) return code;
    Ref<AtspiText> text(atspi_accessible_get_text_iface(a));
    if (name == QLatin1String("AXSelectedTextRange")) {
        auto range = value.get<AXRange>();
        if (!range || range->location < 0 || range->length < 0) return AXErrorCode::illegalArgument;
        const qint64 start = charsFromUtf16(facts->text, range->location);
        const qint64 end = charsFromUtf16(facts->text, range->location + range->length);
        if (range->length == 0) {
            if (atspi_text_get_n_selections(text.get(), nullptr) > 0) atspi_text_remove_selection(text.get(), 0, nullptr);
            atspi_text_set_caret_offset(text.get(), int(start), &error);
        } else if (atspi_text_get_n_selections(text.get(), nullptr) > 0) {
            atspi_text_set_selection(text.get(), 0, int(start), int(end), &error);
        } else {
            atspi_text_add_selection(text.get(), int(start), int(end), &error);
        }
        return errorCode(error);
    }
    if (name == QLatin1String("AXSelectedText")) {
        auto replacement = value.get<QString>();
        if (!replacement) return AXErrorCode::illegalArgument;
        Ref<AtspiEditableText> editor(atspi_accessible_get_editable_text_iface(a));
        qint64 start = facts->caret, end = facts->caret;
        if (facts->selection) std::tie(start, end) = *facts->selection;
        if (end > start) atspi_editable_text_delete_text(editor.get(), int(start), int(end), &error);
        if (error) return errorCode(error);
        const QByteArray utf8 = replacement->toUtf8();
        atspi_editable_text_insert_text(editor.get(), int(start), utf8.constData(), int(utf8.size()), &error);
        return errorCode(error);
    }
    return AXErrorCode::attributeUnsupported;
}

// The deepest object of an application at an X point (new reference or null).
AtspiAccessible* objectAt(AtspiAccessible* app, int x, int y) {
    AtspiAccessible* current = nullptr;
    for (AtspiAccessible* window : windowsOfApplication(app)) {
        if (!current) {
            qint32 code = 0;
            States states(window);
            auto rect = extents(window, code);
            if (rect && rect->contains(x, y) && states.has(ATSPI_STATE_SHOWING)) current = ATSPI_ACCESSIBLE(g_object_ref(window));
        }
        g_object_unref(window);
    }
    for (int depth = 0; current && depth < 64; ++depth) {
        Ref<AtspiComponent> component(atspi_accessible_get_component_iface(current));
        if (!component) break;
        AtspiAccessible* child = atspi_component_get_accessible_at_point(component.get(), x, y, ATSPI_COORD_TYPE_SCREEN, nullptr);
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

}  // namespace

// --- Shared ----------------------------------------------------------------------------------

AtspiAccessibility::Shared::~Shared() {
    // The worker runs its last tasks and stops when `worker` is destroyed after this body.
    worker.call<bool>([this] {
        if (listener) {
            for (const auto& n : kNotifications) atspi_event_listener_deregister(listener, n.atspiEvent, nullptr);
            g_object_unref(listener);
            listener = nullptr;
        }
        for (auto& [pid, a] : applications) g_object_unref(a);
        for (auto& [pid, a] : lastFocused) g_object_unref(a);
        applications.clear();
        lastFocused.clear();
        return true;
    }, 5.0);
}

bool AtspiAccessibility::Shared::ensureInit() {
    if (initialized) return available;
    initialized = true;
    const int status = atspi_init();
    available = status == 0 || status == 1;
    if (!available) return false;
    // Events are dispatched on this thread's own context, never on the GUI thread's.
    atspi_set_main_context(worker.context());
    listener = atspi_event_listener_new(&Shared::onEvent, this, nullptr);
    QSet<QByteArray> registered;
    for (const auto& n : kNotifications) {
        if (registered.contains(n.atspiEvent)) continue;
        registered.insert(n.atspiEvent);
        atspi_event_listener_register(listener, n.atspiEvent, nullptr);
    }
    return true;
}

void AtspiAccessibility::Shared::onEvent(AtspiEvent* event, void* data) {
    auto* s = static_cast<Shared*>(data);
    if (!event || !event->source || !event->type) return;
    const QByteArray type(event->type);
    const qint32 pid = processOf(event->source);
    if (type.startsWith("object:state-changed:focused")) {
        if (event->detail1 == 0) return;  // focus left: the gaining object reports its own event
        if (pid > 0) {
            auto old = s->lastFocused.find(pid);
            if (old != s->lastFocused.end()) g_object_unref(old->second);
            s->lastFocused[pid] = ATSPI_ACCESSIBLE(g_object_ref(event->source));
        }
    }
    if (pid <= 0) return;
    QStringList names;
    for (const auto& n : kNotifications)
        if (type.startsWith(n.atspiEvent)) names << QString::fromLatin1(n.axName);
    if (names.isEmpty()) return;

    AXElementRef element = makeObject(*s, event->source, pid);
    const QString elementKey = static_cast<AtspiElement*>(element.data())->key();
    const QString appKey = QStringLiteral("app:%1").arg(pid);
    std::vector<std::pair<ObserverId, QString>> deliveries;
    {
        std::lock_guard lock(s->mutex);
        for (const auto& [id, observer] : s->observers) {
            if (observer.pid != pid) continue;
            for (const QString& name : names) {
                if (observer.registrations.contains({elementKey, name}) || observer.registrations.contains({appKey, name})) {
                    deliveries.emplace_back(id, name);
                }
            }
        }
    }
    if (deliveries.empty() || !QCoreApplication::instance()) return;
    std::weak_ptr<Shared> weak = s->weak_from_this();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [weak, deliveries, element] {
        for (const auto& [id, name] : deliveries) {
            auto shared = weak.lock();
            if (!shared) return;
            ObserverCallback callback;
            {
                std::lock_guard lock(shared->mutex);
                auto it = shared->observers.find(id);
                if (it == shared->observers.end() || !it->second.running) continue;
                callback = it->second.callback;
            }
            callback(id, element, name);
        }
    }, Qt::QueuedConnection);
}

// --- Service ---------------------------------------------------------------------------------

namespace {
template <class T>
AXResult<T> onWorker(Shared& s, const AXElementRef& element, std::function<AXResult<T>(AtspiElement&)> fn) {
    if (!elementOf(element)) return {AXErrorCode::invalidUIElement, T{}};
    const float timeout = timeoutOf(s, element);
    // The element travels with the work: a call that times out may still run after the caller left.
    auto result = s.worker.call<AXResult<T>>([&s, timeout, element, fn = std::move(fn)]() -> AXResult<T> {
        s.ensureInit();  // without the accessibility bus only the window manager's answers remain
        // A program that started a moment ago gets no longer: libatspi's longer start-up wait
        // (15 s by default) would hold this one thread, and every later call, long after our caller left.
        atspi_set_timeout(int(timeout * 1000), int(timeout * 1000));
        return fn(*elementOf(element));
    }, timeout + 0.25);
    if (!result) return {AXErrorCode::cannotComplete, T{}};
    return *result;
}
}  // namespace

AtspiAccessibility::AtspiAccessibility() : s_(std::make_shared<Shared>()) {
    std::weak_ptr<Shared> weak = s_;
    s_->worker.post([weak] {
        if (auto s = weak.lock()) s->ensureInit();
    });
}

AtspiAccessibility::~AtspiAccessibility() = default;

bool AtspiAccessibility::isProcessTrusted(bool) {
    // Trusted means what the permission stands for on the desktop: we can watch global input
    // (RECORD) and post key events (XTEST) on this display.
    static const bool trusted = [] {
        xcb_connection_t* c = X11Connection::gui();
        if (!c) return false;
        auto present = [c](const char* name) {
            auto* reply = xcb_query_extension_reply(c, xcb_query_extension(c, uint16_t(strlen(name)), name), nullptr);
            const bool yes = reply && reply->present;
            free(reply);
            return yes;
        };
        return present("RECORD") && present("XTEST");
    }();
    return trusted;
}

AXElementRef AtspiAccessibility::systemWide() {
    return AXElementRef(std::make_shared<AtspiElement>(AtspiElement::Kind::systemWide, s_));
}

AXElementRef AtspiAccessibility::application(qint32 pid) { return makeApplicationRef(*s_, pid); }

std::optional<int> AtspiAccessibility::focusedRole(qint32 pid, double timeoutSeconds) {
    Shared& s = *s_;
    auto role = s.worker.call<std::optional<int>>([&s, pid, timeoutSeconds]() -> std::optional<int> {
        if (!s.ensureInit()) return std::nullopt;
        atspi_set_timeout(int(timeoutSeconds * 1000), int(timeoutSeconds * 1000));
        Ref<AtspiAccessible> focused(focusedObject(s, pid));
        if (!focused) return std::nullopt;
        GError* error = nullptr;
        const AtspiRole value = atspi_accessible_get_role(focused.get(), &error);
        if (error) {
            g_error_free(error);
            return std::nullopt;
        }
        return int(value);
    }, timeoutSeconds);
    return role ? *role : std::nullopt;
}

AXResult<AXValue> AtspiAccessibility::copyAttributeValue(const AXElementRef& element, const QString& attribute) {
    Shared& s = *s_;
    return onWorker<AXValue>(s, element, [&s, attribute](AtspiElement& e) { return read(s, e, attribute); });
}

AXResult<AXValueList> AtspiAccessibility::copyMultipleAttributeValues(const AXElementRef& element, const QStringList& attributes) {
    Shared& s = *s_;
    return onWorker<AXValueList>(s, element, [&s, attributes](AtspiElement& e) -> AXResult<AXValueList> {
        AXValueList values;
        for (const QString& attribute : attributes) {
            auto result = read(s, e, attribute);
            if (result.error == AXErrorCode::invalidUIElement || result.error == AXErrorCode::cannotComplete) return {result.error, {}};
            values.push_back(result.ok() ? result.value : AXValue(AXErrorValue{result.error}));
        }
        return {AXErrorCode::success, values};
    });
}

AXResult<QStringList> AtspiAccessibility::copyAttributeNames(const AXElementRef& element) {
    return onWorker<QStringList>(*s_, element, [](AtspiElement& e) -> AXResult<QStringList> {
        return {AXErrorCode::success, attributeNames(e)};
    });
}

AXResult<bool> AtspiAccessibility::isAttributeSettable(const AXElementRef& element, const QString& attribute) {
    Shared& s = *s_;
    return onWorker<bool>(s, element, [&s, attribute](AtspiElement& e) { return settable(s, e, attribute); });
}

qint32 AtspiAccessibility::setAttributeValue(const AXElementRef& element, const QString& attribute, const AXValue& value) {
    Shared& s = *s_;
    return onWorker<qint32>(s, element, [&s, attribute, value](AtspiElement& e) -> AXResult<qint32> {
               const qint32 code = write(s, e, attribute, value);
               return {code, code};
           }).error;
}

AXResult<QStringList> AtspiAccessibility::copyActionNames(const AXElementRef& element) {
    return onWorker<QStringList>(*s_, element, [](AtspiElement& e) -> AXResult<QStringList> {
        QStringList names;
        if (e.kind == AtspiElement::Kind::object) {
            if (pressActionIndex(e.accessible)) names << QStringLiteral("AXPress");
            if (menuActionIndex(e.accessible)) names << QStringLiteral("AXShowMenu");
        }
        return {AXErrorCode::success, names};
    });
}

qint32 AtspiAccessibility::performAction(const AXElementRef& element, const QString& action) {
    return onWorker<qint32>(*s_, element, [action](AtspiElement& e) -> AXResult<qint32> {
               if (e.kind != AtspiElement::Kind::object) return {AXErrorCode::actionUnsupported, 0};
               std::optional<int> index;
               if (action == QLatin1String("AXPress")) index = pressActionIndex(e.accessible);
               else if (action == QLatin1String("AXShowMenu")) index = menuActionIndex(e.accessible);
               if (!index) return {AXErrorCode::actionUnsupported, 0};
               Ref<AtspiAction> iface(atspi_accessible_get_action_iface(e.accessible));
               GError* error = nullptr;
               const bool done = atspi_action_do_action(iface.get(), *index, &error);
               if (error) return {errorCode(error), 0};
               return {done ? AXErrorCode::success : AXErrorCode::cannotComplete, 0};
           }).error;
}

AXResult<AXElementRef> AtspiAccessibility::elementAtPosition(const AXElementRef& element, float x, float y) {
    auto* e = elementOf(element);
    if (!e || (e->kind != AtspiElement::Kind::systemWide && e->kind != AtspiElement::Kind::application)) {
        return {AXErrorCode::illegalArgument, {}};
    }
    Shared& s = *s_;
    return onWorker<AXElementRef>(s, element, [&s, x, y](AtspiElement& scope) -> AXResult<AXElementRef> {
        const AtspiElement* e = &scope;
        const QPointF xPoint = X11Connection::xFromQuartz(QPointF(x, y));
        xcb_connection_t* c = X11Connection::gui();
        auto windows = X11Desktop::stackedWindows(c);
        if (!windows) return {AXErrorCode::cannotComplete, {}};
        for (const auto& window : *windows) {
            if (!QRectF(window.frame).contains(xPoint)) continue;
            if (e->kind == AtspiElement::Kind::application && window.pid != e->pid) continue;
            Ref<AtspiAccessible> app(applicationAccessible(s, window.pid));
            if (app) {
                Ref<AtspiAccessible> object(objectAt(app.get(), int(xPoint.x()), int(xPoint.y())));
                if (object) return {AXErrorCode::success, makeObject(s, object.get(), window.pid)};
            }
            // The application exposes nothing there: its window is the deepest element.
            if (window.pid > 0 && window.managed) return {AXErrorCode::success, makeWindowRef(s, window.pid, window.client)};
            return {AXErrorCode::noValue, {}};
        }
        return {AXErrorCode::noValue, {}};
    });
}

AXResult<qint32> AtspiAccessibility::pid(const AXElementRef& element) {
    auto* e = elementOf(element);
    if (!e || e->kind == AtspiElement::Kind::systemWide || e->pid <= 0) return {AXErrorCode::invalidUIElement, -1};
    return {AXErrorCode::success, e->pid};
}

qint32 AtspiAccessibility::setMessagingTimeout(const AXElementRef& element, float seconds) {
    auto* e = elementOf(element);
    if (!e || seconds < 0) return AXErrorCode::illegalArgument;
    if (e->kind == AtspiElement::Kind::systemWide) s_->defaultTimeout = seconds > 0 ? seconds : defaultMessagingTimeout;
    else element.data()->messagingTimeout = seconds;
    return AXErrorCode::success;
}

AXResult<AccessibilityService::ObserverId> AtspiAccessibility::createObserver(qint32 pid, ObserverCallback callback) {
    if (pid <= 0 || !callback) return {AXErrorCode::illegalArgument, 0};
    std::lock_guard lock(s_->mutex);
    const ObserverId id = s_->nextObserver++;
    s_->observers[id] = Shared::Observer{pid, std::move(callback), true, {}};
    return {AXErrorCode::success, id};
}

qint32 AtspiAccessibility::addNotification(ObserverId observer, const AXElementRef& element, const QString& notification) {
    auto* e = elementOf(element);
    if (!e) return AXErrorCode::invalidUIElement;
    if (!isSupportedNotification(notification)) return AXErrorCode::notificationUnsupported;
    std::lock_guard lock(s_->mutex);
    auto it = s_->observers.find(observer);
    if (it == s_->observers.end()) return AXErrorCode::invalidUIElementObserver;
    const QPair<QString, QString> key(e->key(), notification);
    if (it->second.registrations.contains(key)) return AXErrorCode::notificationAlreadyRegistered;
    it->second.registrations.insert(key);
    return AXErrorCode::success;
}

qint32 AtspiAccessibility::removeNotification(ObserverId observer, const AXElementRef& element, const QString& notification) {
    auto* e = elementOf(element);
    if (!e) return AXErrorCode::invalidUIElement;
    std::lock_guard lock(s_->mutex);
    auto it = s_->observers.find(observer);
    if (it == s_->observers.end()) return AXErrorCode::invalidUIElementObserver;
    if (!it->second.registrations.remove(QPair<QString, QString>(e->key(), notification))) return AXErrorCode::notificationNotRegistered;
    return AXErrorCode::success;
}

void AtspiAccessibility::setObserverRunning(ObserverId observer, bool running) {
    std::lock_guard lock(s_->mutex);
    auto it = s_->observers.find(observer);
    if (it != s_->observers.end()) it->second.running = running;
}

void AtspiAccessibility::destroyObserver(ObserverId observer) {
    std::lock_guard lock(s_->mutex);
    s_->observers.erase(observer);
}
