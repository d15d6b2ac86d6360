#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

// Access to other applications' user-interface trees, shaped like the macOS accessibility
// interface: elements with named attributes ("AXRole", "AXSelectedText" ...), actions
// ("AXPress"), error codes and observers. On X11 it is backed by AT-SPI2.

// The platform's error codes; every call answers one of these.
namespace AXErrorCode {
constexpr qint32 success = 0;
constexpr qint32 failure = -25200;
constexpr qint32 illegalArgument = -25201;
constexpr qint32 invalidUIElement = -25202;
constexpr qint32 invalidUIElementObserver = -25203;
constexpr qint32 cannotComplete = -25204;  // the application did not answer in time
constexpr qint32 attributeUnsupported = -25205;
constexpr qint32 actionUnsupported = -25206;
constexpr qint32 notificationUnsupported = -25207;
constexpr qint32 notImplemented = -25208;
constexpr qint32 notificationAlreadyRegistered = -25209;
constexpr qint32 notificationNotRegistered = -25210;
constexpr qint32 apiDisabled = -25211;
constexpr qint32 noValue = -25212;
constexpr qint32 parameterizedAttributeUnsupported = -25213;
constexpr qint32 notEnoughPrecision = -25214;
}  // namespace AXErrorCode

// Modifier bits of "AXMenuItemCmdModifiers": 0 is the Command key alone.
namespace AXMenuItemModifier {
constexpr qint64 none = 0;
constexpr qint64 shift = 1 << 0;
constexpr qint64 option = 1 << 1;
constexpr qint64 control = 1 << 2;
constexpr qint64 noCommand = 1 << 3;
}  // namespace AXMenuItemModifier

// What an implementation keeps behind an element reference.
class AXElementData {
public:
    virtual ~AXElementData() = default;
    virtual bool equals(const AXElementData& other) const = 0;
    virtual size_t hash() const = 0;
    // Seconds a call on this reference may wait for the application; 0 = the service's default.
    std::atomic<float> messagingTimeout{0};
};

// A reference to one element; copies share the reference (and its messaging timeout).
class AXElementRef {
public:
    AXElementRef() = default;
    explicit AXElementRef(std::shared_ptr<AXElementData> data) : d(std::move(data)) {}
    bool isNull() const { return !d; }
    explicit operator bool() const { return bool(d); }
    bool operator==(const AXElementRef& other) const
    {
        if (d == other.d) return true;
        return d && other.d && d->equals(*other.d);
    }
    size_t hash() const { return d ? d->hash() : 0; }
    AXElementData* data() const { return d.get(); }
    template <class T>
    T* as() const
    {
        return dynamic_cast<T*>(d.get());
    }

private:
    std::shared_ptr<AXElementData> d;
};

struct AXRange {
    qint64 location = 0;
    qint64 length = 0;
    bool operator==(const AXRange&) const = default;
};

// An accessibility error carried as a value (entries of a multiple-attribute read).
struct AXErrorValue {
    qint32 code = AXErrorCode::failure;
    bool operator==(const AXErrorValue&) const = default;
};

struct AXValue;
using AXValueList = std::vector<AXValue>;

// An attribute value: nothing, text, boolean, integer, real, element, point, size, rectangle,
// range, error or a list of values. Points and rectangles are in display coordinates (origin at
// the top left of the main display, y downwards).
struct AXValue {
    using Storage = std::variant<std::monostate, QString, bool, qint64, double, AXElementRef, QPointF, QSizeF, QRectF,
                                 AXRange, AXErrorValue, AXValueList>;
    Storage v;

    AXValue() = default;
    template <class T>
    requires(!std::is_same_v<std::decay_t<T>, AXValue> && std::is_constructible_v<Storage, T>) AXValue(T value)
        : v(std::move(value))
    {}
    AXValue(const char* text) : v(QString::fromUtf8(text)) {}
    AXValue(int number) : v(qint64(number)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v); }
    template <class T>
    bool is() const
    {
        return std::holds_alternative<T>(v);
    }
    template <class T>
    const T* get() const
    {
        return std::get_if<T>(&v);
    }
};

template <class T>
struct AXResult {
    qint32 error = AXErrorCode::success;
    T value{};
    bool ok() const { return error == AXErrorCode::success; }
};

class AccessibilityService {
public:
    using ObserverId = quint64;
    // Called on the main thread with the element the notification is about and its name
    // ("AXFocusedUIElementChanged", "AXSelectedTextChanged" ...).
    using ObserverCallback = std::function<void(ObserverId, const AXElementRef& element, const QString& notification)>;

    virtual ~AccessibilityService() = default;

    // Whether this process may watch global input and post key events on this desktop.
    // `prompt` is accepted for the interface's sake; the desktop has nothing to ask the user.
    virtual bool isProcessTrusted(bool prompt = false) = 0;
    // Whether that answer may change while the process runs (no need to ask again when not).
    virtual bool canTrustChange() const { return true; }

    virtual AXElementRef systemWide() = 0;
    virtual AXElementRef application(qint32 pid) = 0;

    // Reads; noValue / attributeUnsupported mean the element has no such value.
    virtual AXResult<AXValue> copyAttributeValue(const AXElementRef& element, const QString& attribute) = 0;
    // One value per name, in order; a missing value is an AXErrorValue entry.
    virtual AXResult<AXValueList> copyMultipleAttributeValues(const AXElementRef& element,
                                                              const QStringList& attributes) = 0;
    virtual AXResult<QStringList> copyAttributeNames(const AXElementRef& element) = 0;
    virtual AXResult<bool> isAttributeSettable(const AXElementRef& element, const QString& attribute) = 0;
    virtual qint32 setAttributeValue(const AXElementRef& element, const QString& attribute, const AXValue& value) = 0;
    // Actions: "AXPress", "AXShowMenu", and "AXCut", the desktop's own cut of the selected text of
    // editable text (offered only while text is selected), which applications without an Edit
    // menu still have.
    virtual AXResult<QStringList> copyActionNames(const AXElementRef& element) = 0;
    virtual qint32 performAction(const AXElementRef& element, const QString& action) = 0;
    // The deepest element at a display point (origin top left). `element` is the system-wide
    // element or an application element, which limits the search to that application.
    virtual AXResult<AXElementRef> elementAtPosition(const AXElementRef& element, float x, float y) = 0;
    virtual AXResult<qint32> pid(const AXElementRef& element) = 0;
    // Per-reference timeout of later calls; on the system-wide element it sets the default.
    virtual qint32 setMessagingTimeout(const AXElementRef& element, float seconds) = 0;

    virtual AXResult<ObserverId> createObserver(qint32 pid, ObserverCallback callback) = 0;
    virtual qint32 addNotification(ObserverId observer, const AXElementRef& element, const QString& notification) = 0;
    virtual qint32 removeNotification(ObserverId observer, const AXElementRef& element,
                                      const QString& notification) = 0;
    // A stopped observer keeps its registrations but delivers nothing until started again.
    virtual void setObserverRunning(ObserverId observer, bool running) = 0;
    virtual void destroyObserver(ObserverId observer) = 0;
};

struct AXElementRefHash {
    size_t operator()(const AXElementRef& element) const { return element.hash(); }
};
