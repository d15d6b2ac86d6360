#include "access/EditableTextInputDetection.h"

namespace EditableTextInputDetection {

QString toString(TargetAssessment a)
{
    switch (a) {
    case TargetAssessment::editable: return QStringLiteral("editable");
    case TargetAssessment::readOnly: return QStringLiteral("readOnly");
    case TargetAssessment::indeterminate: break;
    }
    return QStringLiteral("indeterminate");
}

const QSet<QString>& textInputRoles()
{
    static const QSet<QString> s{"AXTextField", "AXTextArea", "AXComboBox"};
    return s;
}
const QSet<QString>& textInputSubroles()
{
    static const QSet<QString> s{"AXSearchField", "AXSecureTextField"};
    return s;
}
const QSet<QString>& containerRoles()
{
    static const QSet<QString> s{"AXGroup",   "AXScrollArea", "AXSplitGroup",
                                 "AXBrowser", "AXLayoutArea", "AXLayoutItem"};
    return s;
}
const QSet<QString>& nonTextRoles()
{
    static const QSet<QString> s = [] {
        QSet<QString> t{"AXButton",    "AXCheckBox",    "AXImage",    "AXLink",        "AXMenu",
                        "AXMenuBar",   "AXMenuBarItem", "AXMenuItem", "AXPopUpButton", "AXRadioButton",
                        "AXScrollBar", "AXStaticText",  "AXToolbar",  "AXTable",       "AXList",
                        "AXRow",       "AXColumn",      "AXWindow",   "AXApplication"};
        return t.unite(containerRoles());
    }();
    return s;
}

namespace {
template <class T>
std::optional<T> quietly(const std::function<std::optional<T>()>& read)
{
    try {
        return read();
    } catch (const AccessError&) {
        return std::nullopt;
    }
}
bool settable(const AccessUIElement& e, Attribute a)
{
    try {
        return e.isAttributeSettable(a);
    } catch (const AccessError&) {
        return false;
    }
}
}  // namespace

TargetAssessment assess(const AccessUIElement& e)
{
    const auto role = quietly<QString>([&] { return e.attributeValue<QString>(Attribute::role); });
    const auto subrole = quietly<QString>([&] { return e.attributeValue<QString>(Attribute::subrole); });
    const auto enabled = quietly<bool>([&] { return e.attributeValue<bool>(Attribute::enabled); });
    const bool rangeSettable = settable(e, Attribute::selectedTextRange);
    const bool valueSettable = settable(e, Attribute::value);
    const bool hasRange =
        quietly<AXRange>([&] { return e.attributeValue<AXRange>(Attribute::selectedTextRange); }).has_value();
    const bool hasVisible =
        quietly<AXRange>([&] { return e.attributeValue<AXRange>(Attribute::visibleCharacterRange); }).has_value();
    const bool hasCount =
        quietly<qint64>([&] { return e.attributeValue<qint64>(Attribute::numberOfCharacters); }).has_value();
    const bool hasLine =
        quietly<qint64>([&] { return e.attributeValue<qint64>(Attribute::insertionPointLineNumber); }).has_value();

    auto editableIf = [](bool b) { return b ? TargetAssessment::editable : TargetAssessment::readOnly; };
    if (enabled && !*enabled) return TargetAssessment::readOnly;
    if (subrole && textInputSubroles().contains(*subrole)) return editableIf(rangeSettable || valueSettable);
    if (role && containerRoles().contains(*role)) return TargetAssessment::indeterminate;
    if (role && nonTextRoles().contains(*role)) return TargetAssessment::readOnly;
    if (role && textInputRoles().contains(*role)) return editableIf(rangeSettable || valueSettable);
    if (role && *role == QLatin1String("AXWebArea")) return editableIf(rangeSettable);
    if (!hasRange && !hasVisible && !hasCount && !hasLine) return TargetAssessment::indeterminate;
    return editableIf(rangeSettable);
}

std::pair<TargetAssessment, std::optional<AccessUIElementPtr>> assessAncestry(const AccessUIElementPtr& element)
{
    std::optional<TargetAssessment> first;
    AccessUIElementPtr current = element;
    for (int i = 0; current && i < AXFocusedTextInputProbe::maximumAncestorDepth; ++i) {
        const TargetAssessment a = assess(*current);
        if (!first) first = a;
        if (a == TargetAssessment::editable) return {a, current};
        auto parent =
            quietly<AccessUIElementPtr>([&] { return current->attributeValue<AccessUIElementPtr>(Attribute::parent); });
        if (!parent) break;
        current = *parent;
    }
    return {first.value_or(TargetAssessment::indeterminate), std::nullopt};
}

std::optional<AccessUIElementPtr> editableElementInAncestry(const AccessUIElementPtr& element)
{
    return assessAncestry(element).second;
}

}  // namespace EditableTextInputDetection

