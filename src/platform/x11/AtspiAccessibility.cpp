#include "platform/x11/AtspiAccessibility.h"

#include "platform/x11/AtspiPrivate.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"

#include <QElapsedTimer>

#include <cstring>

using namespace AtspiDetail;

namespace {
// The selected text of editable text through its own cut (to the clipboard, as the application
// cuts); nothing selected: nothing to do.
AXResult<qint32> cutSelection(AtspiAccessible* accessible)
{
    const std::optional<std::pair<int, int>> selection = cuttableSelection(accessible);
    if (!selection) return {AXErrorCode::actionUnsupported, 0};
    Ref<AtspiEditableText> editor(atspi_accessible_get_editable_text_iface(accessible));
    GError* error = nullptr;
    const bool done = atspi_editable_text_cut_text(editor.get(), selection->first, selection->second, &error);
    if (error) return {errorCode(error), 0};
    return {done ? AXErrorCode::success : AXErrorCode::cannotComplete, 0};
}

// Runs one call on the worker and waits at most the element's messaging timeout. `what` names
// the call in the trace.
template <class T>
AXResult<T> onWorker(Shared& s, const AXElementRef& element, const QString& what,
                     std::function<AXResult<T>(AtspiElement&)> fn)
{
    auto* e = elementOf(element);
    if (!e) return {AXErrorCode::invalidUIElement, T{}};
    const float timeout = timeoutOf(s, element);
    // The element travels with the work: a call that times out may still run after the caller left.
    auto result = s.worker.call<AXResult<T>>(
        [&s, timeout, element, what, fn = std::move(fn)]() -> AXResult<T> {
            QElapsedTimer timer;
            timer.start();
            s.ensureInit();  // without the accessibility bus only the window manager's answers remain
            // A program that started a moment ago gets no longer: libatspi's longer start-up wait
            // (15 s by default) would hold this one thread, and every later call, long after our caller left.
            atspi_set_timeout(int(timeout * 1000), int(timeout * 1000));
            keepOnBus(s, elementOf(element)->accessible);
            AXResult<T> answer = fn(*elementOf(element));
            qCDebug(lcAtspi).noquote() << what << "of" << elementOf(element)->key() << "answered" << answer.error
                                       << "in" << timer.elapsed() << "ms";
            return answer;
        },
        timeout + 0.25);
    if (!result) {
        qCDebug(lcAtspi).noquote() << what << "of" << e->key() << "gave up after" << timeout << "s; the call goes on";
        return {AXErrorCode::cannotComplete, T{}};
    }
    return *result;
}
}  // namespace

AtspiAccessibility::AtspiAccessibility() : m_s(std::make_shared<Shared>())
{
    std::weak_ptr<Shared> weak = m_s;
    m_s->worker.post([weak] {
        if (auto s = weak.lock()) s->ensureInit();
    });
}

AtspiAccessibility::~AtspiAccessibility() = default;

