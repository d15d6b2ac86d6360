// The attributes of every kind of element, one row each: its name, the kinds that answer it,
// when it is listed, how it is read and, where it can be, how it is set. Worker thread only.
#include "platform/x11/AtspiPrivate.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"

namespace AtspiDetail {
namespace {

using Kind = AtspiElement::Kind;

// One question about one attribute of one element.
struct Query {
    Shared& s;
    const AtspiElement& e;
    const QString& name;
    // Objects and menus: read before any of their rows runs.
    AtspiRole role = ATSPI_ROLE_INVALID;
    const States* states = nullptr;

    bool is(const char* attribute) const { return name == QLatin1String(attribute); }
    AtspiAccessible* accessible() const { return e.accessible; }
};

using Reader = AXResult<AXValue> (*)(Query&);
using SettableCheck = AXResult<bool> (*)(Query&);
using Writer = qint32 (*)(Query&, const AXValue&);

// When a row appears in the element's attribute names.
enum class Listed { always, never, withText, withTextOrValue, withMenuShortcut };

constexpr unsigned kindBit(Kind kind)
{
    return 1u << unsigned(kind);
}
constexpr unsigned kSystemWide = kindBit(Kind::systemWide);
constexpr unsigned kApplication = kindBit(Kind::application);
constexpr unsigned kWindow = kindBit(Kind::window);
constexpr unsigned kObjects = kindBit(Kind::object) | kindBit(Kind::menu);

struct Attribute {
    const char* name;
    unsigned kinds;
    Listed listed;
    Reader read;
    SettableCheck settable = nullptr;  // null: never settable, the read decides the error
    Writer write = nullptr;            // null: cannot be set
};

AXResult<AXValue> ok(AXValue value)
{
    return {AXErrorCode::success, std::move(value)};
}
AXResult<AXValue> fail(qint32 code)
{
    return {code, {}};
}
AXResult<AXValue> noValue(Query&)
{
    return fail(AXErrorCode::noValue);
}
AXResult<AXValue> falseValue(Query&)
{
    return ok(false);
}

// --- System-wide element ---

AXResult<AXValue> systemFocusedApplication(Query& q)
{
    const qint32 pid = frontmostPid();
    return pid > 0 ? ok(makeApplicationRef(q.s, pid)) : fail(AXErrorCode::noValue);
}

AXResult<AXValue> systemFocusedElement(Query& q)
{
    const qint32 pid = frontmostPid();
    if (pid <= 0) return fail(AXErrorCode::noValue);
    Ref<AtspiAccessible> focused(focusedObject(q.s, pid));
    return focused ? ok(makeObject(q.s, focused.get(), pid)) : fail(AXErrorCode::noValue);
}

// --- Applications ---

AXResult<AXValue> applicationTitle(Query& q)
{
    Ref<AtspiAccessible> app(applicationAccessible(q.s, q.e.pid));
    if (app) return ok(takeString(atspi_accessible_get_name(app.get(), nullptr)));
    auto identity = X11Desktop::identify(X11Connection::gui(), q.e.pid, focusedXWindow(q.e.pid));
    return identity ? ok(identity->name) : fail(AXErrorCode::noValue);
}

AXResult<AXValue> applicationFocusedElement(Query& q)
{
    Ref<AtspiAccessible> focused(focusedObject(q.s, q.e.pid));
    return focused ? ok(makeObject(q.s, focused.get(), q.e.pid)) : fail(AXErrorCode::noValue);
}

// AXFocusedWindow and AXMainWindow.
AXResult<AXValue> applicationFocusedWindow(Query& q)
{
    if (Ref<AtspiAccessible> app{applicationAccessible(q.s, q.e.pid)}) {
        AXElementRef active;
        for (AtspiAccessible* window : windowsOfApplication(app.get())) {
            if (active.isNull() && States(window).has(ATSPI_STATE_ACTIVE)) active = makeObject(q.s, window, q.e.pid);
            g_object_unref(window);
        }
        if (!active.isNull()) return ok(active);
    }
    // Nothing from AT-SPI (terminals, toolkits without accessibility): the window manager's window.
    const xcb_window_t window = focusedXWindow(q.e.pid);
    return window ? ok(makeWindowRef(q.s, q.e.pid, window)) : fail(AXErrorCode::noValue);
}

// AXWindows and AXChildren.
AXResult<AXValue> applicationWindows(Query& q)
{
    AXValueList list;
    if (Ref<AtspiAccessible> app{applicationAccessible(q.s, q.e.pid)}) {
        for (AtspiAccessible* window : windowsOfApplication(app.get())) {
            list.push_back(makeObject(q.s, window, q.e.pid));
            g_object_unref(window);
        }
    } else {
        const auto windows = windowsOf(q.e.pid);
        for (auto it = windows.crbegin(); it != windows.crend(); ++it) list.push_back(makeWindowRef(q.s, q.e.pid, *it));
    }
    return ok(list);
}

AXResult<AXValue> applicationMenuBar(Query& q)
{
    Ref<AtspiAccessible> app(applicationAccessible(q.s, q.e.pid));
    if (!app) return fail(AXErrorCode::noValue);
    Ref<AtspiAccessible> bar(menuBarOf(q.s, app.get()));
    return bar ? ok(makeObject(q.s, bar.get(), q.e.pid)) : fail(AXErrorCode::noValue);
}

AXResult<bool> alwaysSettable(Query&)
{
    return {AXErrorCode::success, true};
}
AXResult<bool> neverSettable(Query&)
{
    return {AXErrorCode::success, false};
}

// AXManualAccessibility and AXEnhancedUserInterface have no Linux meaning: an application
// accepts them and nothing happens.
qint32 writeAccessibilityMode(Query& q, const AXValue&)
{
    return q.e.kind == Kind::application ? AXErrorCode::success : AXErrorCode::attributeUnsupported;
}

qint32 writeApplicationFocusedElement(Query&, const AXValue& value)
{
    auto* target = value.get<AXElementRef>() ? elementOf(*value.get<AXElementRef>()) : nullptr;
    if (!target || target->kind != Kind::object) return AXErrorCode::illegalArgument;
    return grabFocus(target->accessible);
}

// --- Windows the window manager knows (applications without accessibility) ---

AXResult<AXValue> windowTitle(Query& q)
{
    auto window = X11Desktop::describe(X11Connection::gui(), q.e.window, false);
    return window ? ok(window->title) : fail(AXErrorCode::invalidUIElement);
}

// AXPosition, AXSize and AXFrame.
AXResult<AXValue> windowGeometry(Query& q)
{
    auto frame = X11Desktop::frameOf(X11Connection::gui(), q.e.window);
    if (!frame) return fail(AXErrorCode::invalidUIElement);
    const QRectF r = X11Connection::quartzRectFromX(*frame);
    if (q.is("AXPosition")) return ok(r.topLeft());
    if (q.is("AXSize")) return ok(r.size());
    return ok(r);
}

// --- AT-SPI objects and menus ---

// AXRole and AXSubrole.
AXResult<AXValue> objectRole(Query& q)
{
    const AtspiRoles::AXRole mapped = q.e.kind == Kind::menu ? AtspiRoles::AXRole{QStringLiteral("AXMenu"), {}}
                                                             : AtspiRoles::map(roleFacts(q.accessible()));
    if (q.is("AXRole")) return ok(mapped.role);
    return mapped.subrole.isEmpty() ? fail(AXErrorCode::noValue) : ok(mapped.subrole);
}

AXResult<AXValue> objectIdentifier(Query& q)
{
    QString id = takeString(atspi_accessible_get_accessible_id(q.accessible(), nullptr));
    return id.isEmpty() ? fail(AXErrorCode::noValue) : ok(id);
}

AXResult<AXValue> objectParent(Query& q)
{
    if (q.e.kind == Kind::menu)
        return ok(makeObject(q.s, q.accessible(), q.e.pid));  // the menu's parent is its bar or menu item
    GError* error = nullptr;
    Ref<AtspiAccessible> parent(atspi_accessible_get_parent(q.accessible(), &error));
    if (error) return fail(errorCode(error));
    return parent ? ok(makeObject(q.s, parent.get(), q.e.pid)) : fail(AXErrorCode::noValue);
}

AXResult<AXValue> objectChildren(Query& q)
{
    AtspiAccessible* a = q.accessible();
    // A menu of the bar, or a submenu, is an item that holds the menu of its items.
    if (q.e.kind != Kind::menu && q.role == ATSPI_ROLE_MENU) {
        const AtspiRoles::AXRole mapped = AtspiRoles::map(roleFacts(a));
        if (mapped.role != QLatin1String("AXMenu")) return ok(AXValueList{makeObject(q.s, a, q.e.pid, true)});
    }
    qint32 code = AXErrorCode::success;
    AXValueList children = childrenOf(q.s, a, q.e.pid, code);
    return code ? fail(code) : ok(children);
}

// AXWindow and AXTopLevelUIElement.
AXResult<AXValue> objectWindow(Query& q)
{
    Ref<AtspiAccessible> window(windowAbove(q.accessible()));
    return window ? ok(makeObject(q.s, window.get(), q.e.pid)) : fail(AXErrorCode::noValue);
}

// AXPosition, AXSize and AXFrame; a window's frame includes the window manager's decorations.
AXResult<AXValue> objectGeometry(Query& q)
{
    qint32 code = AXErrorCode::success;
    auto rect = extents(q.accessible(), code);
    if (!rect) return fail(code);
    QRect x = *rect;
    if (q.role == ATSPI_ROLE_FRAME || q.role == ATSPI_ROLE_WINDOW || q.role == ATSPI_ROLE_DIALOG)
        x = windowFrame(q.e.pid, x);
    const QRectF r = X11Connection::quartzRectFromX(x);
    if (q.is("AXPosition")) return ok(r.topLeft());
    if (q.is("AXSize")) return ok(r.size());
    return ok(r);
}

// AXMenuItemCmdChar and AXMenuItemCmdModifiers.
AXResult<AXValue> objectMenuShortcut(Query& q)
{
    auto shortcut = menuShortcut(q.accessible());
    if (!shortcut) return fail(AXErrorCode::noValue);
    if (q.is("AXMenuItemCmdChar")) return ok(shortcut->character);
    return ok(shortcut->modifiers);
}

AXResult<AXValue> objectValue(Query& q)
{
    AtspiAccessible* a = q.accessible();
    if (AtspiRoles::isSecure(q.role)) return fail(AXErrorCode::noValue);  // never the password
    if (Ref<AtspiValue> value{atspi_accessible_get_value_iface(a)}) {
        GError* error = nullptr;
        double current = atspi_value_get_current_value(value.get(), &error);
        if (error) return fail(errorCode(error));
        return ok(current);
    }
    const AtspiRole role = q.role;
    if (role == ATSPI_ROLE_CHECK_BOX || role == ATSPI_ROLE_TOGGLE_BUTTON || role == ATSPI_ROLE_RADIO_BUTTON ||
        role == ATSPI_ROLE_CHECK_MENU_ITEM || role == ATSPI_ROLE_RADIO_MENU_ITEM) {
        return ok(qint64(q.states->has(ATSPI_STATE_CHECKED) ? 1 : 0));
    }
    qint32 code = AXErrorCode::success;
    auto text = readText(a, code);
    if (!text) return fail(code);
    return ok(text->text);
}

// The text attributes: AXSelectedText, AXSelectedTextRange, AXNumberOfCharacters,
// AXVisibleCharacterRange and AXInsertionPointLineNumber.
AXResult<AXValue> objectText(Query& q)
{
    qint32 code = AXErrorCode::success;
    auto text = readText(q.accessible(), code);
    if (!text) return fail(code);
    if (q.is("AXSelectedText")) {
        if (AtspiRoles::isSecure(q.role)) return fail(AXErrorCode::noValue);
        if (!text->selection) return ok(QString());
        const qint64 start = utf16FromChars(text->text, text->selection->first);
        const qint64 end = utf16FromChars(text->text, text->selection->second);
        return ok(text->text.mid(start, end - start));
    }
    if (q.is("AXSelectedTextRange")) {
        if (text->selection) {
            const qint64 start = utf16FromChars(text->text, text->selection->first);
            return ok(AXRange{start, utf16FromChars(text->text, text->selection->second) - start});
        }
        return ok(AXRange{utf16FromChars(text->text, text->caret), 0});
    }
    if (q.is("AXNumberOfCharacters")) return ok(qint64(text->text.size()));
    if (q.is("AXVisibleCharacterRange")) return ok(AXRange{0, text->text.size()});
    return ok(qint64(text->text.left(utf16FromChars(text->text, text->caret)).count(QLatin1Char('\n'))));
}

// Whether a row without a check of its own could be set: never, when it can be read at all.
AXResult<bool> readOnly(Query& q)
{
    auto value = read(q.s, q.e, q.name);
    return {value.error == AXErrorCode::noValue ? AXErrorCode::success : value.error, false};
}

AXResult<bool> focusedSettable(Query& q)
{
    if (q.e.kind != Kind::object) return readOnly(q);
    return {AXErrorCode::success, States(q.accessible()).has(ATSPI_STATE_FOCUSABLE)};
}

AXResult<bool> valueSettable(Query& q)
{
    if (q.e.kind != Kind::object) return readOnly(q);
    AtspiAccessible* a = q.accessible();
    States states(a);
    if (Ref<AtspiValue> value{atspi_accessible_get_value_iface(a)})
        return {AXErrorCode::success, states.has(ATSPI_STATE_ENABLED)};
    Ref<AtspiText> text(atspi_accessible_get_text_iface(a));
    if (!text) return {AXErrorCode::attributeUnsupported, false};
    Ref<AtspiEditableText> editor(atspi_accessible_get_editable_text_iface(a));
    return {AXErrorCode::success, states.has(ATSPI_STATE_EDITABLE) && bool(editor)};
}

AXResult<bool> selectedTextSettable(Query& q)
{
    if (q.e.kind != Kind::object) return readOnly(q);
    AtspiAccessible* a = q.accessible();
    States states(a);
    Ref<AtspiText> text(atspi_accessible_get_text_iface(a));
    if (!text) return {AXErrorCode::attributeUnsupported, false};
    Ref<AtspiEditableText> editor(atspi_accessible_get_editable_text_iface(a));
    return {AXErrorCode::success, states.has(ATSPI_STATE_EDITABLE) && bool(editor)};
}

AXResult<bool> selectedTextRangeSettable(Query& q)
{
    if (q.e.kind != Kind::object) return readOnly(q);
    AtspiAccessible* a = q.accessible();
    States states(a);
    Ref<AtspiText> text(atspi_accessible_get_text_iface(a));
    if (!text) return {AXErrorCode::attributeUnsupported, false};
    return {AXErrorCode::success, states.has(ATSPI_STATE_EDITABLE) || states.has(ATSPI_STATE_SELECTABLE_TEXT)};
}

// Only objects are written, and only what they say is settable now.
qint32 checkWritable(Query& q)
{
    if (q.e.kind != Kind::object) return AXErrorCode::attributeUnsupported;
    auto can = settable(q.s, q.e, q.name);
    if (!can.ok()) return can.error;
    return can.value ? AXErrorCode::success : AXErrorCode::attributeUnsupported;
}

qint32 writeFocused(Query& q, const AXValue& value)
{
    if (const qint32 code = checkWritable(q)) return code;
    auto flag = value.get<bool>();
    if (!flag) return AXErrorCode::illegalArgument;
    return *flag ? grabFocus(q.accessible()) : AXErrorCode::success;
}

qint32 writeValue(Query& q, const AXValue& value)
{
    if (const qint32 code = checkWritable(q)) return code;
    AtspiAccessible* a = q.accessible();
    GError* error = nullptr;
    if (Ref<AtspiValue> number{atspi_accessible_get_value_iface(a)}) {
        double v = value.get<double>()   ? *value.get<double>()
                   : value.get<qint64>() ? double(*value.get<qint64>())
                                         : qQNaN();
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

qint32 writeSelectedTextRange(Query& q, const AXValue& value)
{
    if (const qint32 code = checkWritable(q)) return code;
    AtspiAccessible* a = q.accessible();
    qint32 code = AXErrorCode::success;
    auto facts = readText(a, code);
    if (!facts) return code;
    Ref<AtspiText> text(atspi_accessible_get_text_iface(a));
    auto range = value.get<AXRange>();
    if (!range || range->location < 0 || range->length < 0) return AXErrorCode::illegalArgument;
    const qint64 start = charsFromUtf16(facts->text, range->location);
    const qint64 end = charsFromUtf16(facts->text, range->location + range->length);
    GError* error = nullptr;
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

qint32 writeSelectedText(Query& q, const AXValue& value)
{
    if (const qint32 code = checkWritable(q)) return code;
    AtspiAccessible* a = q.accessible();
    qint32 code = AXErrorCode::success;
    auto facts = readText(a, code);
    if (!facts) return code;
    auto replacement = value.get<QString>();
    if (!replacement) return AXErrorCode::illegalArgument;
    Ref<AtspiEditableText> editor(atspi_accessible_get_editable_text_iface(a));
    qint64 start = facts->caret, end = facts->caret;
    if (facts->selection) std::tie(start, end) = *facts->selection;
    GError* error = nullptr;
    if (end > start) atspi_editable_text_delete_text(editor.get(), int(start), int(end), &error);
    if (error) return errorCode(error);
    const QByteArray utf8 = replacement->toUtf8();
    atspi_editable_text_insert_text(editor.get(), int(start), utf8.constData(), int(utf8.size()), &error);
    return errorCode(error);
}

// Per kind, rows in the order the attribute names list them.
const Attribute kAttributes[] = {
    {"AXRole", kSystemWide, Listed::always, [](Query&) { return ok(QStringLiteral("AXSystemWide")); }},
    {"AXFocusedUIElement", kSystemWide, Listed::always, systemFocusedElement},
    {"AXFocusedApplication", kSystemWide, Listed::always, systemFocusedApplication},

    {"AXRole", kApplication, Listed::always, [](Query&) { return ok(QStringLiteral("AXApplication")); }},
    {"AXTitle", kApplication, Listed::always, applicationTitle},
    {"AXChildren", kApplication, Listed::always, applicationWindows},
    {"AXWindows", kApplication, Listed::always, applicationWindows},
    {"AXFocusedWindow", kApplication, Listed::always, applicationFocusedWindow},
    {"AXMainWindow", kApplication, Listed::always, applicationFocusedWindow},
    {"AXFocusedUIElement", kApplication, Listed::always, applicationFocusedElement, alwaysSettable,
     writeApplicationFocusedElement},
    {"AXMenuBar", kApplication, Listed::always, applicationMenuBar},
    {"AXFrontmost", kApplication, Listed::always, [](Query& q) { return ok(frontmostPid() == q.e.pid); }},
    {"AXHidden", kApplication, Listed::always, falseValue},
    {"AXEnhancedUserInterface", kApplication, Listed::always, noValue, alwaysSettable, writeAccessibilityMode},
    {"AXManualAccessibility", kApplication, Listed::never, noValue, alwaysSettable, writeAccessibilityMode},

    {"AXRole", kWindow, Listed::always, [](Query&) { return ok(QStringLiteral("AXWindow")); }},
    {"AXSubrole", kWindow, Listed::always, [](Query&) { return ok(QStringLiteral("AXStandardWindow")); }},
    {"AXTitle", kWindow, Listed::always, windowTitle},
    {"AXParent", kWindow, Listed::always, [](Query& q) { return ok(makeApplicationRef(q.s, q.e.pid)); }},
    {"AXPosition", kWindow, Listed::always, windowGeometry},
    {"AXSize", kWindow, Listed::always, windowGeometry},
    {"AXFrame", kWindow, Listed::always, windowGeometry},
    {"AXMain", kWindow, Listed::always,
     [](Query& q) { return ok(X11Desktop::activeClient(X11Connection::gui()) == q.e.window); }},
    {"AXFocused", kWindow, Listed::always,
     [](Query& q) { return ok(X11Desktop::activeClient(X11Connection::gui()) == q.e.window); }},
    {"AXMinimized", kWindow, Listed::always, falseValue},
    {"AXTopLevelUIElement", kWindow, Listed::never, [](Query& q) { return ok(makeApplicationRef(q.s, q.e.pid)); }},
    {"AXWindow", kWindow, Listed::never, [](Query& q) { return ok(makeWindowRef(q.s, q.e.pid, q.e.window)); }},
    {"AXChildren", kWindow, Listed::never, noValue},

    {"AXRole", kObjects, Listed::always, objectRole},
    {"AXSubrole", kObjects, Listed::always, objectRole},
    {"AXRoleDescription", kObjects, Listed::always,
     [](Query& q) { return ok(takeString(atspi_accessible_get_localized_role_name(q.accessible(), nullptr))); }},
    {"AXTitle", kObjects, Listed::always,
     [](Query& q) { return ok(takeString(atspi_accessible_get_name(q.accessible(), nullptr))); }},
    {"AXDescription", kObjects, Listed::always,
     [](Query& q) { return ok(takeString(atspi_accessible_get_description(q.accessible(), nullptr))); }},
    {"AXEnabled", kObjects, Listed::always,
     [](Query& q) { return ok(q.states->has(ATSPI_STATE_ENABLED) || q.states->has(ATSPI_STATE_SENSITIVE)); }},
    {"AXFocused", kObjects, Listed::always, [](Query& q) { return ok(q.states->has(ATSPI_STATE_FOCUSED)); },
     focusedSettable, writeFocused},
    {"AXParent", kObjects, Listed::always, objectParent},
    {"AXChildren", kObjects, Listed::always, objectChildren},
    {"AXWindow", kObjects, Listed::always, objectWindow},
    {"AXTopLevelUIElement", kObjects, Listed::always, objectWindow},
    {"AXPosition", kObjects, Listed::always, objectGeometry},
    {"AXSize", kObjects, Listed::always, objectGeometry},
    {"AXFrame", kObjects, Listed::always, objectGeometry},
    {"AXIdentifier", kObjects, Listed::always, objectIdentifier},
    {"AXValue", kObjects, Listed::withTextOrValue, objectValue, valueSettable, writeValue},
    {"AXSelectedText", kObjects, Listed::withText, objectText, selectedTextSettable, writeSelectedText},
    {"AXSelectedTextRange", kObjects, Listed::withText, objectText, selectedTextRangeSettable, writeSelectedTextRange},
    {"AXNumberOfCharacters", kObjects, Listed::withText, objectText},
    {"AXVisibleCharacterRange", kObjects, Listed::withText, objectText},
    {"AXInsertionPointLineNumber", kObjects, Listed::withText, objectText},
    {"AXMenuItemCmdChar", kObjects, Listed::withMenuShortcut, objectMenuShortcut},
    {"AXMenuItemCmdModifiers", kObjects, Listed::withMenuShortcut, objectMenuShortcut},
    {"AXSelected", kObjects, Listed::never, [](Query& q) { return ok(q.states->has(ATSPI_STATE_SELECTED)); }},
    {"AXExpanded", kObjects, Listed::never, [](Query& q) { return ok(q.states->has(ATSPI_STATE_EXPANDED)); }},
    {"AXMain", kObjects, Listed::never, [](Query& q) { return ok(q.states->has(ATSPI_STATE_ACTIVE)); }},
    {"AXMinimized", kObjects, Listed::never, [](Query& q) { return ok(q.states->has(ATSPI_STATE_ICONIFIED)); }},
    {"AXEnhancedUserInterface", kObjects, Listed::never, noValue, neverSettable, writeAccessibilityMode},
    {"AXManualAccessibility", kObjects, Listed::never, noValue, neverSettable, writeAccessibilityMode},
};

const Attribute* find(Kind kind, const QString& name)
{
    for (const Attribute& row : kAttributes)
        if ((row.kinds & kindBit(kind)) && name == QLatin1String(row.name)) return &row;
    return nullptr;
}

bool isObject(Kind kind)
{
    return kind == Kind::object || kind == Kind::menu;
}

}  // namespace

AXResult<AXValue> read(Shared& s, const AtspiElement& e, const QString& name)
{
    Query q{s, e, name};
    if (!isObject(e.kind)) {
        const Attribute* row = find(e.kind, name);
        return row ? row->read(q) : fail(AXErrorCode::attributeUnsupported);
    }
    // Every read of an object first learns whether it is still there.
    GError* error = nullptr;
    q.role = atspi_accessible_get_role(e.accessible, &error);
    if (error) return fail(errorCode(error));
    States states(e.accessible);
    if (states.has(ATSPI_STATE_DEFUNCT)) return fail(AXErrorCode::invalidUIElement);
    q.states = &states;
    const Attribute* row = find(e.kind, name);
    return row ? row->read(q) : fail(AXErrorCode::attributeUnsupported);
}

QStringList attributeNames(const AtspiElement& e)
{
    bool text = false, value = false, shortcut = false;
    if (isObject(e.kind)) {
        text = bool(Ref<AtspiText>(atspi_accessible_get_text_iface(e.accessible)));
        value = text || bool(Ref<AtspiValue>(atspi_accessible_get_value_iface(e.accessible)));
        shortcut =
            atspi_accessible_get_role(e.accessible, nullptr) == ATSPI_ROLE_MENU_ITEM && menuShortcut(e.accessible);
    }
    QStringList names;
    for (const Attribute& row : kAttributes) {
        if (!(row.kinds & kindBit(e.kind))) continue;
        bool listed = false;
        switch (row.listed) {
        case Listed::always: listed = true; break;
        case Listed::never: break;
        case Listed::withText: listed = text; break;
        case Listed::withTextOrValue: listed = value; break;
        case Listed::withMenuShortcut: listed = shortcut; break;
        }
        if (listed) names << QString::fromLatin1(row.name);
    }
    return names;
}

AXResult<bool> settable(Shared& s, const AtspiElement& e, const QString& name)
{
    Query q{s, e, name};
    const Attribute* row = find(e.kind, name);
    return row && row->settable ? row->settable(q) : readOnly(q);
}

qint32 write(Shared& s, const AtspiElement& e, const QString& name, const AXValue& value)
{
    Query q{s, e, name};
    const Attribute* row = find(e.kind, name);
    if (row && row->write) return row->write(q, value);
    // Nothing here can be written; an object still says why (gone, or not settable).
    if (e.kind == Kind::object) {
        if (const qint32 code = checkWritable(q)) return code;
    }
    return AXErrorCode::attributeUnsupported;
}

}  // namespace AtspiDetail
