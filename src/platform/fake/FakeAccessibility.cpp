#include "platform/fake/FakeAccessibility.h"

namespace {
class FakeElement : public AXElementData {
public:
    explicit FakeElement(int id) : id(id) {}
    bool equals(const AXElementData& other) const override
    {
        auto* fake = dynamic_cast<const FakeElement*>(&other);
        return fake && fake->id == id;
    }
    size_t hash() const override { return std::hash<int>()(id); }
    const int id;
};
}  // namespace

FakeAccessibility::FakeAccessibility()
{
    m_systemWide = m_nextId++;
    m_nodes[m_systemWide].attributes[QStringLiteral("AXRole")] = QStringLiteral("AXSystemWide");
    m_nodes[m_systemWide].order << QStringLiteral("AXRole");
}

AXElementRef FakeAccessibility::ref(int id) const
{
    return AXElementRef(std::make_shared<FakeElement>(id));
}

int FakeAccessibility::idOf(const AXElementRef& element) const
{
    auto* fake = element.as<FakeElement>();
    return fake ? fake->id : 0;
}

FakeAccessibility::Node* FakeAccessibility::node(const AXElementRef& element)
{
    auto it = m_nodes.find(idOf(element));
    return it == m_nodes.end() ? nullptr : &it->second;
}

bool FakeAccessibility::isProcessTrusted(bool)
{
    ++m_calls;
    return m_trusted;
}

AXElementRef FakeAccessibility::systemWide()
{
    return ref(m_systemWide);
}

AXElementRef FakeAccessibility::application(qint32 pid)
{
    if (!m_applications.contains(pid)) {
        const int id = m_nextId++;
        m_applications[pid] = id;
        Node& n = m_nodes[id];
        n.pid = pid;
        n.attributes[QStringLiteral("AXRole")] = QStringLiteral("AXApplication");
        n.order << QStringLiteral("AXRole");
    }
    return ref(m_applications.value(pid));
}

AXResult<AXValue> FakeAccessibility::copyAttributeValue(const AXElementRef& element, const QString& attribute)
{
    if (hook_) hook_(element, attribute);
    ++m_calls;
    if (!m_trusted) return {AXErrorCode::apiDisabled, {}};
    Node* n = node(element);
    if (!n) return {AXErrorCode::invalidUIElement, {}};
    if (n->elementError) return {n->elementError, {}};
    if (n->attributeErrors.contains(attribute)) return {n->attributeErrors.value(attribute), {}};
    if (!n->attributes.contains(attribute)) return {AXErrorCode::attributeUnsupported, {}};
    const AXValue& value = n->attributes[attribute];
    if (value.isNull()) return {AXErrorCode::noValue, {}};
    return {AXErrorCode::success, value};
}

AXResult<AXValueList> FakeAccessibility::copyMultipleAttributeValues(const AXElementRef& element,
                                                                     const QStringList& attributes)
{
    Node* n = node(element);
    if (!n) return {AXErrorCode::invalidUIElement, {}};
    if (n->elementError) return {n->elementError, {}};
    AXValueList values;
    for (const QString& attribute : attributes) {
        auto result = copyAttributeValue(element, attribute);
        values.push_back(result.ok() ? result.value : AXValue(AXErrorValue{result.error}));
    }
    return {AXErrorCode::success, values};
}

AXResult<QStringList> FakeAccessibility::copyAttributeNames(const AXElementRef& element)
{
    ++m_calls;
    Node* n = node(element);
    if (!n) return {AXErrorCode::invalidUIElement, {}};
    if (n->elementError) return {n->elementError, {}};
    return {AXErrorCode::success, n->order};
}

AXResult<bool> FakeAccessibility::isAttributeSettable(const AXElementRef& element, const QString& attribute)
{
    if (hook_) hook_(element, attribute);
    ++m_calls;
    Node* n = node(element);
    if (!n) return {AXErrorCode::invalidUIElement, false};
    if (n->elementError) return {n->elementError, false};
    if (n->attributeErrors.contains(attribute)) return {n->attributeErrors.value(attribute), false};
    if (!n->attributes.contains(attribute) && !n->settable.contains(attribute))
        return {AXErrorCode::attributeUnsupported, false};
    return {AXErrorCode::success, n->settable.contains(attribute)};
}

