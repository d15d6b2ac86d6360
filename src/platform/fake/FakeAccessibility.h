#pragma once

#include "platform/AccessibilityService.h"

#include <QMap>
#include <QSet>

#include <atomic>
#include <functional>
#include <map>

// A scriptable accessibility tree. Tests place applications' elements with attribute values,
// settable attributes, actions and errors, say which element is focused and which element lies
// at a display rectangle, and read back every attribute write and action performed.
class FakeAccessibility : public AccessibilityService {
public:
    struct Write {
        AXElementRef element;
        QString attribute;
        AXValue value;
    };
    struct Action {
        AXElementRef element;
        QString action;
    };
    // A menu of the menu bar, in the shape the interface presents: bar item → menu → items.
    struct MenuItem {
        QString title;
        QString identifier;               // "AXIdentifier" ("copy:"); empty: none
        QString commandCharacter;         // "AXMenuItemCmdChar"; empty: none
        std::optional<qint64> modifiers;  // "AXMenuItemCmdModifiers"; absent: none
        bool enabled = true;
        QList<MenuItem> submenu;
    };
    struct Menu {
        QString title;
        QString identifier;
        QList<MenuItem> items;
    };

    FakeAccessibility();

    // Service.
    bool isProcessTrusted(bool prompt = false) override;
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

    // Scripting.
    void setTrusted(bool trusted) { m_trusted = trusted; }
    void setTrustCanChange(bool canChange) { m_trustCanChange = canChange; }
    bool canTrustChange() const override { return m_trustCanChange; }
    // A new element of a process with these attributes (the role goes under "AXRole").
    AXElementRef addElement(qint32 pid, const QString& role, const QMap<QString, AXValue>& attributes = {});
    void setAttribute(const AXElementRef& element, const QString& attribute, const AXValue& value);
    void removeAttribute(const AXElementRef& element, const QString& attribute);
    void setSettable(const AXElementRef& element, const QString& attribute, bool settable = true);
    // Reads (and settable checks) of this attribute fail with `code`; success clears it.
    void setAttributeError(const AXElementRef& element, const QString& attribute, qint32 code);
    // Every call on the element fails with `code` (a hung application: cannotComplete).
    void setElementError(const AXElementRef& element, qint32 code);
    void setActions(const AXElementRef& element, const QStringList& actions);
    void setActionResult(const AXElementRef& element, const QString& action, qint32 code);
    // Appends children: sets "AXChildren" of the parent and "AXParent" of each child.
    void addChildren(const AXElementRef& parent, const QList<AXElementRef>& children);
    // Focus: "AXFocusedUIElement" of the process's application element and of the system-wide one,
    // "AXFocused" of the element.
    void setFocusedElement(const AXElementRef& element);
    void clearFocus();
    // Places the element at a display rectangle ("AXPosition", "AXSize", "AXFrame"); later
    // placements are in front.
    void placeElement(const AXElementRef& element, const QRectF& frame);
    // A focused text element of the process with selected text: role, value, selected text and
    // range, settable value and range, focus. Answers the element.
    AXElementRef addFocusedTextField(qint32 pid, const QString& value, const QString& selectedText,
                                     const QString& role = QStringLiteral("AXTextArea"));
    // Gives the process's application element a menu bar ("AXMenuBar") with these menus; every
    // item can be pressed. Answers the bar.
    AXElementRef setMenuBar(qint32 pid, const QList<Menu>& menus);
    // An item of that menu bar by menu and item title (null when there is none).
    AXElementRef menuItem(qint32 pid, const QString& menuTitle, const QString& itemTitle) const;
    // Delivers a notification to the running observers registered for the element or its application.
    void post(const AXElementRef& element, const QString& notification);

    QList<Write> writes() const { return m_writes; }
    QList<Action> actionsPerformed() const { return m_actions; }
    float messagingTimeout(const AXElementRef& element) const;
    int callCount() const { return m_calls; }
    void clearRecords();
    // Called at the start of every attribute read, settable test and action, on the caller's
    // thread (tests of callers on other threads: block it to play a hung application).
    void setCallHook(std::function<void(const AXElementRef&, const QString&)> hook) { hook_ = std::move(hook); }

private:
    struct Node {
        qint32 pid = -1;
        QMap<QString, AXValue> attributes;
        QStringList order;  // attribute names in the order first set
        QSet<QString> settable;
        QMap<QString, qint32> attributeErrors;
        qint32 elementError = AXErrorCode::success;
        QStringList actions;
        QMap<QString, qint32> actionResults;
    };
    struct Observer {
        qint32 pid = -1;
        ObserverCallback callback;
        bool running = true;
        QSet<QPair<int, QString>> registrations;
    };

    AXElementRef ref(int id) const;
    Node* node(const AXElementRef& element);
    int idOf(const AXElementRef& element) const;

    std::map<int, Node> m_nodes;
    QMap<qint32, int> m_applications;
    QMap<QPair<qint32, QPair<QString, QString>>, int> m_menuItems;
    int m_systemWide = 0;
    int m_nextId = 1;
    QList<QPair<int, QRectF>> m_placed;
    bool m_trusted = true;
    bool m_trustCanChange = true;
    std::map<ObserverId, Observer> m_observers;
    ObserverId m_nextObserver = 1;
    QList<Write> m_writes;
    QList<Action> m_actions;
    std::atomic<int> m_calls{0};  // also counted by callers on other threads
    std::function<void(const AXElementRef&, const QString&)> hook_;
};
