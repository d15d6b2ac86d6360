#pragma once

#include "access/AccessUIElement.h"

#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// Whether an element of another application is an editable text input, from its role, subrole,
// enabled state and which text attributes it has and can set.
namespace EditableTextInputDetection {
enum class TargetAssessment { editable, readOnly, indeterminate };
QString toString(TargetAssessment);

const QSet<QString>& textInputRoles();
const QSet<QString>& textInputSubroles();
const QSet<QString>& containerRoles();
const QSet<QString>& nonTextRoles();

TargetAssessment assess(const AccessUIElement& element);
// The element itself and at most five ancestors.
std::optional<AccessUIElementPtr> editableElementInAncestry(const AccessUIElementPtr& element);
std::pair<TargetAssessment, std::optional<AccessUIElementPtr>> assessAncestry(const AccessUIElementPtr& element);
}  // namespace EditableTextInputDetection

using TargetAssessment = EditableTextInputDetection::TargetAssessment;

// The focused text input of a process, read quickly: one multi-attribute request per element,
// 0.2 s per call.
class AXFocusedTextInputProbe {
public:
    static constexpr float messagingTimeout = 0.2f;
    static constexpr int maximumAncestorDepth = 6;

    struct ElementSnapshot {
        std::optional<QString> role;
        std::optional<QString> subrole;
        std::optional<bool> enabled;
        bool hasSelectedTextRange = false;
        bool hasVisibleCharacterRange = false;
        bool hasCharacterCount = false;
        bool hasInsertionPoint = false;
        std::optional<AXElementRef> parent;
    };

    std::optional<AXElementRef> focusedElement(qint32 pid) const;
    std::optional<ElementSnapshot> snapshot(const AXElementRef& element) const;
    std::optional<AccessUIElementPtr> findFocusedTextInput(qint32 pid) const;
};