qint32 FakeAccessibility::setAttributeValue(const AXElementRef& element, const QString& attribute, const AXValue& value)
{
    ++m_calls;
    Node* n = node(element);
    if (!n) return AXErrorCode::invalidUIElement;
    if (n->elementError) return n->elementError;
    m_writes.append({element, attribute, value});
    if (!n->settable.contains(attribute)) return AXErrorCode::attributeUnsupported;
    if (attribute == QLatin1String("AXFocusedUIElement") && value.is<AXElementRef>()) {
        setFocusedElement(*value.get<AXElementRef>());
    } else if (attribute == QLatin1String("AXFocused") && value.get<bool>() && *value.get<bool>()) {
        setFocusedElement(element);
    } else {
        setAttribute(element, attribute, value);
    }
    return AXErrorCode::success;
}

AXResult<QStringList> FakeAccessibility::copyActionNames(const AXElementRef& element)
{
    ++m_calls;
    Node* n = node(element);
    if (!n) return {AXErrorCode::invalidUIElement, {}};
    if (n->elementError) return {n->elementError, {}};
    return {AXErrorCode::success, n->actions};
}

qint32 FakeAccessibility::performAction(const AXElementRef& element, const QString& action)
{
    if (hook_) hook_(element, action);
    ++m_calls;
    Node* n = node(element);
    if (!n) return AXErrorCode::invalidUIElement;
    if (n->elementError) return n->elementError;
    m_actions.append({element, action});
    if (n->actionResults.contains(action)) return n->actionResults.value(action);
    return n->actions.contains(action) ? AXErrorCode::success : AXErrorCode::actionUnsupported;
}

AXResult<AXElementRef> FakeAccessibility::elementAtPosition(const AXElementRef& element, float x, float y)
{
    ++m_calls;
    if (!m_trusted) return {AXErrorCode::apiDisabled, {}};
    Node* scope = node(element);
    if (!scope) return {AXErrorCode::invalidUIElement, {}};
    if (scope->elementError) return {scope->elementError, {}};
    for (auto it = m_placed.crbegin(); it != m_placed.crend(); ++it) {
        if (!it->second.contains(QPointF(x, y))) continue;
        if (idOf(element) != m_systemWide && m_nodes[it->first].pid != scope->pid) continue;
        return {AXErrorCode::success, ref(it->first)};
    }
    return {AXErrorCode::noValue, {}};
}

AXResult<qint32> FakeAccessibility::pid(const AXElementRef& element)
{
    Node* n = node(element);
    if (!n || n->pid < 0) return {AXErrorCode::invalidUIElement, -1};
    return {AXErrorCode::success, n->pid};
}

qint32 FakeAccessibility::setMessagingTimeout(const AXElementRef& element, float seconds)
{
    if (!node(element) || seconds < 0) return AXErrorCode::illegalArgument;
    element.data()->messagingTimeout = seconds;
    return AXErrorCode::success;
}

float FakeAccessibility::messagingTimeout(const AXElementRef& element) const
{
    return element.data() ? element.data()->messagingTimeout.load() : 0;
}

AXResult<AccessibilityService::ObserverId> FakeAccessibility::createObserver(qint32 pid, ObserverCallback callback)
{
    if (pid <= 0 || !callback) return {AXErrorCode::illegalArgument, 0};
    const ObserverId id = m_nextObserver++;
    m_observers[id] = Observer{pid, std::move(callback), true, {}};
    return {AXErrorCode::success, id};
}

qint32 FakeAccessibility::addNotification(ObserverId observer, const AXElementRef& element, const QString& notification)
{
    auto it = m_observers.find(observer);
    if (it == m_observers.end()) return AXErrorCode::invalidUIElementObserver;
    if (!node(element)) return AXErrorCode::invalidUIElement;
    const QPair<int, QString> key(idOf(element), notification);
    if (it->second.registrations.contains(key)) return AXErrorCode::notificationAlreadyRegistered;
    it->second.registrations.insert(key);
    return AXErrorCode::success;
}

qint32 FakeAccessibility::removeNotification(ObserverId observer, const AXElementRef& element,
                                             const QString& notification)
{
    auto it = m_observers.find(observer);
    if (it == m_observers.end()) return AXErrorCode::invalidUIElementObserver;
    if (!it->second.registrations.remove(QPair<int, QString>(idOf(element), notification))) {
        return AXErrorCode::notificationNotRegistered;
    }
    return AXErrorCode::success;
}

