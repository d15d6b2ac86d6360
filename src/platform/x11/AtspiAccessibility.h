#pragma once

#include "platform/AccessibilityService.h"

#include <memory>
#include <optional>

// The accessibility interface over AT-SPI2. libatspi is not thread safe: every AT-SPI call runs
// on one thread of the layer, which also runs libatspi's event dispatch; callers wait for each
// call at most the element's messaging timeout (then the answer is cannotComplete).
//
// Elements: the system-wide element, application elements (by process; they answer from X and
// EWMH when the application exposes nothing to AT-SPI, so a terminal window still has a
// frame), AT-SPI objects with their roles mapped to the interface's roles, and menus in the
// menu bar → bar item → menu → item shape. Password fields never give their text.
class AtspiAccessibility : public AccessibilityService {
public:
    AtspiAccessibility();
    ~AtspiAccessibility() override;

    bool isProcessTrusted(bool prompt = false) override;
    // Decided by the display's extensions, which stay for the life of the connection.
    bool canTrustChange() const override { return false; }
    AXElementRef systemWide() override;
    AXElementRef application(qint32 pid) override;
    AXResult<AXValue> copyAttributeValue(const AXElementRef& element, const QString& attribute) override;
    AXResult<AXValueList> copyMultipleAttributeValues(const AXElementRef& element,
                                                      const QStringList& attributes) override;
    AXResult<QStringList> copyAttributeNames(const AXElementRef& element) override;
    AXResult<bool> isAttributeSettable(const AXElementRef& element, const QString& attribute) override;
    qint32 setAttributeValue(const AXElementRef& element, const QString& attribute, const AXValue& value) override;
    AXResult<QStringList> copyActionNames(const AXElementRef& element) override;
    qint32 performAction(const AXElementRef& element, const QString& action) override;
    AXResult<AXElementRef> elementAtPosition(const AXElementRef& element, float x, float y) override;
    AXResult<qint32> pid(const AXElementRef& element) override;
    qint32 setMessagingTimeout(const AXElementRef& element, float seconds) override;
    AXResult<ObserverId> createObserver(qint32 pid, ObserverCallback callback) override;
    qint32 addNotification(ObserverId observer, const AXElementRef& element, const QString& notification) override;
    qint32 removeNotification(ObserverId observer, const AXElementRef& element, const QString& notification) override;
    void setObserverRunning(ObserverId observer, bool running) override;
    void destroyObserver(ObserverId observer) override;

    // The AT-SPI role (AtspiRole) of the focused object of a process; absent when it exposes none
    // or gives no answer within `timeoutSeconds`.
    std::optional<int> focusedRole(qint32 pid, double timeoutSeconds);

    static constexpr float defaultMessagingTimeout = 2.0f;

    struct Shared;

private:
    std::shared_ptr<Shared> m_s;
};
