#include "access/AccessUIElement.h"

#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace {
bool isAbsentCode(qint32 code)
{
    return code == AXErrorCode::noValue || code == AXErrorCode::attributeUnsupported;
}

QStringList readNames(const AXResult<QStringList>& result)
{
    if (result.ok()) return result.value;
    if (isAbsentCode(result.error)) return {};
    throw AccessError(result.error);
}

AccessibilityService& requireService()
{
    AccessibilityService* s = AccessUIElement::service();
    if (!s) throw AccessError::make(AccessError::Kind::apiDisabled);
    return *s;
}
}  // namespace

AccessUIElement::AccessUIElement(AXElementRef element) : m_element(std::move(element)) {}

AccessibilityService* AccessUIElement::service()
{
    return Platform::current().accessibility;
}

bool AccessUIElement::isProcessTrusted(bool prompt)
{
    AccessibilityService* s = AccessUIElement::service();
    return s && s->isProcessTrusted(prompt);
}

QStringList AccessUIElement::attributeNames() const
{
    return readNames(requireService().copyAttributeNames(m_element));
}

QList<Attribute> AccessUIElement::attributes() const
{
    QList<Attribute> result;
    for (const QString& name : attributeNames())
        if (auto a = AccessVocabulary::attribute(name)) result << *a;
    return result;
}

std::optional<AXValue> AccessUIElement::rawAttributeValue(const QString& name) const
{
    AXResult<AXValue> result = requireService().copyAttributeValue(m_element, name);
    if (result.ok()) return result.value;
    if (isAbsentCode(result.error)) return std::nullopt;
    throw AccessError(result.error);
}

bool AccessUIElement::isAttributeSettableNamed(const QString& name) const
{
    AXResult<bool> result = requireService().isAttributeSettable(m_element, name);
    if (result.ok()) return result.value;
    if (isAbsentCode(result.error)) return false;
    throw AccessError(result.error);
}

void AccessUIElement::setAttributeValueNamed(const QString& name, const AXValue& value)
{
    qint32 code = requireService().setAttributeValue(m_element, name, value);
    if (code != AXErrorCode::success) throw AccessError(code);
}

QStringList AccessUIElement::actionNames() const
{
    return readNames(requireService().copyActionNames(m_element));
}

QList<AccessAction> AccessUIElement::actions() const
{
    QList<AccessAction> result;
    for (const QString& name : actionNames())
        if (auto a = AccessVocabulary::accessAction(name)) result << *a;
    return result;
}

void AccessUIElement::performAction(const QString& name)
{
    qint32 code = requireService().performAction(m_element, name);
    if (code != AXErrorCode::success) throw AccessError(code);
}

std::optional<QList<AccessUIElementPtr>> AccessUIElement::children() const
{
    try {
        return attributeValues<AccessUIElementPtr>(Attribute::children);
    } catch (const AccessError&) {
        return std::nullopt;
    }
}

// --- AccessApplication

AccessApplication::AccessApplication(qint32 pid)
    : AccessUIElement(service() ? service()->application(pid) : AXElementRef())
{}

std::optional<std::shared_ptr<AccessApplication>> AccessApplication::fromProcessIdentifier(qint32 pid)
{
    if (pid < 0) return std::nullopt;
    Workspace* workspace = Platform::current().workspace;
    if (workspace) {
        std::optional<RunningApplication> app = workspace->runningApplication(pid);
        if (!app || workspace->isTerminated(*app)) return std::nullopt;
    }
    return std::make_shared<AccessApplication>(pid);
}

std::optional<QList<AccessUIElementPtr>> AccessApplication::windows() const
{
    return attributeValuesNamed<AccessUIElementPtr>(QStringLiteral("AXWindows"));
}

// --- AccessObserver

AccessObserver::AccessObserver(qint32 pid, Callback callback) : m_pid(pid), m_callback(std::move(callback))
{
    AccessibilityService& s = requireService();
    AXResult<AccessibilityService::ObserverId> created = s.createObserver(
        pid, [this](AccessibilityService::ObserverId, const AXElementRef& element, const QString& name) {
            std::optional<AXNotification> notification = AccessVocabulary::notification(name);
            if (!notification || !m_callback) return;
            m_callback(*this, std::make_shared<AccessUIElement>(element), *notification);
        });
    if (!created.ok()) throw AccessError(created.error);
    m_observer = created.value;
    s.setObserverRunning(m_observer, true);
}

AccessObserver::~AccessObserver()
{
    if (AccessibilityService* s = AccessUIElement::service(); s && m_observer) s->destroyObserver(m_observer);
}

void AccessObserver::start()
{
    if (AccessibilityService* s = AccessUIElement::service()) s->setObserverRunning(m_observer, true);
}

void AccessObserver::stop()
{
    if (AccessibilityService* s = AccessUIElement::service()) s->setObserverRunning(m_observer, false);
}

void AccessObserver::addNotification(AXNotification notification, const AccessUIElement& element)
{
    qint32 code = requireService().addNotification(m_observer, element.element(), rawValue(notification));
    if (code != AXErrorCode::success && code != AXErrorCode::notificationAlreadyRegistered) throw AccessError(code);
}

void AccessObserver::removeNotification(AXNotification notification, const AccessUIElement& element)
{
    qint32 code = requireService().removeNotification(m_observer, element.element(), rawValue(notification));
    if (code != AXErrorCode::success && code != AXErrorCode::notificationNotRegistered) throw AccessError(code);
}

std::shared_ptr<AccessApplication> AccessObserver::application()
{
    if (!m_application) m_application = std::make_shared<AccessApplication>(m_pid);
    return m_application;
}