void FakeAccessibility::setObserverRunning(ObserverId observer, bool running)
{
    auto it = m_observers.find(observer);
    if (it != m_observers.end()) it->second.running = running;
}

void FakeAccessibility::destroyObserver(ObserverId observer)
{
    m_observers.erase(observer);
}

AXElementRef FakeAccessibility::addElement(qint32 pid, const QString& role, const QMap<QString, AXValue>& attributes)
{
    const int id = m_nextId++;
    Node& n = m_nodes[id];
    n.pid = pid;
    AXElementRef element = ref(id);
    setAttribute(element, QStringLiteral("AXRole"), role);
    for (auto it = attributes.begin(); it != attributes.end(); ++it) setAttribute(element, it.key(), it.value());
    return element;
}

void FakeAccessibility::setAttribute(const AXElementRef& element, const QString& attribute, const AXValue& value)
{
    Node* n = node(element);
    if (!n) return;
    if (!n->attributes.contains(attribute)) n->order << attribute;
    n->attributes[attribute] = value;
}

void FakeAccessibility::removeAttribute(const AXElementRef& element, const QString& attribute)
{
    if (Node* n = node(element)) {
        n->attributes.remove(attribute);
        n->order.removeAll(attribute);
    }
}

void FakeAccessibility::setSettable(const AXElementRef& element, const QString& attribute, bool settable)
{
    if (Node* n = node(element)) {
        if (settable)
            n->settable.insert(attribute);
        else
            n->settable.remove(attribute);
    }
}

void FakeAccessibility::setAttributeError(const AXElementRef& element, const QString& attribute, qint32 code)
{
    if (Node* n = node(element)) {
        if (code == AXErrorCode::success)
            n->attributeErrors.remove(attribute);
        else
            n->attributeErrors[attribute] = code;
    }
}

void FakeAccessibility::setElementError(const AXElementRef& element, qint32 code)
{
    if (Node* n = node(element)) n->elementError = code;
}

void FakeAccessibility::setActions(const AXElementRef& element, const QStringList& actions)
{
    if (Node* n = node(element)) n->actions = actions;
}

void FakeAccessibility::setActionResult(const AXElementRef& element, const QString& action, qint32 code)
{
    if (Node* n = node(element)) n->actionResults[action] = code;
}

void FakeAccessibility::addChildren(const AXElementRef& parent, const QList<AXElementRef>& children)
{
    Node* p = node(parent);
    if (!p) return;
    AXValueList list;
    auto current = p->attributes.constFind(QStringLiteral("AXChildren"));
    if (current != p->attributes.constEnd())
        if (auto* existing = current->get<AXValueList>()) list = *existing;
    for (const auto& child : children) {
        list.push_back(child);
        setAttribute(child, QStringLiteral("AXParent"), parent);
    }
    setAttribute(parent, QStringLiteral("AXChildren"), list);
}

void FakeAccessibility::setFocusedElement(const AXElementRef& element)
{
    Node* n = node(element);
    if (!n) return;
    clearFocus();
    setAttribute(application(n->pid), QStringLiteral("AXFocusedUIElement"), element);
    setAttribute(systemWide(), QStringLiteral("AXFocusedUIElement"), element);
    setAttribute(systemWide(), QStringLiteral("AXFocusedApplication"), application(n->pid));
    setAttribute(element, QStringLiteral("AXFocused"), true);
}

void FakeAccessibility::clearFocus()
{
    for (auto& [id, n] : m_nodes) {
        if (n.attributes.contains(QStringLiteral("AXFocused"))) n.attributes[QStringLiteral("AXFocused")] = false;
        if (n.attributes.contains(QStringLiteral("AXFocusedUIElement")))
            n.attributes[QStringLiteral("AXFocusedUIElement")] = AXValue();
    }
    Node& system = m_nodes[m_systemWide];
    if (system.attributes.contains(QStringLiteral("AXFocusedApplication")))
        system.attributes[QStringLiteral("AXFocusedApplication")] = AXValue();
}

void FakeAccessibility::placeElement(const AXElementRef& element, const QRectF& frame)
{
    setAttribute(element, QStringLiteral("AXPosition"), frame.topLeft());
    setAttribute(element, QStringLiteral("AXSize"), frame.size());
    setAttribute(element, QStringLiteral("AXFrame"), frame);
    m_placed.append({idOf(element), frame});
}