// --- AXFocusedTextInputProbe

std::optional<AXElementRef> AXFocusedTextInputProbe::focusedElement(qint32 pid) const
{
    AccessibilityService* ax = AccessUIElement::service();
    if (!ax) return std::nullopt;
    const AXElementRef app = ax->application(pid);
    ax->setMessagingTimeout(app, messagingTimeout);
    AXResult<AXValue> r = ax->copyAttributeValue(app, QStringLiteral("AXFocusedUIElement"));
    if (r.ok()) {
        if (auto e = r.value.get<AXElementRef>(); e && !e->isNull()) return *e;
        return std::nullopt;
    }
    if (r.error != AXErrorCode::attributeUnsupported && r.error != AXErrorCode::noValue) return std::nullopt;
    const AXElementRef system = ax->systemWide();
    ax->setMessagingTimeout(system, messagingTimeout);
    AXResult<AXValue> s = ax->copyAttributeValue(system, QStringLiteral("AXFocusedUIElement"));
    const AXElementRef* e = s.ok() ? s.value.get<AXElementRef>() : nullptr;
    if (!e || e->isNull()) return std::nullopt;
    AXResult<qint32> owner = ax->pid(*e);
    if (!owner.ok() || owner.value != pid) return std::nullopt;
    return *e;
}

std::optional<AXFocusedTextInputProbe::ElementSnapshot> AXFocusedTextInputProbe::snapshot(
    const AXElementRef& element) const
{
    AccessibilityService* ax = AccessUIElement::service();
    if (!ax) return std::nullopt;
    ax->setMessagingTimeout(element, messagingTimeout);
    AXResult<AXValueList> r = ax->copyMultipleAttributeValues(
        element, {"AXRole", "AXSubrole", "AXEnabled", "AXSelectedTextRange", "AXVisibleCharacterRange",
                  "AXNumberOfCharacters", "AXInsertionPointLineNumber", "AXParent"});
    if (!r.ok() || r.value.size() != 8) return std::nullopt;
    auto present = [&](int i) { return !r.value[i].isNull() && !r.value[i].is<AXErrorValue>(); };
    ElementSnapshot snap;
    if (auto s = r.value[0].get<QString>()) snap.role = *s;
    if (auto s = r.value[1].get<QString>()) snap.subrole = *s;
    if (auto b = r.value[2].get<bool>())
        snap.enabled = *b;
    else if (auto n = r.value[2].get<qint64>())
        snap.enabled = *n != 0;
    snap.hasSelectedTextRange = present(3);
    snap.hasVisibleCharacterRange = present(4);
    snap.hasCharacterCount = present(5);
    snap.hasInsertionPoint = present(6);
    if (auto p = r.value[7].get<AXElementRef>(); p && !p->isNull()) snap.parent = *p;
    return snap;
}

std::optional<AccessUIElementPtr> AXFocusedTextInputProbe::findFocusedTextInput(qint32 pid) const
{
    using namespace EditableTextInputDetection;
    AccessibilityService* ax = AccessUIElement::service();
    std::optional<AXElementRef> current = focusedElement(pid);
    for (int i = 0; ax && current && i < maximumAncestorDepth; ++i) {
        std::optional<ElementSnapshot> snap = snapshot(*current);
        if (!snap) return std::nullopt;
        auto settable = [&](const QString& attribute) {
            ax->setMessagingTimeout(*current, messagingTimeout);
            AXResult<bool> r = ax->isAttributeSettable(*current, attribute);
            return r.ok() && r.value;
        };
        const bool disabled = snap->enabled && !*snap->enabled;
        const bool nonText = snap->role && nonTextRoles().contains(*snap->role);
        const bool textInput = (snap->subrole && textInputSubroles().contains(*snap->subrole)) ||
                               (snap->role && textInputRoles().contains(*snap->role));
        bool rangeSettable = false, valueSettable = false;
        if (!disabled && !nonText) {
            rangeSettable = settable(QStringLiteral("AXSelectedTextRange"));
            if (textInput && !rangeSettable) valueSettable = settable(QStringLiteral("AXValue"));
        }
        bool accepted = false;
        if (!disabled && !nonText) {
            if (textInput)
                accepted = rangeSettable || valueSettable;
            else if (snap->role == QStringLiteral("AXWebArea"))
                accepted = rangeSettable;
            else
                accepted = rangeSettable && (snap->hasSelectedTextRange || snap->hasVisibleCharacterRange ||
                                             snap->hasCharacterCount || snap->hasInsertionPoint);
        }
        if (accepted) return std::make_shared<AccessUIElement>(*current);
        current = snap->parent;
    }
    return std::nullopt;
}
