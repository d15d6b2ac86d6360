#pragma once

#include "access/AccessError.h"
#include "access/AccessVocabulary.h"
#include "platform/AccessibilityService.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AccessUIElement;
using AccessUIElementPtr = std::shared_ptr<AccessUIElement>;

// One element of another application's interface. Reads are lenient (no value and unsupported
// attribute mean absent), writes and actions strict: every other failure throws AccessError.
// Every call is a synchronous request to the owning application.
class AccessUIElement {
public:
    explicit AccessUIElement(AXElementRef element);
    virtual ~AccessUIElement() = default;

    const AXElementRef& element() const { return m_element; }
    bool operator==(const AccessUIElement& other) const { return m_element == other.m_element; }
    size_t hash() const { return m_element.hash(); }

    static bool isProcessTrusted(bool prompt);

    virtual QList<Attribute> attributes() const;
    virtual QStringList attributeNames() const;

    // T: AXValue (any), QString, bool, qint64, double, AccessUIElementPtr, QPointF, QSizeF, QRectF,
    // AXRange, AccessError, AXValueList. A value of another shape throws illegalArgument.
    template <class T>
    std::optional<T> attributeValue(Attribute attribute) const
    {
        return attributeValueNamed<T>(rawValue(attribute));
    }
    template <class T>
    std::optional<T> attributeValueNamed(const QString& name) const;
    template <class T>
    std::optional<QList<T>> attributeValues(Attribute attribute) const
    {
        return attributeValuesNamed<T>(rawValue(attribute));
    }
    template <class T>
    std::optional<QList<T>> attributeValuesNamed(const QString& name) const;

    virtual bool isAttributeSettable(Attribute attribute) const
    {
        return isAttributeSettableNamed(rawValue(attribute));
    }
    virtual bool isAttributeSettableNamed(const QString& name) const;
    virtual void setAttributeValue(Attribute attribute, const AXValue& value)
    {
        setAttributeValueNamed(rawValue(attribute), value);
    }
    virtual void setAttributeValueNamed(const QString& name, const AXValue& value);
    void setAttributeValue(Attribute attribute, const AccessUIElement& value)
    {
        setAttributeValue(attribute, packValue(value));
    }

    virtual QList<AccessAction> actions() const;
    virtual QStringList actionNames() const;
    virtual void performAccessAction(AccessAction action) { performAction(rawValue(action)); }
    virtual void performAction(const QString& name);

    // Absent on any failure.
    std::optional<QList<AccessUIElementPtr>> children() const;

    // The raw read: absent for no value / unsupported, throws for other codes.
    std::optional<AXValue> rawAttributeValue(const QString& name) const;
    static AXValue packValue(const AccessUIElement& element) { return AXValue(element.element()); }
    static AccessibilityService* service();

    template <class T>
    static std::optional<T> convert(const AXValue& value);

protected:
    AXElementRef m_element;
};

struct AccessUIElementHash {
    size_t operator()(const AccessUIElementPtr& element) const { return element ? element->hash() : 0; }
};

template <class T>
std::optional<T> AccessUIElement::convert(const AXValue& value)
{
    if constexpr (std::is_same_v<T, AXValue>) {
        return value;
    } else if constexpr (std::is_same_v<T, AccessUIElementPtr>) {
        if (auto e = value.get<AXElementRef>(); e && !e->isNull()) return std::make_shared<AccessUIElement>(*e);
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, AccessError>) {
        if (auto e = value.get<AXErrorValue>()) return AccessError(e->code);
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (auto b = value.get<bool>()) return *b;
        if (auto n = value.get<qint64>(); n && (*n == 0 || *n == 1)) return *n == 1;
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, qint64>) {
        if (auto n = value.get<qint64>()) return *n;
        if (auto b = value.get<bool>()) return qint64(*b);
        if (auto d = value.get<double>(); d && *d == double(qint64(*d))) return qint64(*d);
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, double>) {
        if (auto d = value.get<double>()) return *d;
        if (auto n = value.get<qint64>()) return double(*n);
        return std::nullopt;
    } else {
        if (auto v = value.get<T>()) return *v;
        return std::nullopt;
    }
}

template <class T>
std::optional<T> AccessUIElement::attributeValueNamed(const QString& name) const
{
    std::optional<AXValue> value = rawAttributeValue(name);
    if (!value) return std::nullopt;
    std::optional<T> converted = convert<T>(*value);
    if (!converted) throw AccessError::make(AccessError::Kind::illegalArgument);
    return converted;
}

template <class T>
std::optional<QList<T>> AccessUIElement::attributeValuesNamed(const QString& name) const
{
    std::optional<AXValue> value = rawAttributeValue(name);
    if (!value) return std::nullopt;
    const AXValueList* list = value->get<AXValueList>();
    if (!list) throw AccessError::make(AccessError::Kind::illegalArgument);
    QList<T> result;
    for (const AXValue& entry : *list) {
        std::optional<T> converted = convert<T>(entry);
        if (!converted) throw AccessError::make(AccessError::Kind::illegalArgument);
        result << *converted;
    }
    return result;
}

// The element of one application process.
class AccessApplication : public AccessUIElement {
public:
    explicit AccessApplication(qint32 pid);

    // Absent when the application has terminated or its process identifier is negative.
    static std::optional<std::shared_ptr<AccessApplication>> fromProcessIdentifier(qint32 pid);
    std::optional<QList<AccessUIElementPtr>> windows() const;
};

// Watches accessibility notifications of one application; callbacks arrive on the main thread.
class AccessObserver {
public:
    using Callback = std::function<void(AccessObserver&, const AccessUIElementPtr&, AXNotification)>;

    // Throws AccessError when the platform cannot create the observer.
    AccessObserver(qint32 pid, Callback callback);
    ~AccessObserver();
    AccessObserver(const AccessObserver&) = delete;
    AccessObserver& operator=(const AccessObserver&) = delete;

    qint32 pid() const { return m_pid; }
    void start();
    void stop();
    // Registering twice succeeds; removing what was never registered succeeds.
    void addNotification(AXNotification notification, const AccessUIElement& element);
    void removeNotification(AXNotification notification, const AccessUIElement& element);

    std::shared_ptr<AccessApplication> application();
    void setApplication(std::shared_ptr<AccessApplication> application) { m_application = std::move(application); }

private:
    qint32 m_pid;
    AccessibilityService::ObserverId m_observer = 0;
    Callback m_callback;
    std::shared_ptr<AccessApplication> m_application;
};