AXElementRef FakeAccessibility::addFocusedTextField(qint32 pid, const QString& value, const QString& selectedText,
                                                    const QString& role)
{
    AXElementRef element = addElement(pid, role);
    const qint64 start = qMax<qint64>(0, value.indexOf(selectedText));
    setAttribute(element, QStringLiteral("AXValue"), value);
    setAttribute(element, QStringLiteral("AXSelectedText"), selectedText);
    setAttribute(element, QStringLiteral("AXSelectedTextRange"), AXRange{start, selectedText.size()});
    setAttribute(element, QStringLiteral("AXNumberOfCharacters"), qint64(value.size()));
    setAttribute(element, QStringLiteral("AXEnabled"), true);
    setSettable(element, QStringLiteral("AXValue"));
    setSettable(element, QStringLiteral("AXSelectedTextRange"));
    setSettable(element, QStringLiteral("AXFocused"));
    setFocusedElement(element);
    return element;
}

AXElementRef FakeAccessibility::setMenuBar(qint32 pid, const QList<Menu>& menus)
{
    const AXElementRef bar = addElement(pid, QStringLiteral("AXMenuBar"));
    std::function<AXElementRef(const QString&, const MenuItem&)> addItem = [&](const QString& menuTitle,
                                                                               const MenuItem& item) {
        AXElementRef element =
            addElement(pid, QStringLiteral("AXMenuItem"),
                       {{QStringLiteral("AXTitle"), item.title}, {QStringLiteral("AXEnabled"), item.enabled}});
        if (!item.identifier.isEmpty()) setAttribute(element, QStringLiteral("AXIdentifier"), item.identifier);
        if (!item.commandCharacter.isEmpty())
            setAttribute(element, QStringLiteral("AXMenuItemCmdChar"), item.commandCharacter);
        if (item.modifiers) setAttribute(element, QStringLiteral("AXMenuItemCmdModifiers"), *item.modifiers);
        setActions(element, {QStringLiteral("AXPress")});
        setAttribute(element, QStringLiteral("AXChildren"), AXValueList{});
        if (!item.submenu.isEmpty()) {
            const AXElementRef submenu = addElement(pid, QStringLiteral("AXMenu"));
            QList<AXElementRef> children;
            for (const auto& child : item.submenu) children << addItem(item.title, child);
            addChildren(submenu, children);
            addChildren(element, {submenu});
        }
        m_menuItems[{pid, {menuTitle, item.title}}] = idOf(element);
        return element;
    };
    QList<AXElementRef> barItems;
    for (const Menu& menu : menus) {
        const AXElementRef barItem =
            addElement(pid, QStringLiteral("AXMenuBarItem"), {{QStringLiteral("AXTitle"), menu.title}});
        if (!menu.identifier.isEmpty()) setAttribute(barItem, QStringLiteral("AXIdentifier"), menu.identifier);
        setActions(barItem, {QStringLiteral("AXPress")});
        const AXElementRef list = addElement(pid, QStringLiteral("AXMenu"));
        QList<AXElementRef> items;
        for (const MenuItem& item : menu.items) items << addItem(menu.title, item);
        addChildren(list, items);
        addChildren(barItem, {list});
        barItems << barItem;
    }
    addChildren(bar, barItems);
    setAttribute(application(pid), QStringLiteral("AXMenuBar"), bar);
    return bar;
}

AXElementRef FakeAccessibility::menuItem(qint32 pid, const QString& menuTitle, const QString& itemTitle) const
{
    const auto key = qMakePair(pid, qMakePair(menuTitle, itemTitle));
    return m_menuItems.contains(key) ? ref(m_menuItems.value(key)) : AXElementRef();
}

void FakeAccessibility::post(const AXElementRef& element, const QString& notification)
{
    Node* n = node(element);
    if (!n) return;
    const int appId = m_applications.value(n->pid, -1);
    std::vector<ObserverId> ids;
    for (const auto& [id, observer] : m_observers) ids.push_back(id);
    for (ObserverId id : ids) {
        auto it = m_observers.find(id);
        if (it == m_observers.end() || !it->second.running || it->second.pid != n->pid) continue;
        const bool registered = it->second.registrations.contains({idOf(element), notification}) ||
                                it->second.registrations.contains({appId, notification});
        if (!registered) continue;
        ObserverCallback callback = it->second.callback;
        callback(id, element, notification);
    }
}

void FakeAccessibility::clearRecords()
{
    m_writes.clear();
    m_actions.clear();
    m_calls = 0;
}
