#pragma once

// What the pieces of AtspiAccessibility share: the state behind the service, the element data,
// the walks over the AT-SPI tree and the attribute table's entry points. Everything named here
// runs on the service's worker thread unless it says otherwise.

#include "platform/x11/AtspiAccessibility.h"
#include "platform/x11/AtspiRoles.h"
#include "platform/x11/GLibWorker.h"

#include <QList>
#include <QLoggingCategory>
#include <QPair>
#include <QRect>
#include <QSet>

#include <xcb/xcb.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// Qt's `signals` keyword collides with GLib struct fields.
#pragma push_macro("signals")
#undef signals
#include <atspi/atspi.h>
#pragma pop_macro("signals")

// The AT-SPI thread's steps (QT_LOGGING_RULES="quivyx.platform.atspi.debug=true"): start-up,
// each call with its answer and time, calls whose caller gave up, events and their deliveries,
// teardown. Element keys and attribute names only, never text read from an application.
Q_DECLARE_LOGGING_CATEGORY(lcAtspi)

struct AtspiAccessibility::Shared : std::enable_shared_from_this<Shared> {
    GLibWorker worker{QStringLiteral("quivyx-atspi")};
    std::atomic<float> defaultTimeout{defaultMessagingTimeout};
    // Set when the service goes: long walks over the tree stop at their next step.
    std::atomic<bool> closing{false};

    // Worker thread only.
    bool initialized = false;
    bool available = false;
    AtspiEventListener* listener = nullptr;
    std::map<qint32, AtspiAccessible*> applications;  // owned refs
    std::map<qint32, AtspiAccessible*> lastFocused;   // owned refs
    std::vector<DBusConnection*> peerConnections;     // owned refs (see keepOnBus)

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

namespace AtspiDetail {

using Shared = AtspiAccessibility::Shared;

// The AT-SPI events we listen to and the notifications each one stands for.
struct Notification {
    const char* atspiEvent;
    const char* axName;
};
inline constexpr Notification kNotifications[] = {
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
bool isSupportedNotification(const QString& name);

// What an element reference holds.
class AtspiElement : public AXElementData {
public:
    enum class Kind { systemWide, application, object, menu, window };

    AtspiElement(Kind kind, std::weak_ptr<Shared> shared) : kind(kind), shared(std::move(shared)) {}
    ~AtspiElement() override;

    bool equals(const AXElementData& other) const override;
    size_t hash() const override { return qHash(key()); }
    QString key() const;

    const Kind kind;
    std::weak_ptr<Shared> shared;
    qint32 pid = -1;
    AtspiAccessible* accessible = nullptr;  // object and menu: owned reference
    QString bus;
    QString path;
    quint32 window = 0;  // window: the X client window
};

inline AtspiElement* elementOf(const AXElementRef& ref)
{
    return ref.as<AtspiElement>();
}

// Any thread.
float timeoutOf(const Shared& s, const AXElementRef& ref);

// --- Small owners and conversions ---

struct States {
    AtspiStateSet* set = nullptr;
    explicit States(AtspiAccessible* a) : set(atspi_accessible_get_state_set(a)) {}
    ~States()
    {
        if (set) g_object_unref(set);
    }
    States(const States&) = delete;
    States& operator=(const States&) = delete;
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
    ~Ref()
    {
        if (p) g_object_unref(p);
    }
    T* get() const { return p; }
    T* release() { return std::exchange(p, nullptr); }
    explicit operator bool() const { return p; }
};

// Frees the error and maps it to an error code (success when there is none).
qint32 errorCode(GError* error);
QString takeString(gchar* text);
// Offsets: AT-SPI counts Unicode characters, the interface counts UTF-16 units.
qint64 utf16FromChars(const QString& text, qint64 chars);
qint64 charsFromUtf16(const QString& text, qint64 units);

// --- Element references ---

AXElementRef makeApplicationRef(Shared& s, qint32 pid);
AXElementRef makeWindowRef(Shared& s, qint32 pid, quint32 window);
// Takes a new reference of `accessible` (the caller keeps its own).
AXElementRef makeObject(Shared& s, AtspiAccessible* accessible, qint32 pid = -1, bool menuFacet = false);
qint32 processOf(AtspiAccessible* accessible);
// Makes libatspi call the application of `accessible` over the accessibility bus, never over the
// private connection the application may offer (see AtspiTree.cpp). Call before talking to it.
void keepOnBus(Shared& s, AtspiAccessible* accessible);
// Closes the private connections keepOnBus took off the applications.
void closePeerConnections(Shared& s);

// --- The tree (new references or null where a pointer is returned) ---

AtspiAccessible* applicationAccessible(Shared& s, qint32 pid);
AtspiAccessible* focusedObject(Shared& s, qint32 pid);
// The windows of an application, the active one first.
QList<AtspiAccessible*> windowsOfApplication(AtspiAccessible* app);
AtspiAccessible* menuBarOf(const Shared& s, AtspiAccessible* app);
// The top-level window object above an object.
AtspiAccessible* windowAbove(AtspiAccessible* accessible);
// The deepest object of an application at an X point.
AtspiAccessible* objectAt(AtspiAccessible* app, int x, int y);
AXValueList childrenOf(Shared& s, AtspiAccessible* accessible, qint32 pid, qint32& error);

// --- The window manager's view ---

qint32 frontmostPid();
// The X client windows of a process, top-most last.
QList<xcb_window_t> windowsOf(qint32 pid);
xcb_window_t focusedXWindow(qint32 pid);
// A window's frame as the window manager draws it.
QRect windowFrame(qint32 pid, const QRect& clientArea);

// --- Facts of one object ---

std::optional<QRect> extents(AtspiAccessible* accessible, qint32& error);

struct TextFacts {
    QString text;
    qint64 caret = 0;                                    // characters
    std::optional<std::pair<qint64, qint64>> selection;  // characters [start, end)
};
std::optional<TextFacts> readText(AtspiAccessible* accessible, qint32& error);
AtspiRoles::Facts roleFacts(AtspiAccessible* accessible, bool withParent = true);

std::optional<int> pressActionIndex(AtspiAccessible* accessible);
std::optional<int> menuActionIndex(AtspiAccessible* accessible);
// The selection [start, end) in characters of editable text that implements EditableText, which
// its cut_text can cut; absent otherwise or with nothing selected.
std::optional<std::pair<int, int>> cuttableSelection(AtspiAccessible* accessible);
std::optional<AtspiRoles::MenuShortcut> menuShortcut(AtspiAccessible* accessible);
qint32 grabFocus(AtspiAccessible* accessible);

// --- Attributes (the table) ---

AXResult<AXValue> read(Shared& s, const AtspiElement& e, const QString& name);
QStringList attributeNames(const AtspiElement& e);
AXResult<bool> settable(Shared& s, const AtspiElement& e, const QString& name);
qint32 write(Shared& s, const AtspiElement& e, const QString& name, const AXValue& value);

}  // namespace AtspiDetail