bool AtspiAccessibility::isProcessTrusted(bool)
{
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

AXElementRef AtspiAccessibility::systemWide()
{
    return AXElementRef(std::make_shared<AtspiElement>(AtspiElement::Kind::systemWide, m_s));
}

AXElementRef AtspiAccessibility::application(qint32 pid)
{
    return makeApplicationRef(*m_s, pid);
}

std::optional<int> AtspiAccessibility::focusedRole(qint32 pid, double timeoutSeconds)
{
    Shared& s = *m_s;
    auto role = s.worker.call<std::optional<int>>(
        [&s, pid, timeoutSeconds]() -> std::optional<int> {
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
        },
        timeoutSeconds);
    return role ? *role : std::nullopt;
}

AXResult<AXValue> AtspiAccessibility::copyAttributeValue(const AXElementRef& element, const QString& attribute)
{
    Shared& s = *m_s;
    return onWorker<AXValue>(s, element, QStringLiteral("read ") + attribute,
                             [&s, attribute](AtspiElement& e) { return read(s, e, attribute); });
}

AXResult<AXValueList> AtspiAccessibility::copyMultipleAttributeValues(const AXElementRef& element,
                                                                      const QStringList& attributes)
{
    Shared& s = *m_s;
    const QString what = QStringLiteral("read ") + attributes.join(QLatin1Char(','));
    return onWorker<AXValueList>(s, element, what, [&s, attributes](AtspiElement& e) -> AXResult<AXValueList> {
        AXValueList values;
        for (const QString& attribute : attributes) {
            auto result = read(s, e, attribute);
            if (result.error == AXErrorCode::invalidUIElement || result.error == AXErrorCode::cannotComplete)
                return {result.error, {}};
            values.push_back(result.ok() ? result.value : AXValue(AXErrorValue{result.error}));
        }
        return {AXErrorCode::success, values};
    });
}

AXResult<QStringList> AtspiAccessibility::copyAttributeNames(const AXElementRef& element)
{
    return onWorker<QStringList>(*m_s, element, QStringLiteral("names"), [](AtspiElement& e) -> AXResult<QStringList> {
        return {AXErrorCode::success, attributeNames(e)};
    });
}

AXResult<bool> AtspiAccessibility::isAttributeSettable(const AXElementRef& element, const QString& attribute)
{
    Shared& s = *m_s;
    return onWorker<bool>(s, element, QStringLiteral("settable ") + attribute,
                          [&s, attribute](AtspiElement& e) { return settable(s, e, attribute); });
}

qint32 AtspiAccessibility::setAttributeValue(const AXElementRef& element, const QString& attribute,
                                             const AXValue& value)
{
    Shared& s = *m_s;
    return onWorker<qint32>(s, element, QStringLiteral("write ") + attribute,
                            [&s, attribute, value](AtspiElement& e) -> AXResult<qint32> {
                                const qint32 code = write(s, e, attribute, value);
                                return {code, code};
                            })
        .error;
}

AXResult<QStringList> AtspiAccessibility::copyActionNames(const AXElementRef& element)
{
    return onWorker<QStringList>(*m_s, element, QStringLiteral("action names"),
                                 [](AtspiElement& e) -> AXResult<QStringList> {
                                     QStringList names;
                                     if (e.kind == AtspiElement::Kind::object) {
                                         if (pressActionIndex(e.accessible)) names << QStringLiteral("AXPress");
                                         if (menuActionIndex(e.accessible)) names << QStringLiteral("AXShowMenu");
                                         if (cuttableSelection(e.accessible)) names << QStringLiteral("AXCut");
                                     }
                                     return {AXErrorCode::success, names};
                                 });
}

qint32 AtspiAccessibility::performAction(const AXElementRef& element, const QString& action)
{
    return onWorker<qint32>(*m_s, element, QStringLiteral("perform ") + action,
                            [action](AtspiElement& e) -> AXResult<qint32> {
                                if (e.kind != AtspiElement::Kind::object) return {AXErrorCode::actionUnsupported, 0};
                                if (action == QLatin1String("AXCut")) return cutSelection(e.accessible);
                                std::optional<int> index;
                                if (action == QLatin1String("AXPress"))
                                    index = pressActionIndex(e.accessible);
                                else if (action == QLatin1String("AXShowMenu"))
                                    index = menuActionIndex(e.accessible);
                                if (!index) return {AXErrorCode::actionUnsupported, 0};
                                Ref<AtspiAction> iface(atspi_accessible_get_action_iface(e.accessible));
                                GError* error = nullptr;
                                const bool done = atspi_action_do_action(iface.get(), *index, &error);
                                if (error) return {errorCode(error), 0};
                                return {done ? AXErrorCode::success : AXErrorCode::cannotComplete, 0};
                            })
        .error;
}

AXResult<AXElementRef> AtspiAccessibility::elementAtPosition(const AXElementRef& element, float x, float y)
{
    auto* e = elementOf(element);
    if (!e || (e->kind != AtspiElement::Kind::systemWide && e->kind != AtspiElement::Kind::application)) {
        return {AXErrorCode::illegalArgument, {}};
    }
    Shared& s = *m_s;
    return onWorker<AXElementRef>(
        s, element, QStringLiteral("element at %1,%2").arg(x).arg(y),
        [&s, x, y](AtspiElement& scope) -> AXResult<AXElementRef> {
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
                if (window.pid > 0 && window.managed)
                    return {AXErrorCode::success, makeWindowRef(s, window.pid, window.client)};
                return {AXErrorCode::noValue, {}};
            }
            return {AXErrorCode::noValue, {}};
        });
}

AXResult<qint32> AtspiAccessibility::pid(const AXElementRef& element)
{
    auto* e = elementOf(element);
    if (!e || e->kind == AtspiElement::Kind::systemWide || e->pid <= 0) return {AXErrorCode::invalidUIElement, -1};
    return {AXErrorCode::success, e->pid};
}

qint32 AtspiAccessibility::setMessagingTimeout(const AXElementRef& element, float seconds)
{
    auto* e = elementOf(element);
    if (!e || seconds < 0) return AXErrorCode::illegalArgument;
    if (e->kind == AtspiElement::Kind::systemWide)
        m_s->defaultTimeout = seconds > 0 ? seconds : defaultMessagingTimeout;
    else
        element.data()->messagingTimeout = seconds;
    return AXErrorCode::success;
}
